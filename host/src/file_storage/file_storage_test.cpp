/*
 * Tests FileStorage end to end through the StoreTest fixture, which supplies a store in a
 * temporary root, its uploads folder, its index file and a folder outside it. The tests cover
 * opening and folder ownership, reading and backfilling the index, each changing operation,
 * wiping, and refusing ids that are not upload ids. Many of them check the exact log text, the
 * exact index bytes or the file's inode as well as the returned values.
 */
#include "file_storage/file_storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/quoted.h"
#include "file_storage/extraction.h"
#include "file_storage/index.h"
#include "file_storage/testing/store_fixture.h"
#include "testing/file_text.h"
#include "testing/other_user.h"

namespace quenvar::file_storage {
namespace {

namespace fs = std::filesystem;
using test_support::bytes_of;
using test_support::file_text;
using test_support::mode_of;

using test_support::write_file_text;
using ::testing::HasSubstr;

// Adds an upload helper to the fixture's store, folders and paths.
class FileStorageTest : public test_support::StoreTest {
 protected:
  // Uploads the text as bytes under the given name. If the upload fails, its error is reported as
  // a test failure.
  FileInfo upload(const std::string& name, const std::string& text = "text") {
    auto record = upload_file(store(), bytes_of(text), name);
    EXPECT_TRUE(record) << record.error();
    return *record;
  }
};

// open_at creates the uploads folder together with every missing parent, and the index lives
// inside it.
TEST_F(FileStorageTest, OpeningCreatesTheUploadsFolderWithItsParents) {
  test_support::TempDir dir;
  auto opened = FileStorage::open_at(dir.path() / "a" / "b");
  ASSERT_TRUE(opened);
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "uploads"));
  EXPECT_EQ(opened->index_path(), dir.path() / "a" / "b" / "uploads" / "index.json");

  write_file_text(dir.path() / "file", "");
  // A root that is a regular file cannot hold an uploads folder, so opening fails.
  EXPECT_FALSE(FileStorage::open_at(dir.path() / "file"));
}

TEST_F(FileStorageTest, TheUploadsFolderAndItsFilesAreTheOwnersAlone) {
  fs::permissions(uploads(), fs::perms(0755));  // as an earlier version left it
  FileInfo sent = upload("a.txt");
  auto source = source_file("b.md", "# B\n");
  fs::permissions(source, fs::perms(0644));
  auto copied = store_file_from_path_robust(store(), source, "b.md", "md");
  ASSERT_TRUE(copied) << copied.error();

  // Opening or writing narrows the folder to 0700 and every stored file and the index to 0600,
  // even for a copy of a 0644 source.
  EXPECT_EQ(mode_of(uploads()), 0700u);
  EXPECT_EQ(mode_of(index_file()), 0600u);
  EXPECT_EQ(mode_of(uploads() / sent.id), 0600u);
  EXPECT_EQ(mode_of(uploads() / copied->id), 0600u);
}

// QUENVAR_PROJECT_ROOT naming a shared place: the store is not opened in
// another user's folder, nor through a link to one.
TEST_F(FileStorageTest, AnUploadsFolderThatIsNotTheUsersOwnIsRefused) {
  if (!quenvar::test_support::can_play_other_user()) GTEST_SKIP() << "needs root";
  test_support::TempDir dir;
  const fs::path shared = dir.path() / "shared", theirs = shared / "theirs";
  // A sticky, world-writable folder lets the other user create a folder of their own inside it.
  fs::permissions(dir.path(), fs::perms(0755));
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  // The other user creates theirs/uploads, so its owner differs from the test's user.
  ASSERT_TRUE(quenvar::test_support::run_as_other_user([&] {
    return ::mkdir(theirs.c_str(), 0755) == 0 && ::mkdir((theirs / "uploads").c_str(), 0755) == 0;
  }));
  fs::create_directory(dir.path() / "mine");
  // The second case reaches the other user's folder through a symbolic link named uploads.
  fs::create_directory_symlink(theirs / "uploads", dir.path() / "mine" / "uploads");

  // Each root paired with the exact error text open_at must give for it.
  const std::pair<fs::path, std::string> cases[] = {
      {theirs, debug_quoted(theirs.native()) + " belongs to another user (uid 65534)"},
      {dir.path() / "mine",
       debug_quoted((dir.path() / "mine" / "uploads").native()) + " is a symbolic link"},
  };
  for (const auto& [root, error] : cases) {
    SCOPED_TRACE(root);
    auto opened = FileStorage::open_at(root);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), error);
  }
  // Neither refused open wrote an index into the other user's folder.
  EXPECT_FALSE(fs::exists(theirs / "uploads" / "index.json"));
}

