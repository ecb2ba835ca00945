#include <gtest/gtest.h>

#include "base/quoted.h"
#include "file_storage/file_info.h"

namespace quenvar::file_storage {
namespace {

using namespace std::string_view_literals;

FileInfo sample(std::string id, std::optional<std::string> conversation = std::nullopt) {
  return FileInfo{.id = std::move(id),
                  .name = "a \"b\".txt",
                  .file_type = "txt",
                  .size = 12,
                  .upload_date = "2024-05-01T09:30:00.123+00:00",
                  .content = "line\n\xC3\xA9",
                  .is_context_enabled = true,
                  .summary = "s",
                  .conversation_id = std::move(conversation)};
}

TEST(IndexFormat, WrittenByteForByte) {
  EXPECT_EQ(*serialize_index({}), "[]");
  const std::string expected =
      "[\n"
      "  {\n"
      "    \"id\": \"one\",\n"
      "    \"name\": \"a \\\"b\\\".txt\",\n"
      "    \"file_type\": \"txt\",\n"
      "    \"size\": 12,\n"
      "    \"upload_date\": \"2024-05-01T09:30:00.123+00:00\",\n"
      "    \"content\": \"line\\n\xC3\xA9\",\n"
      "    \"is_context_enabled\": true,\n"
      "    \"summary\": \"s\",\n"
      "    \"conversation_id\": null\n"
      "  },\n"
      "  {\n"
      "    \"id\": \"two\",\n"
      "    \"name\": \"a \\\"b\\\".txt\",\n"
      "    \"file_type\": \"txt\",\n"
      "    \"size\": 12,\n"
      "    \"upload_date\": \"2024-05-01T09:30:00.123+00:00\",\n"
      "    \"content\": \"line\\n\xC3\xA9\",\n"
      "    \"is_context_enabled\": true,\n"
      "    \"summary\": \"s\",\n"
      "    \"conversation_id\": \"conv_1\"\n"
      "  }\n"
      "]";
  EXPECT_EQ(*serialize_index({sample("one"), sample("two", "conv_1")}), expected);
  EXPECT_EQ(*parse_index(expected), (std::vector{sample("one"), sample("two", "conv_1")}));
}

TEST(IndexFormat, ReadingIsTolerantWhereAllowed) {
  auto entries = parse_index(R"([{"extra": 1, "conversation_id": null, "is_context_enabled": false,
      "content": "", "upload_date": "d", "size": 0, "file_type": "md", "name": "n", "id": "i"},
      {"id": "j", "name": "n", "file_type": "md", "size": 3, "upload_date": "d",
       "content": "c", "is_context_enabled": true, "summary": "kept"}])");
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].summary, "");
  EXPECT_FALSE((*entries)[0].conversation_id);
  EXPECT_FALSE((*entries)[0].is_context_enabled);
  EXPECT_EQ((*entries)[1].summary, "kept");
  EXPECT_FALSE((*entries)[1].conversation_id);
}

TEST(IndexFormat, RejectsWhatIsRequired) {
  const std::string_view bad[] = {
      "",
      "[]\0[{\"id\": \"after a NUL\"}]"sv,  // not the end of the text
      "{}",
      "[1]",
      R"([{"name": "n", "file_type": "md", "size": 3, "upload_date": "d", "content": "c",
          "is_context_enabled": true}])",                                        // no id
      R"([{"id": "i", "name": "n", "file_type": "md", "size": -3, "upload_date": "d",
          "content": "c", "is_context_enabled": true}])",                        // negative size
      R"([{"id": "i", "name": "n", "file_type": "md", "size": 3, "upload_date": "d",
          "content": "c", "is_context_enabled": "yes"}])",                       // not a boolean
      R"([{"id": "i", "name": "n", "file_type": "md", "size": 3, "upload_date": "d",
          "content": "c", "is_context_enabled": true, "conversation_id": 5}])",  // not text
  };
  for (std::string_view text : bad) EXPECT_FALSE(parse_index(text)) << text;
}

TEST(IndexFormat, QuotedPaths) {
  EXPECT_EQ(debug_quoted("/a/b c"), "\"/a/b c\"");
  EXPECT_EQ(debug_quoted("x\"y\\z\n"), "\"x\\\"y\\\\z\\n\"");
}

}  // namespace
}  // namespace quenvar::file_storage
