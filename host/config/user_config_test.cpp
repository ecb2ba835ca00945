/*
 * Tests for user_settings_from_text, apply_user_config and the user folder paths. Parsing cases
 * feed JSON text straight in and compare the ordered variable pairs and skipped keys. Environment
 * cases point XDG_CONFIG_HOME at a temporary folder through ScopedEnv. The file cases run
 * apply_user_config in a forked child with a time bound and, without AddressSanitizer, a memory
 * bound. The child's standard error and a printout of chosen variables go to files that the parent
 * compares after waitpid.
 */
#include "config/user_config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/json.h"
#include "config/app_config.h"
#include "testing/file_text.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar::config {
namespace {

namespace fs = std::filesystem;

using Settings = std::vector<std::pair<std::string, std::string>>;

// Flattening to pairs lets one EXPECT_EQ compare the whole ordered list and print it on a
// mismatch.
Settings pairs_of(const UserSettings& user) {
  Settings out;
  for (const auto& [variable, value] : user.settings) out.emplace_back(variable, value);
  return out;
}

TEST(UserConfig, EachKeyStandsForItsVariableAndTheSidecarGetsItsOwnForm) {
  auto user = user_settings_from_text(R"({
    // comments are allowed
    "apiBases": {"openai": "http://127.0.0.1:9/", "gemini": "https://g.example"},
    "accounts": {"url": "https://proj.example", "key": "public-key"},
    "globalShortcut": "<Super>space",
    "unknownKey": 1
  })");
  ASSERT_TRUE(user) << user.error();
  EXPECT_EQ(pairs_of(*user), (Settings{{"QUENVAR_OPENAI_API_BASE", "http://127.0.0.1:9/"},
                                       {"OPENAI_BASE_URL", "http://127.0.0.1:9/v1"},
                                       {"QUENVAR_GEMINI_API_BASE", "https://g.example"},
                                       {"GOOGLE_GEMINI_BASE_URL", "https://g.example"},
                                       {"QUENVAR_ACCOUNTS_URL", "https://proj.example"},
                                       {"QUENVAR_ACCOUNTS_KEY", "public-key"},
                                       {"QUENVAR_GLOBAL_SHORTCUT", "<Super>space"}}));
  EXPECT_TRUE(user->skipped.empty());
}

TEST(UserConfig, UnusableValuesAreSkippedAndNamedWithTheirReason) {
  struct Case {
    const char* key;
    Json value;
    const char* why;  // nullptr: used
  };
  // 20 bytes of prefix plus 8200 gives 8220, above the 8192-byte value limit, while it is still a
  // valid https address.
  const std::string long_address = "https://example.org/" + std::string(8200, 'a');
  // The explicit length 20 keeps the embedded NUL, which a plain literal would end at. An address
  // with user and password, like the javascript and file ones, gets no origin and is refused. An
  // upper-case scheme is accepted.
  const Case cases[] = {
      {"sourceUrl", 3, "must be a non-empty string"},
      {"productSiteUrl", "", "must be a non-empty string"},
      {"productSiteUrl", long_address, "is longer than 8192 bytes"},
      {"productSiteUrl", std::string("https://a.example/\0b", 20),
       "must not contain a NUL character"},
      {"productSiteUrl", "javascript:alert(1)", "must be an http or https address"},
      {"productSiteUrl", "file:///etc/passwd", "must be an http or https address"},
      {"productSiteUrl", "https://user:pw@a.example", "must be an http or https address"},
      {"productSiteUrl", "HTTPS://A.example/path", nullptr},
      {"globalShortcut", "<Ctrl><Alt>space", nullptr},  // not an address
  };
  for (const Case& c : cases) {
    // The trace is cut to 60 characters so the long address does not flood the output.
    SCOPED_TRACE(c.value.dump().substr(0, 60));
    // Each case becomes a file with a single top-level key holding that value.
    auto user = user_settings_from_text(Json{{c.key, c.value}}.dump());
    ASSERT_TRUE(user) << user.error();
    if (c.why == nullptr) {
      EXPECT_TRUE(user->skipped.empty());
      EXPECT_EQ(user->settings.size(), 1u);
      continue;
    }
    EXPECT_TRUE(user->settings.empty());
    ASSERT_EQ(user->skipped.size(), 1u);
    EXPECT_EQ(user->skipped[0].key, c.key);
    EXPECT_EQ(user->skipped[0].why, c.why);
  }
  // Under an object key, the name is the dotted path; a section of the
  // wrong kind holds no keys.
  auto nested = user_settings_from_text(R"({"apiBases": {"openai": "javascript:x"},
                                            "accounts": "https://x", "updateFeed": null})");
  // "accounts" is a string, so its url and key count as absent, and a null "updateFeed" is skipped
  // without a report. Only the nested address is named, with its slashes turned into dots.
  ASSERT_TRUE(nested);
  ASSERT_EQ(nested->skipped.size(), 1u);
  EXPECT_EQ(nested->skipped[0].key, "apiBases.openai");
  EXPECT_TRUE(nested->settings.empty());
}

