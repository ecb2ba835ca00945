/*
 * Runs MeetingRecords and the notes export against a fresh temporary directory for each test. It
 * checks saving with private modes, loading, listing in start order without "lines", removing, and
 * refusing bad ids and file names. It also checks numbering of exported files and how the default
 * notes folder follows the environment. The last test sets its variables through ScopedEnv.
 */
#include "lib/meeting_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "testing/file_text.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using test_support::mode_of;

class MeetingRecordsTest : public testing::Test {
 protected:
  static std::string read(const fs::path& file) { return test_support::file_text(file); }
  // Sorted so comparisons do not depend on directory order.
  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename());
    }
    std::ranges::sort(names);
    return names;
  }

  test_support::TempDir temp_;
  // Bound to temp_, which is declared first and so is built before this reference.
  const fs::path& base_ = temp_.path();
};

TEST_F(MeetingRecordsTest, SavesPrivatelyListsWithoutLinesAndRemoves) {
  const MeetingRecords records(base_ / "data");
  const Json later = {{"startedAt", 2000},
                      {"title", "Review"},
                      {"lines", Json::array({{{"id", 1}, {"text", "a"}}, {{"id", 2}}})}};
  const Json earlier = {{"startedAt", 1000}, {"notes", {{"markdown", "# Notes"}}}};
  // Saved later-first, so the list order can only come from startedAt and not from save order.
  ASSERT_TRUE(records.save("meet_2000_b", later));
  ASSERT_TRUE(records.save("meet_1000_a", earlier));
  EXPECT_EQ(mode_of(base_ / "data" / "meetings"), 0700u);
  EXPECT_EQ(mode_of(base_ / "data" / "meetings" / "meet_2000_b.json"), 0600u);

  auto loaded = records.load("meet_2000_b");
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ(**loaded, later);

  auto listed = records.list();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0]["id"], "meet_1000_a");
  // The record without "lines" lists with lineCount 0.
  EXPECT_EQ((*listed)[0]["lineCount"], 0);
  EXPECT_EQ((*listed)[1]["lineCount"], 2);
  EXPECT_FALSE((*listed)[1].contains("lines"));

  ASSERT_TRUE(records.remove("meet_2000_b"));
  // A second remove of the same id is expected to succeed as well.
  ASSERT_TRUE(records.remove("meet_2000_b"));
  auto gone = records.load("meet_2000_b");
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);
}

TEST_F(MeetingRecordsTest, AnIdThatIsNotAMeetingsNeverReachesAPath) {
  const MeetingRecords records(base_ / "data");
  // Covers parent escapes, a slash inside an otherwise valid id, the empty id, a capital letter,
  // an empty digit part and a file-like name; each must fail in save, load and remove.
  for (const char* id : {"../escape", "meet_1_a/../../x", "", "meet_1_A", "meet__a", "x.json"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(records.save(id, Json::object()));
    EXPECT_FALSE(records.load(id));
    EXPECT_FALSE(records.remove(id));
  }
  // Shows that the traversal attempt wrote nothing outside the data folder.
  EXPECT_FALSE(fs::exists(base_ / "escape.json"));
}

TEST_F(MeetingRecordsTest, AnUnreadableRecordIsLeftOutOfTheList) {
  const MeetingRecords records(base_ / "data");
  ASSERT_TRUE(records.save("meet_1_a", {{"startedAt", 1}}));
  // Written straight to disk, so it bypasses save's object check.
  std::ofstream(base_ / "data" / "meetings" / "meet_2_b.json") << "{not json";
  // Stderr is captured only to keep the logged error out of the test output.
  testing::internal::CaptureStderr();
  auto listed = records.list();
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0]["id"], "meet_1_a");
}

TEST_F(MeetingRecordsTest, ExportsBesideEarlierFilesAndLeavesNoTemporary) {
  const fs::path folder = base_ / "Documents" / "Quenvar";
  testing::internal::CaptureStdout();
  auto first = export_notes(folder, "2026-12-18 Weekly sync.md", "# One");
  // The same name twice: the second must be numbered and the first left untouched.
  auto second = export_notes(folder, "2026-12-18 Weekly sync.md", "# Two");
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, folder / "2026-12-18 Weekly sync.md");
  EXPECT_EQ(*second, folder / "2026-12-18 Weekly sync (2).md");
  EXPECT_EQ(read(*first), "# One");
  EXPECT_EQ(read(*second), "# Two");
  EXPECT_EQ(mode_of(*first), 0600u);
  // Only the two files remain, so no ".part" temporary is left behind.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"2026-12-18 Weekly sync (2).md",
                                                        "2026-12-18 Weekly sync.md"}));
}

TEST_F(MeetingRecordsTest, ExportRefusesNamesThatLeaveTheFolder) {
  const fs::path folder = base_ / "out";
  // ".md" fails on length and ".hidden.md" on the leading dot; the others fail on a slash, a
  // parent step or the wrong extension.
  for (const char* name : {"../up.md", "a/b.md", ".hidden.md", "notes.txt", ".md"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(export_notes(folder, name, "x"));
  }
  // A relative folder is refused even with a valid name.
  EXPECT_FALSE(export_notes("relative/folder", "a.md", "x"));
  EXPECT_FALSE(fs::exists(base_ / "up.md"));
}

TEST_F(MeetingRecordsTest, TheDefaultFolderFollowsTheUsersDocumentsFolder) {
  const fs::path home = base_ / "home";
  fs::create_directories(home / "config");
  test_support::ScopedEnv env;
  env.set("HOME", home.string());
  env.set("XDG_CONFIG_HOME", (home / "config").string());
  env.unset("XDG_DOCUMENTS_DIR");
  // There is no user-dirs.dirs yet, so the home/Documents fallback applies.
  EXPECT_EQ(default_notes_folder(), home / "Documents" / "Quenvar");

  std::ofstream(home / "config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(default_notes_folder(), home / "Dokumente" / "Quenvar");

  // A value naming the home itself counts as unset and falls back to Documents.
  std::ofstream(home / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/\"\n";
  EXPECT_EQ(default_notes_folder(), home / "Documents" / "Quenvar");

  // An absolute XDG_DOCUMENTS_DIR in the environment wins over the file.
  env.set("XDG_DOCUMENTS_DIR", "/srv/docs");
  EXPECT_EQ(default_notes_folder(), fs::path("/srv/docs/Quenvar"));
}

}  // namespace
}  // namespace quenvar
