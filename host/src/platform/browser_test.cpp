#include "platform/browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testing/file_text.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar::platform {
namespace {

namespace fs = std::filesystem;

// A scratch folder with a fake browser that writes its arguments, one a line,
// to "args" once it has run.
class BrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "fake-browser") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\n"
                                         << "mv \"$0.tmp\" \"$(dirname \"$0\")/args\"\n";
    fs::permissions(dir_ / "fake-browser", fs::perms::owner_all);
  }
  std::string fake() const { return (dir_ / "fake-browser").string(); }

  // What the fake browser was given, once it has written it.
  std::string arguments() const {
    for (int i = 0; i < 200 && !fs::exists(dir_ / "args"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return test_support::file_text(dir_ / "args");
  }

  test_support::TempDir temp_;
  const fs::path& dir_ = temp_.path();
  test_support::ScopedEnv env_;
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
    env_.set("BROWSER", c.browser);
    ASSERT_TRUE(open_in_browser(url)) << c.browser;
    EXPECT_EQ(arguments(), c.expected) << c.browser;
  }
}

TEST_F(BrowserTest, FailsWhenNoBrowserCommandStarts) {
  env_.set("BROWSER", "/nonexistent/one:/nonexistent/two %s");
  auto opened = open_in_browser("https://example.com");
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("/nonexistent/two"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace quenvar::platform