TEST(UserConfig, AMalformedFileFailsWithTheParseError) {
  // The JSON text stops after the colon. The failure carries the parser's own message.
  auto broken = user_settings_from_text("{\"sourceUrl\": ");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().find("parse error"), std::string::npos) << broken.error();
  // An array parses as JSON, but only an object is accepted.
  EXPECT_EQ(user_settings_from_text("[1, 2]").error(), "the file must hold one JSON object");
}

TEST(UserConfig, TheEnvironmentWinsOverTheFile) {
  test_support::TempDir dir;
  test_support::ScopedEnv env;
  std::filesystem::create_directories(dir.path() / "quenvar");
  test_support::write_file_text(
      dir.path() / "quenvar" / "config.json",
      R"({"productSiteUrl": "https://from.file", "sourceUrl": "https://source.file"})");
  // setenv is called without overwriting, so the preset product site address stays while the unset
  // source address takes the file's value.
  env.set("XDG_CONFIG_HOME", dir.path());
  env.set("QUENVAR_PRODUCT_SITE_URL", "https://from.env");
  env.unset("QUENVAR_SOURCE_URL");
  EXPECT_EQ(user_config_path(), dir.path() / "quenvar" / "config.json");
  apply_user_config();
  EXPECT_STREQ(std::getenv("QUENVAR_PRODUCT_SITE_URL"), "https://from.env");
  EXPECT_STREQ(std::getenv("QUENVAR_SOURCE_URL"), "https://source.file");
}

// A service started without HOME must not read or write files under
// whatever folder it happened to start in.
TEST(UserFolders, StayAbsoluteWithoutHome) {
  test_support::ScopedEnv env;
  env.unset("HOME");
  // Both an empty and a relative base are tried with HOME unset; the test expects the absolute
  // fallback ending in /.config/quenvar/config.json.
  for (const char* xdg : {"", "relative/base"}) {
    env.set("XDG_CONFIG_HOME", xdg);
    env.set("XDG_DATA_HOME", xdg);
    EXPECT_TRUE(user_config_path().is_absolute()) << user_config_path();
    EXPECT_TRUE(app_data_dir().is_absolute()) << app_data_dir();
    EXPECT_TRUE(user_config_path().string().ends_with("/.config/quenvar/config.json"));
  }
}

// The config file of a temporary XDG_CONFIG_HOME, applied in a child process
// bounded in time and (without AddressSanitizer, whose shadow memory a bound
// would break) in memory: a reader that blocks or never ends fails the test
// instead of hanging or exhausting the machine.
class UserConfigFileTest : public testing::Test {
 protected:
  // exited is false when the child is killed by the alarm, aborts under the memory bound, or exits
  // with a non-zero status such as 3 for an exception.
  struct Outcome {
    bool exited = false;  // on its own, within the bounds
    std::string err;
    std::string variables;  // "NAME=value" lines, empty value when unset
  };

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quenvar-config-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "quenvar");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file() const { return dir_ / "quenvar" / "config.json"; }

  // The child never returns from run_child. The parent reads the output files only after waitpid,
  // when the child has finished writing them.
  Outcome apply_in_child(const std::vector<std::string>& variables) const {
    const fs::path err = dir_ / "stderr", out = dir_ / "stdout";
    const pid_t pid = ::fork();
    if (pid == 0) run_child(variables, err, out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, read(err), read(out)};
  }

 private:
  [[noreturn]] void run_child(const std::vector<std::string>& variables, const fs::path& err,
                              const fs::path& out) const {
    ::alarm(10);
#ifndef __SANITIZE_ADDRESS__
    // 512UL << 20 is 536870912 bytes (512 MiB) of address space for both the soft and hard limit.
    const rlimit memory{512UL << 20, 512UL << 20};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    // Unsetting first means a printed value can only have come from the file.
    for (const std::string& name : variables) ::unsetenv(name.c_str());
    // Not caught by the test framework, which would go on running tests here.
    try {
      apply_user_config();
    } catch (...) {
      ::_exit(3);
    }
    // One "NAME=value" line per variable, in the given order, with an empty value when it stays
    // unset.
    for (const std::string& name : variables) {
      const char* value = std::getenv(name.c_str());
      std::printf("%s=%s\n", name.c_str(), value != nullptr ? value : "");
    }
    // _exit does not flush stdio buffers, so without this the printed lines could be lost.
    std::fflush(nullptr);
    ::_exit(0);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

// A FIFO would block a reader and /dev/zero never ends; stat follows the link and sees a character
// device. The sparse file is about 100 MB, far over 1 MiB. Each is refused before reading, so the
// single error line is the only output and the variable stays unset.
TEST_F(UserConfigFileTest, AFileThatIsNoRegularFileOrTooLargeIsReportedOnce) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* why;
  };
  const Case cases[] = {
      {"a pipe", [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); },
       "it is not a regular file"},
      {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
       "it is not a regular file"},
      {"100 MB",
       [](const fs::path& at) {
         std::ofstream(at) << R"({"sourceUrl": "https://source.example"})";
         fs::resize_file(at, 100'000'000);  // sparse: written in no time
       },
       "it is larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A leftover from the previous case would make mkfifo and create_symlink fail.
    fs::remove(file());
    c.make(file());
    const Outcome outcome = apply_in_child({"QUENVAR_SOURCE_URL"});
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.err, "[config] Could not read " + file().string() + ": " + c.why +
                               "; using the defaults.\n");
    EXPECT_EQ(outcome.variables, "QUENVAR_SOURCE_URL=\n");
  }
}

