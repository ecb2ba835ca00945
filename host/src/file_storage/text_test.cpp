/*
 * Tests the store's text helpers. It covers UTF-8 cutting, Unicode white space, and the
 * table-driven word scans, checked against a character-by-character reference over thousands of
 * generated texts. It also covers summary formatting, file types taken from names, RFC 3339 times,
 * new file ids and PDF line tidying.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "file_storage/clock_ids.h"
#include "file_storage/file_type.h"
#include "file_storage/pdf_text.h"
#include "file_storage/summary.h"
#include "file_storage/text_utf8.h"

namespace quenvar::file_storage {
namespace {

TEST(Utf8, CutsFallOnCharacterBoundaries) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const std::string text = "ab" + euro + "c";
  // Byte 2 is the lead byte of the three-byte character and already a boundary; bytes 3 and 4 are
  // its continuation bytes, so cuts there step back to 2, and byte 5 is the 'c' after it.
  EXPECT_EQ(char_boundary_before(text, 2), 2u);
  EXPECT_EQ(char_boundary_before(text, 3), 2u);  // inside the euro sign
  EXPECT_EQ(char_boundary_before(text, 4), 2u);
  EXPECT_EQ(char_boundary_before(text, 5), 5u);
  // A limit at or past the end returns the whole length.
  EXPECT_EQ(char_boundary_before(text, 100), text.size());
  // Three steps back from 4 still land on a continuation byte, so the limit itself comes back
  // unchanged.
  EXPECT_EQ(char_boundary_before("\x80\x80\x80\x80\x80", 4), 4u);  // malformed: no step back
}

TEST(Utf8, UnicodeSpaceSeparatesWords) {
  // No-break space and ideographic space separate words; U+200B does not.
  auto words = split_on_space(
      "\xC2\xA0 one\xE3\x80\x80two\tthree\xE2\x80\x8B"
      "four \n");
  // The leading non-ASCII space and the trailing space and newline produce no empty words.
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "one");
  EXPECT_EQ(words[1], "two");
  EXPECT_EQ(words[2],
            "three\xE2\x80\x8B"
            "four");
  // The non-ASCII spaces at both ends go along with the ASCII ones, while the space between x and
  // y stays.
  EXPECT_EQ(trim_space("\xE2\x80\x83 x y\r\n\xC2\xA0"), "x y");
}

// The words as a plain character-by-character decoding has them: the
// reference for the table-driven scan.
std::vector<std::string_view> words_decoding_each_character(std::string_view text) {
  std::vector<std::string_view> words;
  // start is npos between words and the offset of the word's first byte inside one.
  std::size_t pos = 0, start = std::string_view::npos;
  while (pos < text.size()) {
    char32_t code_point = 0;
    std::size_t length = decode_utf8(text, pos, code_point);
    // A byte that does not decode (length 0) counts as a non-space, so it starts or joins a word.
    bool space = length != 0 && is_unicode_space(code_point);
    if (space && start != std::string_view::npos) {
      words.push_back(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = pos;
    }
    // A malformed byte advances by one, matching how the scans treat it as a single unit.
    pos += length == 0 ? 1 : length;
  }
  // A word that runs to the end of the text is closed here.
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

TEST(Utf8, QuickScansAgreeWithDecodingEachCharacter) {
  // Spaces and look-alikes with the same lead bytes, and malformed bytes
  // (cut short, lone continuation, surrogate, overlong, above U+10FFFF).
  const std::string_view pieces[] = {"a",
                                     "xyz",
                                     " ",
                                     "\t",
                                     "\n",
                                     "\r",
                                     "\v",
                                     "\f",
                                     std::string_view("\0", 1),
                                     "\xC2\x85",
                                     "\xC2\xA0",
                                     "\xC2\xA9",
                                     "\xE1\x9A\x80",
                                     "\xE1\x9A\x81",
                                     "\xE2\x80\x80",
                                     "\xE2\x80\x8A",
                                     "\xE2\x80\x8B",
                                     "\xE2\x80\xA8",
                                     "\xE2\x80\xAF",
                                     "\xE2\x81\x9F",
                                     "\xE2\x82\xAC",
                                     "\xE3\x80\x80",
                                     "\xE3\x80\x81",
                                     "\xF0\x9F\x98\x80",
                                     "\xC2",
                                     "\xE2\x80",
                                     "\x80",
                                     "\xFF",
                                     "\xED\xA0\x80",
                                     "\xC0\xAF",
                                     "\xF4\x90\x80\x80"};
  // A fixed seed makes every run build the same 3000 texts, so a failure can be repeated.
  unsigned seed = 1;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Text length cycles from 1 to 40 pieces: round 0 uses one piece, round 39 uses forty, and
    // round 40 starts again at one.
    for (int n = 0; n < 1 + round % 40; ++n) {
      // Bits 16 and up are used because the low bits of this kind of generator repeat with short
      // periods.
      seed = seed * 1103515245U + 12345U;
      // Every other text is plain ASCII (the first nine pieces), which the
      // scans take eight bytes at a time.
      text += pieces[(seed >> 16U) % (round % 2 == 0 ? std::size(pieces) : 9)];
    }
    const auto words = split_on_space(text);
    // The reference decodes every character, so any shortcut in the chunked scan that misreads a
    // look-alike or malformed byte shows up here.
    EXPECT_EQ(words, words_decoding_each_character(text)) << testing::PrintToString(text);
    // The "> " prefix checks that append_words keeps what is already in the string and adds
    // exactly the single-space join.
    std::string joined = "> ";
    append_words(joined, text);
    EXPECT_EQ(joined, "> " + join_with_spaces(words, 0, words.size()))
        << testing::PrintToString(text);
    // every cycles through 1, 2 and 3, so marks are checked for every word, every second word and
    // every third word.
    const std::size_t every = 1 + round % 3;
    const WordMarks marks = mark_words(text, every);
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < words.size(); i += every) {
      // The expected start is the byte offset of each kept word, taken from where its view points
      // into text.
      starts.push_back(static_cast<std::size_t>(words[i].data() - text.data()));
    }
    EXPECT_EQ(marks.count, words.size()) << testing::PrintToString(text);
    EXPECT_EQ(marks.starts, starts) << testing::PrintToString(text);
    // The many-bytes-at-a-time check must agree with the plain one, malformed pieces included.
    EXPECT_EQ(is_valid_utf8_text(text), is_valid_utf8(text)) << testing::PrintToString(text);
  }
}

TEST(Summary, Examples) {
  struct Case {
    std::string name, type;
    std::uint64_t size;
    std::string text, expected;
  };
  // CR LF and runs of white space collapse to one space and the ends are trimmed. Empty or blank
  // text leaves nothing after the separator. The size shown is the one passed in, not the text
  // length: notes.txt has 16 bytes of text but shows 12.
  const Case cases[] = {
      {"notes.txt", "txt", 12, "  Hello\r\nWorld  ",
       "notes.txt [txt | 12 bytes] \u2014 Hello World"},
      {"empty.md", "md", 0, "", "empty.md [md | 0 bytes] \u2014 "},
      {"blank.md", "md", 3, " \n\t", "blank.md [md | 3 bytes] \u2014 "},
      {"a.log", "log", 9, "a\r\rb\n\n c", "a.log [log | 9 bytes] \u2014 a b c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summarize(c.name, c.type, c.size, c.text), c.expected) << c.name;
  }
}

TEST(Summary, PreviewStopsAt400BytesWithoutSplittingACharacter) {
  std::string text(399, 'x');
  // Byte 399 starts a two-byte character, so a cut at 400 would split it and the preview stops at
  // 399.
  text += "\xC3\xA9 tail";  // the two-byte é straddles byte 400
  std::string summary = summarize("f.txt", "txt", 1, text);
  EXPECT_EQ(summary, "f.txt [txt | 1 bytes] \u2014 " + std::string(399, 'x'));

  std::string words;
  // Each "ab " is 3 bytes, so 133 of them fill 399 bytes and the 400th byte is the next "a".
  for (int i = 0; i < 200; ++i) words += "ab ";  // 600 bytes
  summary = summarize("g.txt", "txt", 600, words);
  // 400 bytes: 133 words and a lone "a".
  std::string preview = summary.substr(summary.find("\u2014 ") + 4);
  EXPECT_EQ(preview.size(), 400u);
  EXPECT_EQ(preview.substr(preview.size() - 4), "ab a");
}

TEST(FileType, FromTheName) {
  // The type is the text after the last dot, lower-cased, non-ASCII capitals included. A name with
  // no dot, only a leading dot, an empty name, "..", a dot only in a folder part, or bytes that
  // are not UTF-8 after the dot gives "unknown". A trailing dot gives "". "..env" gives "env"
  // because only its first dot counts as leading.
  const std::pair<std::string, std::string> cases[] = {
      {"REPORT.PDF", "pdf"},
      {".env", "unknown"},
      {"notes.", ""},
      {"archive.tar.gz", "gz"},
      {"letter.docx", "docx"},
      {"README", "unknown"},
      {"..env", "env"},
      {"", "unknown"},
      {"dir.d/file", "unknown"},
      {"Caf\xC3\x89.TXT", "txt"},
      {"x.\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
      {"bad.\xFF", "unknown"},
      {"..", "unknown"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(file_type_of(name), type) << name;
}

TEST(FileType, TheThreeListsDiffer) {
  // The three tables disagree. yml is reread as UTF-8 but extracts nothing on a byte upload. h is
  // labelled a code file from a path yet is neither reread nor read from bytes.
  EXPECT_EQ(bytes_upload_source("yml"), TextSource::kNone);
  EXPECT_EQ(reread_kind("yml").source, TextSource::kUtf8);
  EXPECT_EQ(reread_kind("yml").read_error_prefix, "Failed to read text file: ");
  EXPECT_EQ(reread_kind("jsx").read_error_prefix, "Failed to read code file: ");
  EXPECT_EQ(path_upload_kind("h").label, "Code file: ");
  EXPECT_EQ(reread_kind("h").source, TextSource::kNone);
  EXPECT_EQ(bytes_upload_source("h"), TextSource::kNone);
  EXPECT_EQ(path_upload_kind("gz").label, "Archive file: ");
  EXPECT_EQ(path_upload_kind("unknown").label, "Unknown file type: ");
  EXPECT_EQ(path_upload_kind("").label, "Unknown file type: ");
  EXPECT_EQ(path_upload_kind("pdf").label, "PDF document: ");
  EXPECT_EQ(bytes_upload_source("pdf"), TextSource::kPdf);
}

TEST(Rfc3339, FractionDigits) {
  using namespace std::chrono;
  // The year literal needs C++20 chrono; the base time has no fraction of its own.
  const sys_time<nanoseconds> base = sys_days{2024y / 5 / 1} + 9h + 30min;
  // The fraction is left out when zero; otherwise it uses the fewest of 3, 6 or 9 digits that hold
  // it exactly. So 120 ms keeps ".120", while 123.4 ms needs six digits.
  const std::pair<long long, std::string> cases[] = {
      {0, "2024-05-01T09:30:00+00:00"},
      {123000000, "2024-05-01T09:30:00.123+00:00"},
      {120000000, "2024-05-01T09:30:00.120+00:00"},
      {123400000, "2024-05-01T09:30:00.123400+00:00"},
      {123456789, "2024-05-01T09:30:00.123456789+00:00"},
      {1, "2024-05-01T09:30:00.000000001+00:00"},
  };
  for (const auto& [nanos, text] : cases) EXPECT_EQ(rfc3339_utc(base + nanoseconds(nanos)), text);
}

TEST(Ids, AreLowerCaseVersion4Uuids) {
  std::string id = new_file_id();
  ASSERT_EQ(id.size(), 36u);
  // Position 14 is the version digit, position 19 the variant (one of 8, 9, a, b); the rest is
  // lower-case hex and hyphens, and two calls differ.
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
  EXPECT_NE(new_file_id(), id);
}

TEST(PdfLines, TrimmedAndEmptyLinesDropped) {
  // Each line is trimmed, lines that are blank after trimming (form feed included) are dropped,
  // and the rest are joined by '\n' with no newline at the end.
  EXPECT_EQ(tidy_lines("  Title  \r\n\n\t indented\n \f\nlast"), "Title\nindented\nlast");
  EXPECT_EQ(tidy_lines(""), "");
  EXPECT_EQ(tidy_lines("\n \n\f"), "");
}

}  // namespace
}  // namespace quenvar::file_storage
