#include "file_storage/project_root.h"

#include <gtest/gtest.h>

#include "file_storage/testing/store_fixture.h"

namespace quenvar::file_storage {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

TEST(ProjectRoot, CandidatesInOrder) {
  TempDir dir;
  fs::path cwd = dir.path() / "w1" / "w2" / "w3";
  fs::create_directories(cwd);
  RootSearch search{.env_root = fs::path("/env"),
                    .build_project = "/build",
                    .working_dir = cwd,
                    .executable = fs::path("/e1/e2/e3/e4/e5/e6/quenvar"),
                    .host_folder_name = "host"};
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
  test_support::write_text(with_uploads_file / "uploads", "a file counts too");

  auto root = [&](std::optional<fs::path> env, fs::path build) {
    return find_project_root(RootSearch{
        .env_root = std::move(env), .build_project = std::move(build), .host_folder_name = "host"});
  };
  EXPECT_EQ(root(with_uploads_file, with_sidecar), with_uploads_file);
  EXPECT_EQ(root(std::nullopt, with_host), with_host);
  EXPECT_EQ(root(std::nullopt, plain), fs::path("."));
}

TEST(ProjectRoot, TheVariablesFolderIsTheRootEvenWhenEmpty) {
  TempDir dir;
  const fs::path empty = dir.path() / "empty", with_sidecar = dir.path() / "app";
  fs::create_directories(empty);
  fs::create_directories(with_sidecar / "sidecar");
  EXPECT_EQ(find_project_root({.env_root = empty, .build_project = with_sidecar}), empty);
  EXPECT_EQ(find_project_root({.env_root = dir.path() / "not-yet", .build_project = with_sidecar}),
            dir.path() / "not-yet");
}

}  // namespace
}  // namespace quenvar::file_storage