// Neither a listing nor a failed toggle creates the index file.
TEST_F(FileStorageTest, NoIndexListsEmptyAndWritesNothing) {
  auto listed = store().list_files();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  EXPECT_FALSE(fs::exists(index_file()));
  EXPECT_EQ(store().toggle_context("nope").error(), "File not found: nope");
  EXPECT_FALSE(fs::exists(index_file()));
}

// An entry whose summary is missing or blank gets "name [type | size bytes]", a dash, and its
// content with whitespace trimmed and collapsed. So "  Hello\r\nWorld  " becomes "Hello World". A
// non-blank summary is kept as it is.
TEST_F(FileStorageTest, BlankSummariesAreBackfilledAndSaved) {
  write_file_text(index_file(), R"([
    {"id": "a", "name": "notes.txt", "file_type": "txt", "size": 12, "upload_date": "d",
     "content": "  Hello\r\nWorld  ", "is_context_enabled": true},
    {"id": "b", "name": "b.md", "file_type": "md", "size": 1, "upload_date": "d",
     "content": "x", "is_context_enabled": false, "summary": "   ", "conversation_id": null},
    {"id": "c", "name": "c.md", "file_type": "md", "size": 1, "upload_date": "d",
     "content": "y", "is_context_enabled": false, "summary": "kept"}])");
  ::testing::internal::CaptureStdout();
  auto listed = store().list_files();
  // Each backfilled entry logs one line to stdout, and kept entries log nothing.
  std::string log = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ((*listed)[0].summary, "notes.txt [txt | 12 bytes] \u2014 Hello World");
  EXPECT_EQ((*listed)[1].summary, "b.md [md | 1 bytes] \u2014 x");
  EXPECT_EQ((*listed)[2].summary, "kept");
  EXPECT_EQ(
      log,
      "[uploads] Backfilled summary for id=a name='notes.txt' => 'notes.txt [txt | 12 "
      "bytes] \u2014 Hello World'\n"
      "[uploads] Backfilled summary for id=b name='b.md' => 'b.md [md | 1 bytes] \u2014 x'\n");
  // The backfill is saved, and the saved file parses back to the same listing.
  EXPECT_EQ(*parse_index(file_text(index_file())), *listed);
  // A missing or null conversation id is written back as JSON null.
  EXPECT_THAT(file_text(index_file()), HasSubstr("\"conversation_id\": null\n"));
}

// The same from an index in the writer's layout, whose entries' texts an
// update reads only where needed: the listing still has every text.
TEST_F(FileStorageTest, ABackfillOfAWrittenIndexListsEveryText) {
  const FileInfo kept = upload("a.txt", "first\n\"text\"");
  FileInfo blank = upload("b.txt", "second");
  // A summary of only a space counts as blank, so this entry is backfilled on the next listing.
  blank.summary = " ";
  ASSERT_TRUE(store().save_index({kept, blank}));
  ::testing::internal::CaptureStdout();
  auto listed = store().list_files();
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  // The untouched entry comes back whole, content included, even though a listing reads texts only
  // where needed.
  EXPECT_EQ((*listed)[0], kept);
  EXPECT_EQ((*listed)[1].content, "second");
  EXPECT_EQ((*listed)[1].summary, "b.txt [txt | 6 bytes] \u2014 second");
  // The rewritten index is byte for byte what the writer would produce for the listed entries.
  EXPECT_EQ(file_text(index_file()), *serialize_index(*listed));
}

