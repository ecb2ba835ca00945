#include "lib/sidecar/node_check.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

TEST(NodeCheck, SaysWhatIsMissingOrTooOldAndHowToInstallIt) {
  EXPECT_FALSE(node_problem(std::string("v20.19.0\n")));
  EXPECT_FALSE(node_problem(std::string("v22.1.0")));

  auto missing = node_problem(fail("No such file or directory"));
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->starts_with("The assistant needs Node.js, which was not found."))
      << *missing;
  EXPECT_NE(missing->find("Install Node.js 20 or newer"), std::string::npos);

  auto old = node_problem(std::string("v18.19.0\n"));
  ASSERT_TRUE(old);
  EXPECT_TRUE(
      old->starts_with("The assistant needs Node.js 20 or newer; this system has v18.19.0."))
      << *old;

  auto odd = node_problem(std::string("nonsense"));
  ASSERT_TRUE(odd);
  EXPECT_NE(odd->find("answered \"nonsense\""), std::string::npos);
}

}  // namespace
}  // namespace quenvar
