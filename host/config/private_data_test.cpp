/*
 * Tests for make_private and open_to_others, each run on a fresh tree under a unique temporary
 * folder that SetUp makes with mkdtemp and TearDown removes. A test lays out folders, files, a
 * FIFO and symbolic links with chosen modes, calls the functions, then reads the modes back with
 * lstat. The cases are a full tree with links leading outside it, a link standing where the app
 * folder should be, and a folder that does not exist.
 */
#include "config/private_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quenvar::config {
namespace {

namespace fs = std::filesystem;

// Keeps only the permission, setuid, setgid and sticky bits (07777) and drops the file type bits.
// lstat reports on a link itself, never its target; when it fails, the expectation records the
// path and the zeroed struct gives 0.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Modes are set after creation with fs::permissions, so the process umask cannot lower them: 0666
// stays 0666 instead of becoming 0644 under umask 022.
void make_file(const fs::path& path, mode_t mode) {
  std::ofstream(path) << "sk-secret";
  fs::permissions(path, static_cast<fs::perms>(mode));
}

void make_folder(const fs::path& path, mode_t mode) {
  fs::create_directory(path);
  fs::permissions(path, static_cast<fs::perms>(mode));
}

class MakePrivate : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the string's own buffer then holds the created
    // folder's path.
    std::string pattern = (fs::temp_directory_path() / "quenvar-private-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
  }
  void TearDown() override { fs::remove_all(top_); }

  // The app's folder as an earlier version left it, beside a folder that is
  // not the app's and must keep its modes.
  fs::path app() const { return top_ / "com.orvadel.quenvar"; }
  fs::path outside() const { return top_ / "elsewhere"; }

  // Folders open to group and others, regular files with group and other bits, an executable file,
  // a read-only file, a FIFO, and links to a folder and a file outside app().
  void lay_out_old_install() {
    make_folder(app(), 0755);
    make_folder(app() / "webview", 0755);
    make_folder(app() / "webview" / "localstorage", 0755);
    make_file(app() / "webview" / "localstorage" / "quenvar_localhost_0.localstorage", 0644);
    make_folder(app() / "webview-cache", 0775);
    make_file(app() / "webview-cache" / "hsts-storage.sqlite", 0666);
    make_file(app() / "webview-cache" / "tool", 0755);
    make_file(app() / "webview-cache" / "read-only", 0444);
    ASSERT_EQ(::mkfifo((app() / "pipe").c_str(), 0644), 0);
    make_folder(outside(), 0755);
    make_file(outside() / "shared.txt", 0644);
    fs::create_symlink(outside(), app() / "link-to-folder");
    fs::create_symlink(outside() / "shared.txt", app() / "webview" / "link-to-file");
  }

  fs::path top_;
};

TEST_F(MakePrivate, ClosesAnOldInstallToOthersAndLeavesWhatLinksPointAtAlone) {
  lay_out_old_install();
  // The 0755 folders already grant others access, so the check must report true before the call.
  EXPECT_TRUE(open_to_others(app()));
  ASSERT_TRUE(make_private(app()));
  EXPECT_FALSE(open_to_others(app()));

  // Group and other bits are cleared and a file's execute bit is dropped: folders 0755 and 0775
  // become 0700, files 0644 and 0666 become 0600, tool 0755 becomes 0600. The links' targets keep
  // 0755 and 0644.
  const std::pair<fs::path, mode_t> expected[] = {
      {app(), 0700},
      {app() / "webview", 0700},
      {app() / "webview" / "localstorage", 0700},
      {app() / "webview" / "localstorage" / "quenvar_localhost_0.localstorage", 0600},
      {app() / "webview-cache", 0700},
      {app() / "webview-cache" / "hsts-storage.sqlite", 0600},
      {app() / "webview-cache" / "tool", 0600},
      {app() / "webview-cache" / "read-only", 0400},  // tightened, never loosened
      {app() / "pipe", 0600},
      {outside(), 0755},
      {outside() / "shared.txt", 0644},
  };
  for (const auto& [path, mode] : expected) {
    EXPECT_EQ(mode_of(path), mode) << path;
  }
  // The links must still exist as links, not be replaced by what they point at.
  EXPECT_TRUE(fs::is_symlink(app() / "link-to-folder"));
  EXPECT_TRUE(fs::is_symlink(app() / "webview" / "link-to-file"));
  // Running it again finds nothing left to change.
  EXPECT_TRUE(make_private(app()));
  EXPECT_EQ(mode_of(app() / "webview-cache" / "read-only"), 0400);
}

TEST_F(MakePrivate, ALinkInPlaceOfTheFolderIsNotFollowed) {
  make_folder(outside(), 0755);
  make_file(outside() / "shared.txt", 0644);
  // app() is itself a link to outside(); the test expects open_to_others to report false and
  // make_private to succeed while the target's modes stay as made.
  fs::create_symlink(outside(), app());
  EXPECT_FALSE(open_to_others(app()));
  EXPECT_TRUE(make_private(app()));
  EXPECT_EQ(mode_of(outside()), 0755);
  EXPECT_EQ(mode_of(outside() / "shared.txt"), 0644);
}

// With no folder at app(), the call still reports success.
TEST_F(MakePrivate, AFolderNotYetCreatedIsFine) { EXPECT_TRUE(make_private(app())); }

}  // namespace
}  // namespace quenvar::config