// A truncated index makes reads, changes and uploads fail, and none of them rewrites the file.
TEST_F(FileStorageTest, UnreadableIndexFailsOperationsAndStaysAsItWas) {
  write_file_text(index_file(), "[{\"id\": ");
  EXPECT_FALSE(store().list_files());
  EXPECT_FALSE(store().toggle_context("a"));
  EXPECT_FALSE(store().link_enabled_files_to_conversation("c"));
  EXPECT_FALSE(upload_file(store(), bytes_of("x"), "x.txt"));
  EXPECT_EQ(file_text(index_file()), "[{\"id\": ");
}

TEST_F(FileStorageTest, AChangeLeavesTheIndexAsAWholeWriteWould) {
  // Written by this store, and the same entries as compact JSON: either way
  // the toggled index is the writer's text of the new entries.
  for (bool compact : {false, true}) {
    ASSERT_TRUE(store().wipe_all());
    const FileInfo first = upload("a.txt", "first \"text\"\n\tline");
    const FileInfo second = upload("b.md", "second");
    upload("c.txt", "third");
    // Rewrites the index as compact JSON, which is not the writer's layout, so no entry text can
    // be reused from it.
    if (compact) write_file_text(index_file(), Json(*store().list_files()).dump());
    ASSERT_TRUE(store().toggle_context(second.id));
    ASSERT_TRUE(store().link_enabled_files_to_conversation("conv"));
    // Trace: second is toggled off; linking moves the enabled first and third to conv; deleting
    // first leaves [second off, third on conv].
    ASSERT_TRUE(store().delete_file(first.id));
    auto listed = store().list_files();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_FALSE((*listed)[0].is_context_enabled);
    EXPECT_EQ((*listed)[1].conversation_id, "conv");
    // In both layouts the changed file equals a fresh write of the final entries.
    EXPECT_EQ(file_text(index_file()), *serialize_index(*listed)) << compact;
  }
}

TEST_F(FileStorageTest, ToggleTwiceRestoresAndReturnsTheRecordBothTimes) {
  FileInfo info = upload("a.txt");
  auto off = store().toggle_context(info.id);
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->is_context_enabled);
  EXPECT_FALSE(store().list_files()->front().is_context_enabled);
  auto on = store().toggle_context(info.id);
  ASSERT_TRUE(on);
  // Two toggles restore the uploaded record exactly.
  EXPECT_EQ(*on, info);
}

TEST_F(FileStorageTest, DeleteLogsEachStep) {
  upload("keep.txt");
  FileInfo gone = upload("gone.txt");
  const std::string copy = debug_quoted(store().stored_copy(gone.id).value().string());
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(store().delete_file(gone.id));
  // gone is the second of two uploads, so it is found at index 1 and the count drops from 2 to 1.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[FileStorage] Attempting to delete file: " + gone.id + "\n" +
                "[FileStorage] Current file count: 2\n"
                "[FileStorage] Found file at index: 1\n"
                "[FileStorage] Attempting to delete file at path: " +
                copy + "\n" +
                "[FileStorage] Successfully removed file from filesystem\n"
                "[FileStorage] Successfully removed file from index. New count: 1\n");
  EXPECT_FALSE(fs::exists(store().stored_copy(gone.id).value()));
  EXPECT_EQ(store().list_files()->size(), 1u);

  ::testing::internal::CaptureStdout();
  // A second delete of the same id fails with not found and logs the index error.
  EXPECT_EQ(store().delete_file(gone.id).error(), "File not found: " + gone.id);
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              HasSubstr("[FileStorage] Error: File with ID " + gone.id + " not found in index\n"));
}

