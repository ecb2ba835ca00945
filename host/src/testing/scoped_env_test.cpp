/*
 * Tests that ScopedEnv puts back the value from before its first change, unsets variables that did
 * not exist before, and also undoes direct setenv calls once a name has been remembered.
 */
#include "testing/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quenvar::test_support {
namespace {

// Tells an unset variable (nullopt) apart from one set to an empty string.
std::optional<std::string> current(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ScopedEnv, PutsBackOldValuesAndUnsetsNewOnes) {
  ::setenv("QUENVAR_TEST_OLD", "before", 1);
  ::unsetenv("QUENVAR_TEST_NEW");
  {
    ScopedEnv env;
    env.set("QUENVAR_TEST_OLD", "first");
    env.set("QUENVAR_TEST_OLD", "second");  // the first change's old value wins
    // An empty value still counts as set, so afterwards the variable must be unset rather than
    // restored to empty.
    env.set("QUENVAR_TEST_NEW", "");
    EXPECT_EQ(current("QUENVAR_TEST_OLD"), "second");
    EXPECT_EQ(current("QUENVAR_TEST_NEW"), "");
  }
  EXPECT_EQ(current("QUENVAR_TEST_OLD"), "before");
  EXPECT_EQ(current("QUENVAR_TEST_NEW"), std::nullopt);
  ::unsetenv("QUENVAR_TEST_OLD");
}

TEST(ScopedEnv, RestoresWhatTheCodeUnderTestChanged) {
  ::setenv("QUENVAR_TEST_REMEMBERED", "kept", 1);
  {
    ScopedEnv env;
    env.remember("QUENVAR_TEST_REMEMBERED");
    // unset() finds the name already remembered and keeps "kept", so the direct setenv below is
    // undone as well.
    env.unset("QUENVAR_TEST_REMEMBERED");
    ::setenv("QUENVAR_TEST_REMEMBERED", "changed", 1);
  }
  EXPECT_EQ(current("QUENVAR_TEST_REMEMBERED"), "kept");
  ::unsetenv("QUENVAR_TEST_REMEMBERED");
}

}  // namespace
}  // namespace quenvar::test_support
