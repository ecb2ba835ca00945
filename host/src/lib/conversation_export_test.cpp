/*
 * Tests the conversation export against real folders in a temporary directory. A first write makes
 * "memory" with owner-only modes, and a second write replaces the file. A working folder owned by
 * another user, or one open to all, sends the export to the data folder without writing through
 * the planted link. Names that could leave the folder are refused before anything is made, and
 * folder and file failures keep their own message prefixes.
 */
#include "lib/conversation_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "testing/file_text.h"
#include "testing/other_user.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using test_support::file_text;
using test_support::mode_of;

class ConversationExportTest : public testing::Test {
 protected:
  test_support::TempDir temp_;
  // A reference into temp_, usable because temp_ is declared first and so is built first.
  const fs::path& base_ = temp_.path();
};

TEST_F(ConversationExportTest, CreatesMemoryFolderAndReplacesTheFile) {
  const std::string name = "conversation_2025-03-04T05-06-07-089Z.json";
  ASSERT_TRUE(write_conversation_to_file(base_, "{\n  \"id\": \"conv_1\"\n}", name));
  // Only the second write's log is captured, to check that it shows the quoted full path of the
  // replaced file.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(write_conversation_to_file(base_, "{}", name));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Conversation written to: \"" + (base_ / "memory" / name).string() + "\"\n");
  EXPECT_EQ(file_text(base_ / "memory" / name), "{}");
  // Modes are compared exactly: 0700 for the folder and 0600 for the file.
  EXPECT_EQ(mode_of(base_ / "memory"), 0700u);
  EXPECT_EQ(mode_of(base_ / "memory" / name), 0600u);
}

// A working folder in a shared place: another user's folder, or the user's
// own left open to all, with "memory" made by the other user and a link in
// it to a private file of the user's. The link is left alone and the export
// goes to the data folder.
TEST_F(ConversationExportTest, AFolderAnotherUserCanChangeGetsNoExport) {
  if (!test_support::can_play_other_user()) GTEST_SKIP() << "needs root to act as another user";
  const fs::path shared = base_ / "shared", theirs = shared / "theirs",
                 open_to_all = shared / "mine";
  fs::create_directories(open_to_all);
  fs::permissions(base_, fs::perms(0711));  // the other user passes through
  // Sticky and writable by all, like a shared temporary folder, so the other user can make
  // "theirs" in it.
  fs::permissions(shared, fs::perms(01777));
  fs::permissions(open_to_all, fs::perms(0777));
  const fs::path victim = base_ / "private.md";
  // The file the planted links point at; it must still read "keep me" after every export.
  std::ofstream(victim) << "keep me";
  fs::permissions(victim, fs::perms(0600));
  ASSERT_TRUE(test_support::run_as_other_user([&] {
    for (const fs::path& work : {theirs, open_to_all}) {
      // Only "theirs" is made by the other user; "mine" already exists, owned by the test's user
      // and left at mode 0777.
      if (work == theirs && ::mkdir(work.c_str(), 0755) != 0) return false;
      const fs::path memory = work / "memory";
      // chmod follows mkdir because the umask may clear bits of 0777. The link carries the
      // export's own file name, so a write that followed it would overwrite the victim file.
      if (::mkdir(memory.c_str(), 0777) != 0 || ::chmod(memory.c_str(), 0777) != 0 ||
          ::symlink(victim.c_str(), (memory / "notes.md").c_str()) != 0) {
        return false;
      }
    }
    return true;
  }));
  test_support::ScopedEnv env;
  // Points the app data folder into the temporary directory, so the fallback export lands in
  // data_memory.
  env.set("XDG_DATA_HOME", (base_ / "data").string());
  const fs::path data_memory = base_ / "data" / "com.orvadel.quenvar" / "memory";

  const std::pair<fs::path, std::string> cases[] = {
      {theirs, "belongs to another user (uid 65534)"},
      {open_to_all, "can be changed by other users (mode 0777)"},
  };
  for (const auto& [work, why] : cases) {
    SCOPED_TRACE(work);
    testing::internal::CaptureStderr();
    auto written = write_conversation_to_file(work, "{\"id\": \"conv_1\"}", "notes.md");
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(file_text(victim), "keep me");
    EXPECT_EQ(mode_of(work / "memory" / "notes.md"), 0777u) << "still the other user's link";
    EXPECT_EQ(file_text(data_memory / "notes.md"), "{\"id\": \"conv_1\"}");
    EXPECT_EQ(mode_of(data_memory), 0700u);
    EXPECT_EQ(mode_of(data_memory / "notes.md"), 0600u);
    // The log names the refused folder and the reason, then the data folder written to instead.
    EXPECT_EQ(logged, "[export] \"" + work.string() + "\" " + why + "; writing exports under \"" +
                          (base_ / "data" / "com.orvadel.quenvar").string() + "\" instead\n");
    // Removed so that the next case proves its own write rather than finding this case's file.
    fs::remove(data_memory / "notes.md");
  }
}

TEST_F(ConversationExportTest, RefusesNamesThatLeaveTheFolder) {
  const std::vector<std::string> names{
      "", ".", "..", "../escape.json", "a/b.json", "a\\b.json", std::string("a\0b", 3)};
  for (const std::string& name : names) {
    auto result = write_conversation_to_file(base_, "{}", name);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), "Invalid file name: " + name);
  }
  // Refusal happens before any folder is made.
  EXPECT_FALSE(fs::exists(base_ / "memory"));
  EXPECT_FALSE(fs::exists(base_ / "escape.json"));
}

TEST_F(ConversationExportTest, FolderAndFileFailuresHaveTheirTexts) {
  // A plain file named "memory" blocks the folder, and that failure carries the file-write prefix.
  std::ofstream(base_ / "memory") << "not a folder";
  auto blocked = write_conversation_to_file(base_, "{}", "c.json");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Failed to write file: ")) << blocked.error();

  // A base two levels missing cannot be opened, and that open failure is reported as a failure to
  // create the memory folder.
  auto missing_base = write_conversation_to_file(base_ / "gone" / "deeper", "{}", "c.json");
  ASSERT_FALSE(missing_base);
  EXPECT_TRUE(missing_base.error().starts_with("Failed to create memory directory: "))
      << missing_base.error();
}

}  // namespace
}  // namespace quenvar