TEST_F(FileStorageTest, DeleteWithoutStoredCopyStillRemovesTheEntry) {
  FileInfo info = upload("a.txt");
  fs::remove(store().stored_copy(info.id).value());
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(store().delete_file(info.id));
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              HasSubstr("[FileStorage] Warning: File not found on filesystem: " +
                        debug_quoted(store().stored_copy(info.id).value().string()) + "\n"));
  // The entry is removed even though only a warning was logged for the missing copy.
  EXPECT_TRUE(store().list_files()->empty());
  EXPECT_EQ(file_text(index_file()), "[]");
}

TEST_F(FileStorageTest, ACopyThatCannotBeRemovedKeepsTheEntry) {
  FileInfo info = upload("a.txt");
  // A non-empty folder in place of the copy: removing it fails.
  fs::remove(store().stored_copy(info.id).value());
  fs::create_directories(store().stored_copy(info.id).value() / "inside");
  auto deleted = store().delete_file(info.id);
  ASSERT_FALSE(deleted);
  // Removing a non-empty folder fails, so delete_file returns the filesystem error and the entry
  // count stays 1.
  EXPECT_THAT(deleted.error(), HasSubstr("Failed to remove file from filesystem: "));
  EXPECT_EQ(store().list_files()->size(), 1u);
}

TEST_F(FileStorageTest, LinkingBAfterAMovesEnabledFilesOnly) {
  FileInfo one = upload("1.txt"), two = upload("2.txt"), off = upload("3.txt");
  ASSERT_TRUE(store().toggle_context(off.id));
  // off is disabled, so only one and two move to A: 2.
  EXPECT_EQ(*store().link_enabled_files_to_conversation("A"), 2u);
  ASSERT_TRUE(store().toggle_context(off.id));
  ASSERT_TRUE(store().toggle_context(two.id));
  // one is already on A and two is now disabled, so only the re-enabled off moves: 1.
  EXPECT_EQ(*store().link_enabled_files_to_conversation("A"), 1u);  // `off`, enabled again
  ASSERT_TRUE(store().toggle_context(one.id));
  ASSERT_TRUE(store().toggle_context(two.id));
  // Now one is disabled (on A); two and off are enabled (on A).
  EXPECT_EQ(*store().link_enabled_files_to_conversation("B"), 2u);
  EXPECT_EQ(*store().count_files_by_conversation("A"), 1u);
  EXPECT_EQ(*store().count_files_by_conversation("B"), 2u);
  EXPECT_EQ(*store().count_files_by_conversation("C"), 0u);
  EXPECT_EQ(store().list_files()->front().conversation_id, "A");
}

// Linking to the conversation the files are already on changes nothing.
TEST_F(FileStorageTest, LinkingTwiceDoesNotRewriteTheIndex) {
  upload("1.txt");
  EXPECT_EQ(*store().link_enabled_files_to_conversation("A"), 1u);
  struct stat before;
  ASSERT_EQ(::stat(index_file().c_str(), &before), 0);
  EXPECT_EQ(*store().link_enabled_files_to_conversation("A"), 0u);
  struct stat after;
  ASSERT_EQ(::stat(index_file().c_str(), &after), 0);
  // The same inode shows that the second call did not save the index.
  EXPECT_EQ(before.st_ino, after.st_ino);  // an atomic save would bring a new inode
}

