/*
 * Tests the Node.js check: node_problem's answer for recent, missing, too old and unparseable
 * versions, how QUENVAR_NODE picks the program, and check_node run against a shell script that
 * prints a version.
 */
#include "lib/sidecar/node_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar {
namespace {

TEST(NodeCheck, SaysWhatIsMissingOrTooOldAndHowToInstallIt) {
  // Debian 12 and Ubuntu 24.04 ship 18.19 and 18.20.
  EXPECT_FALSE(node_problem(std::string("v18.19.0\n")));
  // The minimum major itself passes.
  EXPECT_FALSE(node_problem(std::string("v18.0.0")));
  EXPECT_FALSE(node_problem(std::string("v22.1.0")));

  // A failed run counts as Node.js not found, whatever its error text says.
  auto missing = node_problem(fail("No such file or directory"));
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->starts_with("The assistant needs Node.js, which was not found."))
      << *missing;
  EXPECT_NE(missing->find("Install Node.js 18 or newer"), std::string::npos);

  auto old = node_problem(std::string("v16.20.2\n"));
  ASSERT_TRUE(old);
  EXPECT_TRUE(
      old->starts_with("The assistant needs Node.js 18 or newer; this system has v16.20.2."))
      << *old;

  auto odd = node_problem(std::string("nonsense"));
  ASSERT_TRUE(odd);
  EXPECT_NE(odd->find("answered \"nonsense\""), std::string::npos);
}

TEST(NodeCheck, QuenvarNodeNamesTheProgramAndEmptyMeansUnset) {
  test_support::ScopedEnv env;
  env.set("QUENVAR_NODE", "/opt/node18/bin/node");
  EXPECT_EQ(node_program(), "/opt/node18/bin/node");
  // An empty QUENVAR_NODE falls back to "node" just as an unset one does.
  env.set("QUENVAR_NODE", "");
  EXPECT_EQ(node_program(), "node");
  env.unset("QUENVAR_NODE");
  EXPECT_EQ(node_program(), "node");
}

TEST(NodeCheck, RunsTheProgramItIsGivenAndLogsItsVersion) {
  test_support::TempDir temp;
  const std::filesystem::path node = temp.path() / "node18";
  std::ofstream(node) << "#!/bin/sh\necho v18.20.4\n";
  std::filesystem::permissions(node, std::filesystem::perms::owner_all);
  testing::internal::CaptureStdout();
  auto problem = check_node(node.string());
  // A path below a regular file cannot be run, so this check fails and counts as not found.
  auto missing = check_node((node / "not-there").string());
  std::string logged = testing::internal::GetCapturedStdout();

  EXPECT_FALSE(problem) << *problem;
  // Only the successful check logs; the failed one adds nothing to stdout.
  EXPECT_EQ(logged, "[sidecar] Using Node.js v18.20.4 (" + node.string() + ")\n");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->starts_with("The assistant needs Node.js, which was not found."))
      << *missing;
}

}  // namespace
}  // namespace quenvar
