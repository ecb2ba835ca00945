#include "config/user_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quenvar::config {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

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
  EXPECT_TRUE(user->ignored_keys.empty());
}

TEST(UserConfig, ValuesOfTheWrongKindAreSkippedAndNamed) {
  auto user = user_settings_from_text(
      R"({"apiBases": "https://x", "sourceUrl": 3, "productSiteUrl": "", "updateFeed": null})");
  ASSERT_TRUE(user) << user.error();
  EXPECT_TRUE(user->settings.empty());
  EXPECT_EQ(user->ignored_keys, (std::vector<std::string>{"productSiteUrl", "sourceUrl"}));
}

TEST(UserConfig, AMalformedFileFailsWithTheParseError) {
  auto broken = user_settings_from_text("{\"sourceUrl\": ");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().find("parse error"), std::string::npos) << broken.error();
  EXPECT_EQ(user_settings_from_text("[1, 2]").error(), "the file must hold one JSON object");
}

TEST(UserConfig, TheEnvironmentWinsOverTheFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("quenvar-config-" + std::to_string(::getpid()));
  fs::create_directories(dir / "quenvar");
  std::ofstream(dir / "quenvar" / "config.json")
      << R"({"productSiteUrl": "https://from.file", "sourceUrl": "https://source.file"})";
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  ::setenv("QUENVAR_PRODUCT_SITE_URL", "https://from.env", 1);
  ::unsetenv("QUENVAR_SOURCE_URL");
  EXPECT_EQ(user_config_path(), dir / "quenvar" / "config.json");
  apply_user_config();
  EXPECT_STREQ(std::getenv("QUENVAR_PRODUCT_SITE_URL"), "https://from.env");
  EXPECT_STREQ(std::getenv("QUENVAR_SOURCE_URL"), "https://source.file");
  ::unsetenv("QUENVAR_PRODUCT_SITE_URL");
  ::unsetenv("QUENVAR_SOURCE_URL");
  ::unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quenvar::config