TEST_F(FileStorageTest, DeletingAConversationsFilesSkipsMissingCopies) {
  FileInfo a = upload("a.txt"), b = upload("b.txt"), keep = upload("keep.txt");
  ASSERT_TRUE(store().link_enabled_files_to_conversation("conv"));
  ASSERT_TRUE(store().toggle_context(keep.id));
  // keep, now disabled, stays on conv while a and b move to other. Disabling a afterwards does not
  // change its link.
  ASSERT_TRUE(store().link_enabled_files_to_conversation("other"));  // a, b move on
  ASSERT_TRUE(store().toggle_context(a.id));                         // a, b linked to other
  fs::remove(store().stored_copy(b.id).value());
  // b's copy was removed beforehand, yet both linked entries are deleted and counted: 2.
  EXPECT_EQ(*store().delete_files_by_conversation("other"), 2u);
  EXPECT_FALSE(fs::exists(store().stored_copy(a.id).value()));
  auto left = store().list_files();
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ(left->front().id, keep.id);
  EXPECT_TRUE(fs::exists(store().stored_copy(keep.id).value()));
  // A conversation with no files deletes nothing and returns 0.
  EXPECT_EQ(*store().delete_files_by_conversation("none"), 0u);
}

TEST_F(FileStorageTest, WipeRemovesFilesButKeepsSubFolders) {
  FileInfo a = upload("a.txt");
  // A file the index does not know of is also deleted by a wipe.
  write_file_text(uploads() / "stray.bin", "not indexed");
  fs::create_directories(uploads() / "sub");
  write_file_text(uploads() / "sub" / "inner.txt", "stays");
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(store().wipe_all());
  std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(file_text(index_file()), "[]");
  EXPECT_TRUE(fs::exists(uploads() / "sub" / "inner.txt"));
  EXPECT_FALSE(fs::exists(uploads() / "stray.bin"));
  EXPECT_FALSE(fs::exists(store().stored_copy(a.id).value()));
  EXPECT_THAT(log, ::testing::StartsWith("[FileStorage] Starting wipe_all operation\n"));
  EXPECT_THAT(log, HasSubstr("[FileStorage] Deleted file: " +
                             debug_quoted((uploads() / "stray.bin").string()) + "\n"));
  // The two deleted files are stray.bin and a's copy. index.json and the file inside sub are not
  // counted.
  EXPECT_THAT(log, ::testing::EndsWith("[FileStorage] Deleted 2 files from filesystem\n"
                                       "[FileStorage] Cleared file index\n"));
}

// wipe_all does not read the index, so garbage in it is simply replaced by "[]".
TEST_F(FileStorageTest, WipeReplacesAnUnreadableIndex) {
  write_file_text(index_file(), "garbage");
  ASSERT_TRUE(store().wipe_all());
  EXPECT_EQ(file_text(index_file()), "[]");
}

TEST_F(FileStorageTest, AnIdThatIsNoUploadIdNeverNamesAFile) {
  // An index edited by hand (or by another program) must not lead a command
  // outside the uploads folder.
  const fs::path victim = outside_.path() / "victim";
  write_file_text(victim, "keep me");
  // A relative id that climbs out of the uploads folder into the outside folder.
  const std::string reaches_victim = "../../" + outside_.path().filename().string() + "/victim";
  for (const std::string& id :
       {reaches_victim, victim.string(), std::string(), std::string("index.json"),
        std::string("0123456789abcdef0123456789abcdef0123")}) {
    // save_index writes the entry directly, so the bad id reaches the index as if edited by hand.
    ASSERT_TRUE(store().save_index({FileInfo{
        .id = id, .name = "v.txt", .file_type = "txt", .upload_date = "d", .summary = "s"}}));
    auto read = extract_file_content(store(), id);
    ASSERT_FALSE(read) << id;
    // Reading and deleting give the same refusal, quoting the id.
    EXPECT_EQ(read.error(), "Invalid file id: " + debug_quoted(id));
    auto deleted = store().delete_file(id);
    ASSERT_FALSE(deleted) << id;
    EXPECT_EQ(deleted.error(), "Invalid file id: " + debug_quoted(id));
    EXPECT_EQ(store().list_files()->size(), 1u) << "a refused delete keeps the entry";
  }
  EXPECT_EQ(file_text(victim), "keep me");
  // The "index.json" id did not lead to the index itself being deleted.
  EXPECT_TRUE(fs::exists(index_file()));
}

}  // namespace
}  // namespace quenvar::file_storage
