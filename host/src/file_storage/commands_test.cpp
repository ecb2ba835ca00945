/*
 * Runs the file-storage command table through the StoreTest fixture, whose call helper runs a
 * command by name with Json arguments and answers its Json result or error text. The tests check
 * that the table holds twelve task commands with their keys, that bytes arrive in either Json
 * form, the order of keys in a record, and the error prefixes. They also check that a store that
 * cannot be opened fails every command, and the log lines of a path upload.
 */
#include "file_storage/commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "file_storage/testing/store_fixture.h"

namespace quenvar::file_storage {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class CommandsTest : public test_support::StoreTest {
 protected:
  // On failure the upload is recorded as a test failure and an empty Json is returned, so the test
  // goes on to its later checks.
  Json upload(const std::string& name, const std::string& text) {
    auto record =
        call("upload_file", {{"fileData", test_support::bytes_of(text)}, {"filename", name}});
    EXPECT_TRUE(record) << record.error();
    return record ? *record : Json();
  }
};

// Each command is written as "name(key:type …)" so the whole table compares in one check whatever
// its order; any type other than text or bytes is shown as u32.
TEST_F(CommandsTest, TwelveTaskCommandsWithTheirKeys) {
  std::vector<std::string> described;
  for (const Command& command : file_storage_commands()) {
    EXPECT_EQ(command.mode, RunMode::kTask) << command.name;
    std::string line = command.name + "(";
    for (const ArgSpec& arg : command.args) {
      line += arg.key + (arg.type == ArgType::kText    ? ":text "
                         : arg.type == ArgType::kBytes ? ":bytes "
                                                       : ":u32 ");
    }
    described.push_back(line + ")");
  }
  EXPECT_THAT(described,
              ::testing::UnorderedElementsAre(
                  "upload_file(fileData:bytes filename:text )",
                  "upload_file_from_path(filePath:text filename:text )", "list_uploaded_files()",
                  "delete_uploaded_file(fileId:text )", "toggle_file_context(fileId:text )",
                  "extract_file_content(fileId:text )", "get_file_context()",
                  "get_optimized_file_context()", "wipe_uploaded_files()",
                  "delete_files_by_conversation(conversationId:text )",
                  "count_files_by_conversation(conversationId:text )",
                  "link_enabled_files_to_conversation(conversationId:text )"));
}

TEST_F(CommandsTest, BytesArriveAsAnArrayOrAsBinary) {
  // The same bytes are sent once as a Json array of numbers and once as Json binary, and the file
  // named by the returned id must hold exactly them.
  const std::string text = "caf\xC3\xA9 \x01\xFF";
  auto bytes = test_support::bytes_of(text);
  auto as_array = call("upload_file", {{"fileData", bytes}, {"filename", "a.bin"}});
  auto as_binary = call("upload_file", {{"fileData", Json::binary(bytes)}, {"filename", "b.bin"}});
  ASSERT_TRUE(as_array && as_binary);
  EXPECT_EQ(test_support::file_text(uploads() / (*as_array)["id"].get<std::string>()), text);
  EXPECT_EQ(test_support::file_text(uploads() / (*as_binary)["id"].get<std::string>()), text);
  EXPECT_EQ((*as_binary)["size"], text.size());
  // 256 does not fit in a byte, so the whole array is rejected.
  EXPECT_FALSE(call("upload_file", {{"fileData", {1, 256}}, {"filename", "c.bin"}}));
}

TEST_F(CommandsTest, RecordsComeBackWithKeysInOrder) {
  Json record = upload("n.txt", "hi");
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "name", "file_type", "size", "upload_date", "content",
                                      "is_context_enabled", "summary", "conversation_id"}));
  // After one upload the list holds exactly that record, field for field.
  EXPECT_EQ(*call("list_uploaded_files"), Json::array({record}));
  EXPECT_EQ(*call("extract_file_content", {{"fileId", record["id"]}}), "hi");
  // get_file_context heads each entry with "File:", the optimized form with "Document:".
  EXPECT_EQ(*call("get_file_context"), Json::array({"File: n.txt\nContent:\nhi"}));
  EXPECT_EQ(*call("get_optimized_file_context"), Json::array({"Document: n.txt\nContent:\nhi"}));
  // The new upload is context-enabled, so linking it counts one file; the toggle below then turns
  // it off.
  EXPECT_EQ(*call("link_enabled_files_to_conversation", {{"conversationId", "c"}}), 1);
  EXPECT_EQ(*call("count_files_by_conversation", {{"conversationId", "c"}}), 1);
  EXPECT_EQ((*call("toggle_file_context", {{"fileId", record["id"]}}))["is_context_enabled"],
            false);
  EXPECT_EQ(*call("delete_files_by_conversation", {{"conversationId", "c"}}), 1);
  // Deleting by conversation left no files, so another is uploaded to have one to delete by id.
  upload("m.txt", "x");
  EXPECT_EQ(*call("delete_uploaded_file", {{"fileId", (*call("list_uploaded_files"))[0]["id"]}}),
            Json(nullptr));
  EXPECT_EQ(*call("wipe_uploaded_files"), Json(nullptr));
}

TEST_F(CommandsTest, MisnamedKeysAreRejectedBeforeTheBody) {
  auto result = call("toggle_file_context", {{"file_id", "x"}});
  ASSERT_FALSE(result);
  // The error names the expected key, and the body never runs.
  EXPECT_THAT(result.error(), HasSubstr("fileId"));
}