TEST_F(UserConfigFileTest, ABadValueIsSkippedAndNamedWhileTheOthersApply) {
  // The source address is over 200 KiB, far over the 8192-byte value limit. The xai and product
  // site values are valid.
  std::ofstream(file()) << Json{
      {"sourceUrl", "https://source.example/" + std::string(200 * 1024, 'a')},
      {"apiBases", {{"openai", "javascript:alert(1)"}, {"xai", "https://x.example"}}},
      {"productSiteUrl", "https://site.example"}};
  const Outcome outcome =
      apply_in_child({"QUENVAR_SOURCE_URL", "QUENVAR_OPENAI_API_BASE", "OPENAI_BASE_URL",
                      "QUENVAR_XAI_API_BASE", "QUENVAR_PRODUCT_SITE_URL"});
  EXPECT_TRUE(outcome.exited);
  const std::string prefix = "[config] " + file().string() + ": ";
  // Reports come in the key table's order, not the file's, so apiBases.openai is named before
  // sourceUrl.
  EXPECT_EQ(outcome.err,
            prefix + "\"apiBases.openai\" must be an http or https address; ignoring it.\n" +
                prefix + "\"sourceUrl\" is longer than 8192 bytes; ignoring it.\n");
  // OPENAI_BASE_URL stays unset because the sidecar form is only added along with a usable main
  // value.
  EXPECT_EQ(outcome.variables,
            "QUENVAR_SOURCE_URL=\nQUENVAR_OPENAI_API_BASE=\nOPENAI_BASE_URL=\n"
            "QUENVAR_XAI_API_BASE=https://x.example\n"
            "QUENVAR_PRODUCT_SITE_URL=https://site.example\n");
}

}  // namespace
}  // namespace quenvar::config
