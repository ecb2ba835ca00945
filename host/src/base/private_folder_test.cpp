/*
 * Checks PrivateFolder's promises from outside. New folders and files end up owner-only whatever
 * the umask. Folders that are not the user's own are refused as kRefused with a quoted reason.
 * Writes refuse links, pipes and other users' files, leaving their targets untouched. The fixture
 * makes a temporary root that another user may pass through but write into only through its sticky
 * "shared" folder. Cases that need a second user are skipped or cut short unless
 * can_play_other_user says this process can act as one.
 */
#include "base/private_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "testing/file_text.h"
#include "testing/other_user.h"
#include "testing/temp_dir.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using test_support::can_play_other_user;
using test_support::file_text;
using test_support::mode_of;
using test_support::run_as_other_user;

class PrivateFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    // The other user may pass through, and make things in "shared" only.
    fs::permissions(root_, fs::perms(0711));
    fs::create_directory(shared());
    // World-writable with the sticky bit, so the other user can make "theirs" here while the rest
    // of the root stays the owner's.
    fs::permissions(shared(), fs::perms(01777));
  }

  fs::path shared() const { return root_ / "shared"; }

  test_support::TempDir temp_;
  // A reference into temp_, valid because members are built in declaration order and temp_ comes
  // first.
  const fs::path& root_ = temp_.path();
};

TEST_F(PrivateFolderTest, NewFoldersAndFilesAreTheOwnersAlone) {
  // A umask that would take owner bits too.
  const ::mode_t previous = ::umask(0277);
  auto folder = PrivateFolder::open(root_ / "a" / "b", PrivateFolder::Missing::kCreate);
  // Each step runs only if the one before succeeded; otherwise the first error is carried on,
  // converted at the next line from FolderError to the plain text of a Result.
  auto memory = folder ? folder->sub_folder("memory") : std::unexpected(folder.error());
  auto written = memory ? memory->write_file("c.json", "{}") : fail(memory.error().text);
  ::umask(previous);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(mode_of(root_ / "a"), 0700u);
  EXPECT_EQ(mode_of(root_ / "a" / "b"), 0700u);
  EXPECT_EQ(mode_of(root_ / "a" / "b" / "memory"), 0700u);
  EXPECT_EQ(mode_of(memory->path() / "c.json"), 0600u);
  EXPECT_EQ(file_text(memory->path() / "c.json"), "{}");

  // An earlier, more open version is replaced whole and closed.
  std::ofstream(memory->path() / "old.json") << "a longer earlier text";
  fs::permissions(memory->path() / "old.json", fs::perms(0644));
  ASSERT_TRUE(memory->write_file("old.json", "new"));
  // The old text is longer than "new", so an exact match shows the file was truncated, not
  // overwritten in place.
  EXPECT_EQ(file_text(memory->path() / "old.json"), "new");
  EXPECT_EQ(mode_of(memory->path() / "old.json"), 0600u);

  fs::permissions(folder->path(), fs::perms(0755));
  ASSERT_TRUE(folder->close_to_others());
  EXPECT_EQ(mode_of(folder->path()), 0700u);

  // With kFail a missing folder is an open error carrying the system's own text.
  auto missing = PrivateFolder::open(root_ / "nothing", PrivateFolder::Missing::kFail);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FolderError::Kind::kOpen);
  EXPECT_EQ(missing.error().text, "No such file or directory");

  // The webview's folders go through here too: an existing folder keeps its
  // mode, and a file in the way is an error, not a folder.
  fs::create_directory(root_ / "kept");
  fs::permissions(root_ / "kept", fs::perms(0755));
  // An existing folder is accepted as it is; only folders this call makes get 0700.
  EXPECT_TRUE(PrivateFolder::open(root_ / "kept", PrivateFolder::Missing::kCreate));
  EXPECT_EQ(mode_of(root_ / "kept"), 0755u);
  std::ofstream(root_ / "webview") << "not a folder";
  auto in_the_way =
      PrivateFolder::open(root_ / "webview" / "localstorage", PrivateFolder::Missing::kCreate);
  ASSERT_FALSE(in_the_way);
  EXPECT_EQ(in_the_way.error().kind, FolderError::Kind::kCreate);
  EXPECT_EQ(in_the_way.error().text, "Not a directory");
}

