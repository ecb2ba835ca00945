/*
 * Tests the environment rules, with ScopedEnv setting and unsetting variables inside each test. It
 * covers empty counting as unset, XDG folders taking only absolute values and otherwise falling
 * under $HOME, and the home and runtime folders. Results that depend on the machine's password
 * database are checked only for being absolute.
 */
#include "base/env.h"

#include <gtest/gtest.h>

#include <optional>

#include "testing/scoped_env.h"

namespace quenvar {
namespace {

using test_support::ScopedEnv;

TEST(EnvValue, EmptyCountsAsUnset) {
  ScopedEnv env;
  env.unset("QUENVAR_TEST_VALUE");
  EXPECT_EQ(env_value("QUENVAR_TEST_VALUE"), std::nullopt);
  env.set("QUENVAR_TEST_VALUE", "");
  EXPECT_EQ(env_value("QUENVAR_TEST_VALUE"), std::nullopt);
  env.set("QUENVAR_TEST_VALUE", " ");
  // A lone space is not empty, so it comes back as it stands.
  EXPECT_EQ(env_value("QUENVAR_TEST_VALUE"), " ");
}

// One row per XDG folder: its variable, the function that reads it, and the subfolder expected
// under home.
struct XdgCase {
  const char* variable;
  std::optional<std::filesystem::path> (*folder)();
  const char* under_home;
};

class XdgFolder : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgFolder, TakesOnlyAnAbsoluteValueElseFallsBackUnderHome) {
  const XdgCase& tested = GetParam();
  ScopedEnv env;
  env.set("HOME", "/home/someone");
  env.set(tested.variable, "/elsewhere/base");
  EXPECT_EQ(tested.folder(), std::filesystem::path("/elsewhere/base"));
  // Each unusable value, empty or relative, must give the same fallback under home as no value.
  for (const char* unusable : {"", "relative/base", "./base"}) {
    env.set(tested.variable, unusable);
    EXPECT_EQ(tested.folder(), std::filesystem::path("/home/someone") / tested.under_home)
        << "with " << tested.variable << "=" << unusable;
  }
}

TEST_P(XdgFolder, WithoutHomeStaysAbsolute) {
  const XdgCase& tested = GetParam();
  ScopedEnv env;
  env.unset(tested.variable);
  for (const char* home : {"", "relative-home"}) {
    env.set("HOME", home);
    auto folder = tested.folder();
    // The password database may or may not supply a home, so only absoluteness is required when a
    // folder comes back.
    if (folder) EXPECT_TRUE(folder->is_absolute()) << *folder;
  }
  env.unset("HOME");
  auto folder = tested.folder();
  if (folder) EXPECT_TRUE(folder->is_absolute()) << *folder;
}

// Each instance is named after its variable.
INSTANTIATE_TEST_SUITE_P(Base, XdgFolder,
                         ::testing::Values(XdgCase{"XDG_CONFIG_HOME", &xdg_config_home, ".config"},
                                           XdgCase{"XDG_DATA_HOME", &xdg_data_home, ".local/share"},
                                           XdgCase{"XDG_CACHE_HOME", &xdg_cache_home, ".cache"}),
                         [](const auto& info) { return std::string(info.param.variable); });

TEST(HomeDir, FallsBackToTheAccountWhenHomeIsUnsetOrRelative) {
  ScopedEnv env;
  env.unset("HOME");
  auto from_account = home_dir();
  if (from_account) EXPECT_TRUE(from_account->is_absolute()) << *from_account;
  env.set("HOME", "not/absolute");
  // A relative $HOME is ignored, leaving whatever the account alone gave.
  EXPECT_EQ(home_dir(), from_account);
  env.set("HOME", "/home/someone");
  EXPECT_EQ(home_dir(), std::filesystem::path("/home/someone"));
}

TEST(XdgRuntimeDir, HasNoFallback) {
  ScopedEnv env;
  env.set("HOME", "/home/someone");
  for (const char* unusable : {"", "run/user"}) {
    env.set("XDG_RUNTIME_DIR", unusable);
    EXPECT_EQ(xdg_runtime_dir(), std::nullopt);
  }
  env.unset("XDG_RUNTIME_DIR");
  EXPECT_EQ(xdg_runtime_dir(), std::nullopt);
  env.set("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(xdg_runtime_dir(), std::filesystem::path("/run/user/1000"));
}

}  // namespace
}  // namespace quenvar
