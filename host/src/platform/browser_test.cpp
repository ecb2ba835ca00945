#include "platform/browser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace quenvar::platform {
namespace {

namespace fs = std::filesystem;

// A scratch folder with a fake browser that writes its arguments, one a line,
// to "args" once it has run.
class BrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quenvar-browser-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ / "fake-browser") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\n"
                                         << "mv \"$0.tmp\" \"$(dirname \"$0\")/args\"\n";
    fs::permissions(dir_ / "fake-browser", fs::perms::owner_all);
  }
  void TearDown() override {
    ::unsetenv("BROWSER");
    fs::remove_all(dir_);
  }

  std::string fake() const { return (dir_ / "fake-browser").string(); }

  // What the fake browser was given, once it has written it.
  std::string arguments() const {
    for (int i = 0; i < 200 && !fs::exists(dir_ / "args"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(dir_ / "args");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(BrowserTest, RunsTheBrowserCommandWithTheAddressInPlaceOfPercentS) {
  struct Case {
    std::string browser;
    std::string expected;
  };
  const std::string url = "https://example.com/a?b=1&c=2";
  const Case cases[] = {
      // The form people write for Firefox: the address stands where "%s" is.
      {fake() + " --new-window %s", "--new-window\n" + url + "\n"},
      // Without "%s" the address comes last.
      {fake() + " --private", "--private\n" + url + "\n"},
      // A list: the first command that starts wins.
      {"/nonexistent/browser %s:" + fake() + " %s", url + "\n"},
      // Quoting splits words like a shell, but nothing runs through one.
      {"'" + fake() + "' 'two words' %s", "two words\n" + url + "\n"},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "args");
    ::setenv("BROWSER", c.browser.c_str(), 1);
    ASSERT_TRUE(open_in_browser(url)) << c.browser;
    EXPECT_EQ(arguments(), c.expected) << c.browser;
  }
}

TEST_F(BrowserTest, FailsWhenNoBrowserCommandStarts) {
  ::setenv("BROWSER", "/nonexistent/one:/nonexistent/two %s", 1);
  auto opened = open_in_browser("https://example.com");
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("/nonexistent/two"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace quenvar::platform