TEST_F(PrivateFolderTest, FoldersThatAreNotTheUsersOwnAreRefused) {
  if (!can_play_other_user()) GTEST_SKIP() << "needs root to act as another user";
  const fs::path theirs = shared() / "theirs";
  ASSERT_TRUE(run_as_other_user(
      [&] { return ::mkdir(theirs.c_str(), 0777) == 0 && ::chmod(theirs.c_str(), 0777) == 0; }));
  fs::create_directory(root_ / "open");
  fs::permissions(root_ / "open", fs::perms(0777));
  fs::create_directory(root_ / "mine");
  // open follows links along its path, but sub_folder must not; this link points at the
  // world-writable "open" folder.
  fs::create_directory_symlink(root_ / "open", root_ / "mine" / "linked");

  struct Case {
    const char* name;
    FolderResult<PrivateFolder> opened;
    std::string text;
  };
  auto mine = PrivateFolder::open(root_ / "mine", PrivateFolder::Missing::kFail);
  ASSERT_TRUE(mine) << mine.error().text;
  const std::string quoted_theirs = "\"" + theirs.string() + "\"";
  // Each case opens its folder while the array is built; only the outcomes are checked in the
  // loop.
  Case cases[] = {
      {"another user's folder", PrivateFolder::open(theirs, PrivateFolder::Missing::kCreate),
       quoted_theirs + " belongs to another user (uid 65534)"},
      {"a folder open to every user",
       PrivateFolder::open(root_ / "open", PrivateFolder::Missing::kFail),
       "\"" + (root_ / "open").string() + "\" can be changed by other users (mode 0777)"},
      {"a link as a sub-folder", mine->sub_folder("linked"),
       "\"" + (root_ / "mine" / "linked").string() + "\" is a symbolic link"},
  };
  for (const Case& c : cases) {
    // Names the case in any failure message, as all three share one loop.
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.opened);
    EXPECT_EQ(c.opened.error().kind, FolderError::Kind::kRefused);
    EXPECT_EQ(c.opened.error().text, c.text);
  }
}

TEST_F(PrivateFolderTest, WritesGoNeitherThroughLinksNorIntoPipesOrOthersFiles) {
  auto folder = PrivateFolder::open(root_ / "mine", PrivateFolder::Missing::kCreate);
  ASSERT_TRUE(folder) << folder.error().text;
  const fs::path victim = root_ / "secret.txt";
  std::ofstream(victim) << "keep me";
  // The link inside the private folder points at a file outside it, which must keep its text.
  fs::create_symlink(victim, folder->path() / "linked.json");
  // A named pipe is not a regular file, so write_file must refuse it.
  ASSERT_EQ(::mkfifo((folder->path() / "pipe.json").c_str(), 0600), 0);

  auto through_link = folder->write_file("linked.json", "overwritten");
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error(), "\"" + (folder->path() / "linked.json").string() +
                                      "\" is a symbolic link; not writing through it");
  EXPECT_EQ(file_text(victim), "keep me");

  auto into_pipe = folder->write_file("pipe.json", "x");
  ASSERT_FALSE(into_pipe);
  EXPECT_EQ(into_pipe.error(),
            "\"" + (folder->path() / "pipe.json").string() + "\" is not a regular file");

  // A plain return rather than a skip, so the checks above still count without a second user.
  if (!can_play_other_user()) return;
  std::ofstream(folder->path() / "theirs.json") << "their text";
  // Giving the file to the other user needs the privilege that can_play_other_user checked for.
  ASSERT_EQ(::chown((folder->path() / "theirs.json").c_str(), test_support::kOtherUser,
                    test_support::kOtherUser),
            0);
  auto theirs = folder->write_file("theirs.json", "x");
  ASSERT_FALSE(theirs);
  EXPECT_EQ(theirs.error(), "\"" + (folder->path() / "theirs.json").string() +
                                "\" belongs to another user (uid 65534)");
  EXPECT_EQ(file_text(folder->path() / "theirs.json"), "their text");
}

}  // namespace
}  // namespace quenvar
