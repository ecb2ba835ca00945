/*
 * Tests create_private_folder against real folders. Each test gets a fresh mkdtemp folder, which
 * TearDown removes. The parameterized suite runs under three umasks, one of which strips the
 * owner's write and search bits, and checks that every folder created, parents included, ends at
 * 0700. The other test checks that an existing folder keeps its mode and that a regular file in
 * the path makes the call fail.
 */
#include "platform/gtk/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quenvar::platform::gtk {
namespace {

namespace fs = std::filesystem;

// lstat reports a symlink as itself. The mask keeps the permission, setuid, setgid and sticky
// bits.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// umask is process-wide, so restoring it at scope exit keeps later tests under the usual mask.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

class CreatePrivateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quenvar-folder-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
  }
  void TearDown() override { fs::remove_all(top_); }

  fs::path top_;
};

class CreatePrivateFolderUnder : public CreatePrivateFolder,
                                 public ::testing::WithParamInterface<mode_t> {};

// The usual umask would leave 0755; a strict one would take the owner's own
// write or search bit and lock the webview out of its folder.
INSTANTIATE_TEST_SUITE_P(Umasks, CreatePrivateFolderUnder, ::testing::Values(0022, 0000, 0277),
                         [](const auto& info) {
                           std::ostringstream name;
                           // std::oct drops the leading zero, which gives names such as Umask22,
                           // Umask0 and Umask277.
                           name << "Umask" << std::oct << info.param;
                           return name.str();
                         });

TEST_P(CreatePrivateFolderUnder, EveryFolderItMakesIs0700) {
  const fs::path data = top_ / "share" / "com.orvadel.quenvar";
  {
    // The mask is restored before mode_of runs, so only the creation happens under it.
    ScopedUmask mask(GetParam());
    ASSERT_TRUE(create_private_folder(data / "webview"));
    ASSERT_TRUE(create_private_folder(data / "webview-cache"));
  }
  for (const fs::path& folder : {top_ / "share", data, data / "webview", data / "webview-cache"}) {
    EXPECT_EQ(mode_of(folder), 0700) << folder;
  }
}

TEST_F(CreatePrivateFolder, LeavesAnExistingFolderAndRefusesAFileInTheWay) {
  // Setting 0755 explicitly, instead of mkdtemp's 0700, shows that an existing folder is left
  // untouched.
  fs::permissions(top_, static_cast<fs::perms>(0755));
  EXPECT_TRUE(create_private_folder(top_));
  EXPECT_EQ(mode_of(top_), 0755);

  std::ofstream(top_ / "webview") << "not a folder";
  auto refused = create_private_folder(top_ / "webview" / "localstorage");
  ASSERT_FALSE(refused);
  // This is strerror's text for ENOTDIR, which describe reports in place of EEXIST when a file
  // blocks the path.
  EXPECT_NE(refused.error().find("Not a directory"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace quenvar::platform::gtk
