/*
 * Tests the index format: the exact bytes the writer produces, which fields reading requires and
 * which it tolerates, and agreement between the quick and detailed readers and writers, down to
 * the error text. They also cover the UTF-8 check on file text and finding entry texts only in the
 * writer's layout. Last, they check that IndexUpdate reuses those texts, reads content lazily from
 * a listing, and still writes what a fresh write would.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "base/quoted.h"
#include "file_storage/file_info.h"
#include "file_storage/file_io.h"
#include "file_storage/index.h"
#include "file_storage/index_update.h"

namespace quenvar::file_storage {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Builds an entry with fixed fields besides its id and conversation. The name holds quotes, and
// the content holds a newline and non-ASCII bytes, so escaping and raw UTF-8 are both exercised.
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
  // An empty list is written as "[]" with no line breaks.
  EXPECT_EQ(*serialize_index({}), "[]");
  // Key order is fixed, a missing conversation id is written as null, non-ASCII bytes stay raw,
  // and no line feed follows the bracket.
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
  // Reading the exact text back gives the same two entries.
  EXPECT_EQ(*parse_index(expected), (std::vector{sample("one"), sample("two", "conv_1")}));
}

TEST(IndexFormat, ReadingIsTolerantWhereAllowed) {
  // Keys may come in any order and unknown keys are ignored. A missing summary reads as "", and a
  // null or missing conversation id reads as empty.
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
  // Each text must fail; a wrong type or a missing required key rejects the whole index.
  for (std::string_view text : bad) EXPECT_FALSE(parse_index(text)) << text;
}

// The quick reader and writer hand what they do not take to the JSON
// library's; either way the outcome, error text included, must be the same.
TEST(IndexFormat, QuickAndDetailedReadersAgree) {
  const std::string entry =
      R"("id": "i", "name": "n", "file_type": "md", "size": 3, "upload_date": "d", )"
      R"("content": "c", "is_context_enabled": true)";
  // One entry with more keys after the required ones.
  auto with = [&](const std::string& more) { return "[{" + entry + more + "}]"; };
  // 1500 nested arrays as an unknown key's value, deeper than the quick reader goes.
  const std::string deep = std::string(1500, '[') + std::string(1500, ']');
  const std::string texts[] = {
      with(""),
      " \t\r\n[ {" + entry + "} , {" + entry + R"(, "summary": null, "conversation_id": "c"} ] )",
      // A repeated key keeps its last value.
      with(R"(, "is_context_enabled": false, "summary": "a", "summary": null)"),
      with(R"(, "conversation_id": "c", "conversation_id": null, "size": 4)"),
      with(R"(, "summary": null, "summary": "b", "conversation_id": null, "conversation_id": "c")"),
      // Escapes, a surrogate pair, unknown keys of any shape.
      R"([{"id": "\u0069", "name": "\"q\" \\ \/ \b\f\n\r\t \u00e9 \ud83d\ude00 \u0000",)"
      R"( "file_type": "md", "size": 18446744073709551615, "upload_date": "d", "content": "",)"
      R"( "is_context_enabled": false, "x": {"y": [1, 2.5e3, -7, null, {}]}}])",
      with(R"(, "extra": 123456789012345678901234567890)"),  // too big for simdjson
      with(R"(, "extra": )" + deep),                         // too deep for it
      "\xEF\xBB\xBF" + with(""),                             // a byte-order mark
      // Not an index.
      "",
      "[",
      "[]]",
      "[] []",
      "{}",
      "[1]",
      "[null]",
      "[[]]",
      "[{" + entry + "},]",
      with(R"(, "size": 3.0)"),
      with(R"(, "size": -3)"),
      with(R"(, "size": 18446744073709551616)"),
      with(R"(, "size": "3")"),
      with(R"(, "content": 5)"),
      with(R"(, "summary": false)"),
      with(R"(, "is_context_enabled": 1)"),
      with(R"(, "conversation_id": 7)"),
      R"([{"id": "i", "name": "n", "file_type": "md", "size": 3, "upload_date": "d",)"
      R"( "is_context_enabled": true}])",  // no content
      with(R"(, "name": "\ud800")"),       // a lone surrogate
      with(R"(, "name": "\x")"),
      with(", \"name\": \"tab\there\""),
      with("") + " x",
      // A listing leaves the text unread, but not unchecked.
      with(R"(, "content": "a\"b \\ \/ \b\f\n\r\t \u00E9 \ud83d\ude00 \\u12")"),
      with(R"(, "content": "\x")"),
      with(R"(, "content": "\u12")"),
      with(R"(, "content": "\u12g4")"),
      with(R"(, "content": "\ud800")"),
      with(R"(, "content": "\udc00")"),
      with(R"(, "content": "\")"),
      with(", \"content\": \"tab\there\""),
      with(R"(, "content": ["text"])"),
      with(R"(, "content": null)"),
      // Forms the listing hands on to the full parse, and what it takes.
      with(R"(, "\u0073ummary": "an escaped key")"),
      with(R"(, "summary": "\x")"),
      with(R"(, "summary": "a", "summary": nul)"),
      with(R"(, "is_context_enabled": truex)"),
      with(R"(, "size": 03)"),
      with(R"(, "size": 3e0)"),
      with(R"(, "size": 0)"),
      with("") + "]",
      with("") + " ,",
      "[ ]",
      // A NUL anywhere is the detailed reader's to report.
      with("") + std::string(1, '\0'),
      "[{" + entry + "}" + std::string(1, '\0') + "]",
      with(", \"size\": 3" + std::string(1, '\0')),
      with(", \"summary\": null" + std::string(1, '\0')),
      with(", \"is_context_enabled\": true" + std::string(1, '\0')),
      with(", \"content\": \"a" + std::string(1, '\0') + "b\""),
      with(", \"" + std::string(1, '\0') + "\": 1"),
      "[{" + entry + "}, {" + entry + "}, 1]",
      "[{" + entry + "} {" + entry + "}]",
  };
  // Only the first 200 characters are shown on failure, since some texts are long.
  for (const std::string& text : texts) {
    const std::string shown = text.substr(0, 200);
    auto quick = parse_index(text);
    auto detailed = parse_index_detailed(text);
    // Both readers must either succeed with equal entries or fail with the same error text.
    EXPECT_EQ(quick.has_value(), detailed.has_value()) << shown;
    if (quick && detailed) {
      EXPECT_EQ(*quick, *detailed) << shown;
    } else if (!quick && !detailed) {
      EXPECT_EQ(quick.error(), detailed.error()) << shown;
    }
    std::string padded = text;
    // Reserving kIndexParsePadding gives the in-place reader the spare capacity it reads past the
    // end.
    padded.reserve(text.size() + kIndexParsePadding);
    EXPECT_EQ(parse_index_in_place(padded), quick) << shown;
    // A listing: the same entries and errors, the text maybe left out.
    for (auto listing : {parse_index(text, IndexFields::kWithoutContent),
                         parse_index_in_place(padded, IndexFields::kWithoutContent),
                         parse_index_file(padded, IndexFields::kWithoutContent)}) {
      if (!quick) {
        EXPECT_EQ(listing, quick) << shown;
        continue;
      }
      ASSERT_TRUE(listing) << shown;
      auto expected = *quick;
      for (auto* list : {&expected, &*listing}) {
        for (FileInfo& info : *list) info.content.clear();
      }
      EXPECT_EQ(*listing, expected) << shown;
    }
  }
}

// Text that is not UTF-8 fails as a file read fails, before any reader
// words an error of its own (a NUL's too).
TEST(IndexFormat, AnIndexFileIsCheckedForUtf8) {
  const std::string entry =
      R"([{"id": "i", "name": "n", "file_type": "md", "size": 3, "upload_date": "d", )"
      R"("content": "c", "is_context_enabled": true, "summary": "s"}])";
  for (auto fields : {IndexFields::kAll, IndexFields::kWithoutContent}) {
    // Each text holds bytes that are not valid UTF-8, in an array, as a cut-off text, after a NUL
    // or inside content. All must fail with kNotUtf8Text.
    for (std::string text : {"[\"\xFF\"]"s, "\xEF\xBB"s, entry + "\xC3", "[]\0\xFF"s,
                             std::string(entry).replace(entry.find("\"c\""), 3, "\"\xC3(\"")}) {
      text.reserve(text.size() + kIndexParsePadding);
      EXPECT_EQ(parse_index_file(text, fields), fail(std::string(kNotUtf8Text))) << text;
    }
    std::string valid = entry;
    valid.reserve(valid.size() + kIndexParsePadding);
    auto read = parse_index_file(valid, fields);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at(0).summary, "s");
    // Text that is valid UTF-8 but holds a NUL gets the detailed reader's own error.
    EXPECT_EQ(parse_index_file(std::string("[]\0", 3), fields),
              parse_index_detailed(std::string_view("[]\0", 3)));
  }
}

TEST(IndexFormat, QuickAndDetailedWritersAgree) {
  std::string every_byte;
  // Every byte from 1 to 0x7F, then a NUL and multi-byte sequences, so that every escape the
  // writers choose is compared.
  for (int c = 1; c < 0x80; ++c) every_byte += static_cast<char>(c);
  every_byte += std::string("\0 \xC3\xA9 \xF0\x9F\x98\x80 /", 11);
  FileInfo odd = sample("odd", every_byte);
  odd.name = odd.content = odd.summary = every_byte;
  // The largest size must be written and read back without loss.
  odd.size = UINT64_MAX;
  odd.is_context_enabled = false;
  FileInfo empty = sample("");
  empty.name = empty.file_type = empty.upload_date = empty.content = empty.summary = "";
  empty.size = 0;
  // An empty list, a list of the odd entry alone, and a list mixing it with ordinary and all-empty
  // entries.
  const std::vector<FileInfo> lists[] = {{}, {odd}, {sample("one"), odd, empty}};
  for (const auto& list : lists) {
    auto written = serialize_index(list);
    ASSERT_TRUE(written);
    // The writers must match, and the output must parse back to the same list.
    EXPECT_EQ(written, serialize_index_detailed(list));
    EXPECT_EQ(parse_index(*written), list);
  }
  // Text that is not UTF-8 cannot be written; the error names the byte.
  FileInfo broken = sample("broken");
  broken.content = "ok \xFF";
  auto refused = serialize_index({sample("one"), broken});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused, serialize_index_detailed({sample("one"), broken}));
  EXPECT_THAT(refused.error(), testing::HasSubstr("0xFF"));
}

TEST(IndexFormat, EntriesAsWrittenAreFoundOnlyInTheWritersLayout) {
  std::string controls;
  for (int c = 1; c < 0x20; ++c) controls += static_cast<char>(c);
  FileInfo odd = sample("odd", "conv");
  // Every control byte below 0x20, then a quote, a backslash, a slash and non-ASCII bytes, all in
  // the writer's own escapes.
  odd.content = controls + "\"\\/ \xC3\xA9";
  odd.is_context_enabled = false;
  const std::vector<FileInfo> entries = {sample("one"), odd, sample("three")};
  const std::string written = *serialize_index(entries);
  auto texts = entry_texts_as_written(written);
  ASSERT_TRUE(texts);
  ASSERT_EQ(texts->size(), 3u);
  // Reusing every unchanged entry text reproduces the file exactly.
  EXPECT_EQ(*serialize_index_reusing(entries, *texts), written);
  // An entry's text is its indented object alone. The first one follows "[\n" and is followed by
  // ",\n".
  EXPECT_EQ("[\n" + std::string((*texts)[0]) + ",\n", written.substr(0, (*texts)[0].size() + 4));
  // An empty index has an empty list of texts, which is not the same as no result.
  EXPECT_EQ(entry_texts_as_written("[]"), std::vector<std::string_view>{});

  // The same entries in other forms of the same JSON: none of them is taken.
  const std::pair<std::string_view, std::string_view> other_forms[] = {
      {"\\u001f", "\\u001F"},  // upper-case hex
      {"\\b", "\\u0008"},      // a long form where a short one exists
      {"/", "\\/"},            // an escape the writer does not use
      {"\xC3\xA9", "\\u00e9"},
      {"\"size\": 12", "\"size\": 012"},
      {"\"size\": 12", "\"size\":12"},
      {"\n  },", "\n  } ,"},
      {"\n]", "]"},
      {"\"summary\": \"s\",\n", ""},  // a key left out
      {"\"id\": \"one\"", "\"id\": \"one\", \"extra\": 1"},
  };
  for (auto [from, to] : other_forms) {
    std::string text = written;
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    EXPECT_FALSE(entry_texts_as_written(text)) << to;
  }
  // An added line feed or a dropped final bracket is also outside the layout.
  EXPECT_FALSE(entry_texts_as_written(written + "\n"));
  EXPECT_FALSE(entry_texts_as_written(written.substr(0, written.size() - 1)));
}

TEST(IndexFormat, AnUpdateWritesWhatAFreshWriteWould) {
  std::vector<FileInfo> entries;
  for (int i = 0; i < 6; ++i) entries.push_back(sample("id-" + std::to_string(i)));
  const std::string written = *serialize_index(entries);
  const std::string as_text = written;  // the views below point into this
  // Trace: change(1), remove(0), append, then remove_if of id-3. That leaves 6-1+1-1 = 5 entries,
  // with the changed one first and the renamed new one last.
  IndexUpdate update(entries, *entry_texts_as_written(as_text));
  update.change(1).summary = "changed";
  update.remove(0);
  update.append(sample("new", "conv"));
  EXPECT_EQ(update.remove_if([](const FileInfo& info) { return info.id == "id-3"; }), 1u);
  update.change(update.entries().size() - 1).name = "renamed";
  ASSERT_EQ(update.entries().size(), 5u);
  EXPECT_EQ(update.entries()[0].summary, "changed");
  // Reused and rewritten texts together must give what a fresh write of the entries gives.
  EXPECT_EQ(update.serialize(), serialize_index(update.entries()));
  // Texts that do not match the entries are not used at all.
  IndexUpdate unmatched(entries, {std::string_view("  {}")});
  EXPECT_EQ(unmatched.serialize(), written);
}

// An update of a listing reads an entry's text only when it is changed or
// asked for, and writes what an update of the whole entries writes.
TEST(IndexFormat, AnUpdateOfAListingReadsTextsWhenAskedFor) {
  std::vector<FileInfo> entries;
  for (int i = 0; i < 4; ++i) entries.push_back(sample("id-" + std::to_string(i)));
  // Content with every short escape, a control byte and a four-byte sequence, so the token must be
  // decoded fully.
  entries[2].content = "\"\\/\b\f\n\r\t\x01 \xF0\x9F\x98\x80";
  std::string written = *serialize_index(entries);
  written.reserve(written.size() + kIndexParsePadding);
  auto listing = parse_index_listing(written);
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->content_tokens.size(), 4u);
  // The token holds the quoted JSON string, and read_content_token decodes it back to the content.
  EXPECT_EQ(read_content_token(listing->content_tokens[2]), entries[2].content);

  IndexUpdate whole(entries, *entry_texts_as_written(written));
  // lazy starts from the listing's entries, whose content is empty, and reads a token only when
  // needed.
  IndexUpdate lazy(listing->entries, *entry_texts_as_written(written), listing->content_tokens);
  EXPECT_EQ(lazy.entries()[2].content, "");
  for (IndexUpdate* update : {&whole, &lazy}) {
    update->change(2).is_context_enabled = false;
    update->remove(0);
    update->append(sample("new"));
  }
  // After remove(0), index 1 is the changed former id-2, whose content was read when change() was
  // called.
  EXPECT_EQ(lazy.entries()[1], whole.entries()[1]);  // the changed entry, text and all
  EXPECT_EQ(lazy.serialize(), whole.serialize());
  // entries_with_content reads every remaining token, so the lazy update matches the whole
  // entries.
  EXPECT_EQ(lazy.entries_with_content(), whole.entries());

  // Not laid out as written: every entry is written from its fields.
  IndexUpdate anew(listing->entries, {}, listing->content_tokens);
  EXPECT_EQ(anew.entries(), entries);
  // A copy without spare capacity is not padded, so the listing reader declines it.
  EXPECT_FALSE(parse_index_listing(std::string(written.data(), written.size())));  // not padded
}

TEST(IndexFormat, QuotedPaths) {
  EXPECT_EQ(debug_quoted("/a/b c"), "\"/a/b c\"");
  // The text is put in quotes, and a quote, a backslash and a newline are escaped.
  EXPECT_EQ(debug_quoted("x\"y\\z\n"), "\"x\\\"y\\\\z\\n\"");
}

}  // namespace
}  // namespace quenvar::file_storage
