/*
 * Tests launch_sidecar end to end, with shell-script fakes for npm and node placed first on PATH.
 * Each fake appends its arguments to a log file that the tests compare. The fixture builds a
 * minimal sidecar with package.json and src/server.ts. start() captures stdout and stderr around a
 * launch and reaps the fake node, so the log is complete before it is read. The cases cover the
 * install fallback, the stamp's skip and rebuild, prebuilt copies, a given node program, the
 * child's environment, each failure text and unreadable sources.
 */
#include "lib/sidecar/launch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "lib/sidecar/build_stamp.h"
#include "testing/file_text.h"
#include "testing/free_port.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using test_support::free_loopback_port;

// A project folder with host/ and sidecar/, and fake "npm" and "node" first
// on PATH. The fakes log their arguments; FAKE_NPM_FAIL names the npm
// subcommands that exit with status 1.
class LaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "host");
    fs::create_directories(root_ / "sidecar/src");
    fs::create_directories(root_ / "bin");
    std::ofstream(root_ / "sidecar/package.json") << "{}";
    std::ofstream(root_ / "sidecar/src/server.ts") << "// v1";
    // The fake npm fails when its first argument is a word in FAKE_NPM_FAIL; spaces around both
    // sides make "ci install" fail ci and install but not run. On "run build" it creates
    // dist/server.js so a later stamp check can match.
    write_script("npm", R"SH(echo "npm $*" >> "$FAKE_LOG"
case " $FAKE_NPM_FAIL " in *" $1 "*) exit 1;; esac
if [ "$1 $2" = "run build" ]; then /bin/mkdir -p dist && echo "" > dist/server.js; fi
exit 0)SH");
    // Logging AGENT_PORT and pwd lets the tests check the port override and the child's working
    // directory.
    write_script("node", R"SH(echo "node $* AGENT_PORT=$AGENT_PORT cwd=$(pwd)" >> "$FAKE_LOG"
exit 0)SH");
    const char* path = std::getenv("PATH");
    env_.set("PATH", (root_ / "bin").string() + ":" + (path != nullptr ? path : ""));
    env_.set("FAKE_LOG", (root_ / "log").string());
    // An inherited AGENT_PORT of 1234 shows that the launch replaces it with the chosen port.
    env_.set("AGENT_PORT", "1234");
    env_.unset("FAKE_NPM_FAIL");
  }

  void write_script(const std::string& name, const std::string& body) {
    fs::path path = root_ / "bin" / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    // owner_all includes execute permission, which execvpe needs to run the script.
    fs::permissions(path, fs::perms::owner_all);
  }

  // Launches, then waits for the fake node, which exits at once.
  Result<pid_t> start(int port, bool prebuilt = false) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto result =
        launch_sidecar({.dir = sidecar_dir(root_ / "host"), .prebuilt = prebuilt}, {.port = port});
    // Reaping the fake node ensures its log line is written before the test reads the log.
    if (result) ::waitpid(*result, nullptr, 0);
    stdout_ = testing::internal::GetCapturedStdout();
    stderr_ = testing::internal::GetCapturedStderr();
    return result;
  }

  std::string log() const { return test_support::file_text(root_ / "log"); }

  test_support::TempDir temp_;
  // root_ refers into temp_, so temp_ must be declared first to be constructed first.
  const fs::path& root_ = temp_.path();
  test_support::ScopedEnv env_;
  std::string stdout_, stderr_;
};

TEST_F(LaunchTest, FailedCiFallsBackToInstallThenBuildsStartsAndStamps) {
  env_.set("FAKE_NPM_FAIL", "ci");
  int port = free_loopback_port();
  // With FAKE_NPM_FAIL=ci, npm ci exits 1, so the log must show npm install before the build.
  ASSERT_TRUE(start(port)) << stderr_;
  std::string sidecar = (root_ / "host/../sidecar").string();
  EXPECT_EQ(log(),
            "npm ci --silent\nnpm install --silent\nnpm run build --silent\n"
            "node " +
                (root_ / "host/../sidecar/dist/server.js").string() + " AGENT_PORT=" +
                std::to_string(port) + " cwd=" + fs::canonical(sidecar).string() + "\n");
  EXPECT_EQ(stderr_, "[sidecar] npm ci failed; falling back to npm install...\n");
  EXPECT_NE(stdout_.find("[sidecar] Running npm run build...\n[sidecar] Build completed.\n"
                         "[sidecar] Spawning Node...\n"),
            std::string::npos);

  // Unchanged sources: straight to node. A changed source builds again.
  fs::remove(root_ / "log");
  // The sources are unchanged since the stamp was written, so no npm runs.
  ASSERT_TRUE(start(port));
  EXPECT_TRUE(log().starts_with("node ")) << log();
  std::ofstream(root_ / "sidecar/src/server.ts") << "// v2";
  fs::remove(root_ / "log");
  ASSERT_TRUE(start(port));
  // FAKE_NPM_FAIL is still ci, so each rebuild repeats the fallback.
  EXPECT_TRUE(log().starts_with("npm ci --silent\nnpm install --silent\nnpm run build")) << log();

  // So does a new or changed build script.
  fs::create_directories(root_ / "sidecar/scripts");
  // Files under scripts/ are hashed too, so adding one breaks the match.
  std::ofstream(root_ / "sidecar/scripts/bundle.mjs") << "// v1";
  fs::remove(root_ / "log");
  ASSERT_TRUE(start(port));
  EXPECT_TRUE(log().starts_with("npm ci --silent\nnpm install --silent\nnpm run build")) << log();
}

