/*
 * Tests the root search on RootSearch values built by hand, so nothing is read from the process.
 * The tests cover the order and parent counts of the candidates, the first candidate with a marker
 * winning, and the environment folder winning even when empty or missing. They also check that
 * candidates not the user's own are passed over with one log line each per process. That last test
 * needs root to act as another user and is skipped otherwise.
 */
#include "file_storage/project_root.h"

#include <gtest/gtest.h>

#include "file_storage/testing/store_fixture.h"
#include "testing/other_user.h"

namespace quenvar::file_storage {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

TEST(ProjectRoot, CandidatesInOrder) {
  TempDir dir;
  fs::path cwd = dir.path() / "w1" / "w2" / "w3";
  fs::create_directories(cwd);
  // The environment folder heads the candidate list, although find_project_root returns it without
  // searching.
  RootSearch search{.env_root = fs::path("/env"),
                    .build_project = "/build",
                    .working_dir = cwd,
                    .executable = fs::path("/e1/e2/e3/e4/e5/e6/quenvar"),
                    .host_folder_name = "host"};
  // The working directory gives three folders, itself and two parents; the executable's folder
  // gives five, itself and four parents.
  std::vector<fs::path> expected = {"/env",
                                    "/build",
                                    cwd,
                                    dir.path() / "w1" / "w2",
                                    dir.path() / "w1",
                                    "/e1/e2/e3/e4/e5/e6",
                                    "/e1/e2/e3/e4/e5",
                                    "/e1/e2/e3/e4",
                                    "/e1/e2/e3",
                                    "/e1/e2"};
  EXPECT_EQ(root_candidates(search), expected);

  // Near the top of the tree there are fewer parents.
  search = RootSearch{.build_project = "/build",
                      .working_dir = fs::path("/"),
                      .executable = fs::path("/bin/quenvar")};
  // "/" has no parent, so the working directory gives only itself, and "/bin/quenvar" gives "/bin"
  // and "/". Duplicates are kept.
  EXPECT_EQ(root_candidates(search), (std::vector<fs::path>{"/build", "/", "/bin", "/"}));
}

TEST(ProjectRoot, FirstCandidateWithAMarkerWins) {
  TempDir dir;
  const fs::path plain = dir.path() / "plain", with_sidecar = dir.path() / "app",
                 with_host = dir.path() / "src", with_uploads_file = dir.path() / "files";
  fs::create_directories(plain);
  fs::create_directories(with_sidecar / "sidecar");
  fs::create_directories(with_host / "host");
  fs::create_directories(with_uploads_file);
  // Markers are checked with stat, so a plain file named "uploads" counts.
  test_support::write_file_text(with_uploads_file / "uploads", "a file counts too");

  auto root = [&](std::optional<fs::path> env, fs::path build) {
    return find_project_root(RootSearch{
        .env_root = std::move(env), .build_project = std::move(build), .host_folder_name = "host"});
  };
  // The environment folder wins even though the build folder holds a marker.
  EXPECT_EQ(root(with_uploads_file, with_sidecar), with_uploads_file);
  // An entry named like host_folder_name is a marker.
  EXPECT_EQ(root(std::nullopt, with_host), with_host);
  EXPECT_EQ(root(std::nullopt, plain), fs::path("."));
}

// A working folder below a shared place where another user has made an
// "uploads": that candidate is passed over, and said so once.
TEST(ProjectRoot, ACandidateThatIsNotTheUsersOwnIsPassedOver) {
  if (!quenvar::test_support::can_play_other_user()) GTEST_SKIP() << "needs root";
  TempDir dir;
  // Lets the other user pass through this folder to create entries under "shared".
  fs::permissions(dir.path(), fs::perms(0755));
  const fs::path shared = dir.path() / "shared", theirs = shared / "theirs",
                 mine = dir.path() / "mine";
  fs::create_directories(shared / "work");
  // World-writable with the sticky bit, so the other user can create entries there, and the
  // candidate is rejected for that mode.
  fs::permissions(shared, fs::perms(01777));
  fs::create_directories(mine / "work");
  // Entries made inside the callback belong to the other user, which makes "theirs" and its
  // "uploads" not the user's own.
  ASSERT_TRUE(quenvar::test_support::run_as_other_user([&] {
    return ::mkdir((shared / "uploads").c_str(), 0755) == 0 && ::mkdir(theirs.c_str(), 0755) == 0 &&
           ::mkdir((theirs / "uploads").c_str(), 0755) == 0 &&
           ::mkdir((theirs / "work").c_str(), 0755) == 0;
  }));
  // "mine" itself is the user's own; only its "uploads" is rejected, because lstat sees the link.
  fs::create_directory_symlink(theirs / "uploads", mine / "uploads");

  struct Case {
    fs::path candidate;
    std::string why;
  };
  // Order matters: the search for "theirs" also reaches "shared" as a parent, and "shared" logs
  // nothing then only because the first case already reported it.
  const Case cases[] = {
      {shared, "it can be changed by other users (mode 1777)"},
      {theirs, "it belongs to another user (uid 65534)"},
      {mine, "its \"uploads\" is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.candidate);
    const RootSearch search{.build_project = dir.path() / "no-build",
                            .working_dir = c.candidate / "work"};
    // The second run checks that the process remembers the line and does not log it again.
    for (const char* time : {"first", "again"}) {
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(find_project_root(search), fs::path(".")) << time;
      const std::string logged = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(logged, std::string(time) == "first"
                            ? "[FileStorage] Not using \"" + c.candidate.string() +
                                  "\" as the project root: " + c.why + "\n"
                            : "");
    }
  }
}

TEST(ProjectRoot, TheVariablesFolderIsTheRootEvenWhenEmpty) {
  TempDir dir;
  const fs::path empty = dir.path() / "empty", with_sidecar = dir.path() / "app";
  fs::create_directories(empty);
  fs::create_directories(with_sidecar / "sidecar");
  // An empty environment folder beats a build folder that holds a marker.
  EXPECT_EQ(find_project_root({.env_root = empty, .build_project = with_sidecar}), empty);
  // The folder need not exist yet.
  EXPECT_EQ(find_project_root({.env_root = dir.path() / "not-yet", .build_project = with_sidecar}),
            dir.path() / "not-yet");
}

}  // namespace
}  // namespace quenvar::file_storage