TEST_F(CommandsTest, FailuresCarryTheirPrefixes) {
  const std::string missing = "File not found: nope";
  EXPECT_EQ(call("toggle_file_context", {{"fileId", "nope"}}).error(),
            "Failed to toggle file context: " + missing);
  EXPECT_EQ(call("delete_uploaded_file", {{"fileId", "nope"}}).error(),
            "Failed to delete file: " + missing);
  EXPECT_EQ(call("extract_file_content", {{"fileId", "nope"}}).error(),
            "Failed to extract file content: " + missing);
  // A .txt name makes the bytes count as text, so invalid UTF-8 is refused.
  EXPECT_EQ(call("upload_file", {{"fileData", {0xFF}}, {"filename", "x.txt"}}).error(),
            "Failed to upload file: the file is not valid UTF-8 text");

  // A corrupt index makes every command that reads it fail with the JSON library's parse error
  // after its prefix.
  test_support::write_file_text(index_file(), "not json");
  const std::pair<std::string, std::string> prefixes[] = {
      {"list_uploaded_files", "Failed to list files: "},
      {"get_file_context", "Failed to get file context: "},
      {"get_optimized_file_context",
       "Failed to get optimized file context: Failed to list files: "},
      {"count_files_by_conversation", "Failed to count files for conversation: "},
      {"delete_files_by_conversation", "Failed to delete files for conversation: "},
      {"link_enabled_files_to_conversation", "Failed to link files to conversation: "},
  };
  for (const auto& [name, prefix] : prefixes) {
    // One argument set serves all six commands.
    auto result = call(name, {{"conversationId", "c"}});
    ASSERT_FALSE(result) << name;
    EXPECT_THAT(result.error(), StartsWith(prefix + "[json.exception.parse_error")) << name;
  }
}

TEST_F(CommandsTest, StoreThatCannotOpenFailsEveryCommand) {
  // "uploads" is a file: the root is found, but the folder cannot be made.
  fs::remove_all(uploads());
  // A file where the uploads folder belongs lets the root be found but the folder not be made.
  test_support::write_file_text(uploads(), "in the way");
  for (const Command& command : commands_) {
    // A superset of every command's keys, so a failure can only come from opening the store.
    Json args = {{"fileId", "x"},
                 {"conversationId", "c"},
                 {"filename", "f.txt"},
                 {"filePath", "/etc/hostname"},
                 {"fileData", Json::array()}};
    ::testing::internal::CaptureStderr();
    auto result = call(command.name, args);
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(result) << command.name;
    EXPECT_THAT(result.error(), StartsWith("Failed to initialize file storage: ")) << command.name;
    // Only the path upload logs a store that fails to open.
    if (command.name == "upload_file_from_path") {
      EXPECT_EQ(log, "[Backend] Error initializing storage: " + result.error() + "\n");
    }
  }
}

TEST_F(CommandsTest, UploadFromAPath) {
  auto source = source_file("report.md", "# Title\n");
  ::testing::internal::CaptureStdout();
  auto record =
      call("upload_file_from_path", {{"filePath", source.string()}, {"filename", "r.md"}});
  std::string log = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(record) << record.error();
  const std::string id = (*record)["id"];
  // 8 bytes is the length of "# Title\n".
  EXPECT_EQ((*record)["summary"], "Text document: r.md [8 bytes] - Content extracted: 8 chars");
  // The expected log shows the order: the call, the store's own lines with the generated id, then
  // success.
  EXPECT_EQ(log, "[Backend] upload_file_from_path command called: path=" + source.string() +
                     ", filename=r.md\n"
                     "[FileStorage] Storing file from path: source=" +
                     source.string() +
                     ", filename=r.md, type=md\n"
                     "[FileStorage] Generated file ID: " +
                     id +
                     "\n"
                     "[FileStorage] Successfully stored file: r.md (8 bytes)\n"
                     "[Backend] Upload successful: r.md (8 bytes)\n");

  EXPECT_EQ(call("upload_file_from_path", {{"filePath", ""}, {"filename", "a"}}).error(),
            "File path is empty");
  EXPECT_EQ(
      call("upload_file_from_path", {{"filePath", source.string()}, {"filename", ""}}).error(),
      "File name is empty");
  const std::string nowhere = (outside_.path() / "missing.txt").string();
  EXPECT_EQ(call("upload_file_from_path", {{"filePath", nowhere}, {"filename", "m.txt"}}).error(),
            "File does not exist: " + nowhere);

  // A folder exists but cannot be copied.
  ::testing::internal::CaptureStderr();
  // A folder passes the existence check but fails in the copy.
  auto folder = call("upload_file_from_path",
                     {{"filePath", outside_.path().string()}, {"filename", "dir.txt"}});
  std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(folder);
  EXPECT_THAT(folder.error(), StartsWith("Failed to upload file: Failed to copy file: "));
  EXPECT_THAT(errors, StartsWith("[Backend] Upload failed: Failed to copy file: "));
  // The failed copy adds no entry; only the report.md upload remains.
  EXPECT_EQ(call("list_uploaded_files")->size(), 1u);
}

}  // namespace
}  // namespace quenvar::file_storage