TEST_F(LaunchTest, AnInstalledSidecarStartsAsItIsWithoutNpm) {
  fs::create_directories(root_ / "sidecar/dist");
  // A non-prebuilt sidecar with no stamp would be built; prebuilt skips the check entirely.
  std::ofstream(root_ / "sidecar/dist/server.js") << "";  // no build stamp
  ASSERT_TRUE(start(free_loopback_port(), /*prebuilt=*/true)) << stderr_;
  EXPECT_TRUE(log().starts_with("node ")) << log();
}

TEST_F(LaunchTest, TheNodeProgramItIsGivenRunsTheSidecar) {
  fs::create_directories(root_ / "sidecar/dist");
  std::ofstream(root_ / "sidecar/dist/server.js") << "";
  fs::create_directories(root_ / "node18/bin");
  fs::path node18 = root_ / "node18/bin/node";
  std::ofstream(node18) << "#!/bin/sh\necho \"node18 $*\" >> \"$FAKE_LOG\"\n";
  fs::permissions(node18, fs::perms::owner_all);
  testing::internal::CaptureStdout();
  auto pid = launch_sidecar({.dir = sidecar_dir(root_ / "host"), .prebuilt = true},
                            {.node = node18.string(), .port = free_loopback_port()});
  if (pid) ::waitpid(*pid, nullptr, 0);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(pid) << pid.error();
  EXPECT_EQ(log(), "node18 " + (root_ / "host/../sidecar/dist/server.js").string() + "\n");
}

TEST_F(LaunchTest, TheTokenAndTheProofKeyReachTheSidecarInItsEnvironment) {
  write_script(
      "node",
      R"SH(echo "token=$QUENVAR_SIDECAR_TOKEN proof=$QUENVAR_SIDECAR_PROOF_KEY" >> "$FAKE_LOG"
exit 0)SH");
  fs::create_directories(root_ / "sidecar/dist");
  std::ofstream(root_ / "sidecar/dist/server.js") << "";
  testing::internal::CaptureStdout();
  auto pid = launch_sidecar({.dir = sidecar_dir(root_ / "host"), .prebuilt = true},
                            {.port = free_loopback_port(), .token = "tok", .proof_key = "proof"});
  if (pid) ::waitpid(*pid, nullptr, 0);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(pid) << pid.error();
  EXPECT_EQ(log(), "token=tok proof=proof\n");
}

// Each case breaks one step: npm missing from PATH, both ci and install failing, the build
// failing, or node missing.
TEST_F(LaunchTest, EachFailureHasItsText) {
  struct Case {
    const char* failing;
    bool hide_npm, hide_node;
    std::string error;
  };
  const std::vector<Case> cases{
      {"", true, false, "Failed to run sidecar install: No such file or directory"},
      {"ci install", false, false, "Sidecar dependency installation failed."},
      {"run", false, false,
       "Sidecar build failed. Try running `npm --prefix sidecar ci && npm --prefix sidecar run "
       "build`."},
      {"", false, true, "Failed to spawn sidecar: No such file or directory"},
  };
  for (const auto& c : cases) {
    // Removing dist/ also removes the stamp, so every case goes through npm again.
    fs::remove_all(root_ / "sidecar/dist");
    env_.set("FAKE_NPM_FAIL", c.failing);
    // Only the fakes are on PATH, so a hidden one is simply not found.
    env_.set("PATH", (root_ / "bin").string());
    if (c.hide_npm) fs::rename(root_ / "bin/npm", root_ / "npm.off");
    if (c.hide_node) fs::rename(root_ / "bin/node", root_ / "node.off");
    auto result = start(free_loopback_port());
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error(), c.error);
    // Restoring the fakes keeps the next case independent of this one.
    if (c.hide_npm) fs::rename(root_ / "npm.off", root_ / "bin/npm");
    if (c.hide_node) fs::rename(root_ / "node.off", root_ / "bin/node");
  }
}

TEST_F(LaunchTest, UnreadableSourcesFailTheSetupWithTheirText) {
  // The link names itself, so resolving it fails with a loop error rather than no-such-file, and
  // is_dangling does not skip it.
  fs::create_symlink("loop", root_ / "sidecar/src/loop");  // resolving it never ends
  auto result = start(free_loopback_port());
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with(
      "Failed to read sidecar sources: " + (root_ / "host/../sidecar/src/loop").string() + ": "))
      << result.error();
}

}  // namespace
}  // namespace quenvar
