/*
 * Exercises both ways into the store, upload of bytes and copy from a path, along with re-reading
 * a stored copy, using a fixture whose uploads folder each test can inspect. Bytes uploads keep
 * the full text, but they fail on bad UTF-8 or a broken PDF and give several types no text. A path
 * upload cuts text at 10000 bytes, reports read failures only in its summary and sets an
 * unreadable index aside. Re-reading returns the copy on disk, not the record.
 */
#include "file_storage/extraction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "base/quoted.h"
#include "file_storage/file_type.h"
#include "file_storage/pdf_text.h"
#include "file_storage/testing/minimal_pdf.h"
#include "file_storage/testing/store_fixture.h"

namespace quenvar::file_storage {
namespace {

namespace fs = std::filesystem;
using test_support::bytes_of;
using test_support::file_text;
using test_support::write_file_text;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Indented and blank lines over two pages.
const std::string kPdf = test_support::make_pdf({
    {"Quarterly report", "", "    indented line  ", "", "", "  (parenthesised) text"},
    {"", "second page"},
});
// Lines are trimmed, blank ones are dropped, and the two pages are joined by one newline with no
// blank line between them.
const std::string kPdfText = "Quarterly report\nindented line\n(parenthesised) text\nsecond page";

class ExtractionTest : public test_support::StoreTest {
 protected:
  // Writes the content to a source file through the fixture, then copies it in with the type that
  // file_type_of gives for its name.
  Result<FileInfo> from_path(const std::string& name, const std::string& content) {
    return store_file_from_path_robust(store(), source_file(name, content), name,
                                       file_type_of(name));
  }
};

TEST_F(ExtractionTest, PdfTextIsTrimmedWithoutEmptyLines) {
  auto text = pdf_text_from_bytes(kPdf);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, kPdfText);
  // A PDF header with nothing after it cannot be parsed. A PDF of one empty page gives empty text,
  // not an error.
  auto broken = pdf_text_from_bytes("%PDF-1.4 nothing else");
  ASSERT_FALSE(broken);
  EXPECT_THAT(broken.error(), StartsWith("Failed to extract text from PDF: "));
  EXPECT_EQ(*pdf_text_from_bytes(test_support::make_pdf({{}})), "");
}

TEST_F(ExtractionTest, UploadOfBytesStoresTheCopyAndTheRecord) {
  const std::string text = "  first line\nsecond line  ";
  ::testing::internal::CaptureStdout();
  auto record = upload_file(store(), bytes_of(text), "Notes.MD");
  std::string log = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(record) << record.error();
  // The id must be a version-4 UUID, and the date an ISO 8601 UTC time with zero, three, six or
  // nine fractional digits.
  EXPECT_THAT(record->id, ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                  "[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
  EXPECT_TRUE(std::regex_match(
      record->upload_date,
      std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")));
  // The extension is lowercased, so "Notes.MD" gives type "md".
  EXPECT_EQ(record->file_type, "md");
  EXPECT_EQ(record->size, text.size());
  EXPECT_EQ(record->content, text);  // whole and untrimmed
  EXPECT_TRUE(record->is_context_enabled);
  EXPECT_FALSE(record->conversation_id);
  // The summary is the name, then type and byte count, an em dash, then the text with its edge
  // spaces dropped and its line break collapsed: 26 bytes give "first line second line".
  const std::string summary = "Notes.MD [md | 26 bytes] \u2014 first line second line";
  EXPECT_EQ(record->summary, summary);
  EXPECT_EQ(file_text(store().stored_copy(record->id).value()), text);
  EXPECT_EQ(log, "[uploads] New file uploaded: name='Notes.MD' type='md' size=26 id=" + record->id +
                     " summary='" + summary + "'\n");
  EXPECT_EQ(*store().list_files(), std::vector{*record});
}

TEST_F(ExtractionTest, FileTypesOnBothUploadPaths) {
  struct Case {
    std::string name, content, type, bytes_content, path_summary;
  };
  // On the bytes path only the PDF gets text here. ".env" gives "unknown" while "notes." gives an
  // empty type, and "archive.tar.gz" counts only its last extension, "gz".
  const Case cases[] = {
      {"REPORT.PDF", kPdf, "pdf", kPdfText,
       "PDF document: REPORT.PDF [" + std::to_string(kPdf.size()) +
           " bytes] - Text extracted: " + std::to_string(kPdfText.size()) + " chars"},
      {".env", "KEY=1", "unknown", "",
       "Unknown file type: .env [5 bytes] - Binary content not extractable"},
      {"notes.", "plain", "", "",
       "Unknown file type: notes. [5 bytes] - Binary content not extractable"},
      {"archive.tar.gz", "\x1f\x8b", "gz", "",
       "Archive file: archive.tar.gz [2 bytes] - Binary content not extractable"},
      {"letter.docx", "PK\x03\x04", "docx", "",
       "Unknown file type: letter.docx [4 bytes] - Binary content not extractable"},
      {"main.h", "int f();", "h", "", "Code file: main.h [8 bytes] - Content extracted: 8 chars"},
      {"conf.yml", "a: 1", "yml", "",
       "Text document: conf.yml [4 bytes] - Content extracted: 4 chars"},
      {"pic.png", "\x89PNG", "png", "",
       "Image file: pic.png [4 bytes] - Binary content not extractable"},
  };
  for (const Case& c : cases) {
    auto as_bytes = upload_file(store(), bytes_of(c.content), c.name);
    ASSERT_TRUE(as_bytes) << c.name << ": " << as_bytes.error();
    EXPECT_EQ(as_bytes->file_type, c.type) << c.name;
    EXPECT_EQ(as_bytes->content, c.bytes_content) << c.name;
    auto as_path = from_path(c.name, c.content);
    ASSERT_TRUE(as_path) << c.name << ": " << as_path.error();
    EXPECT_EQ(as_path->file_type, c.type) << c.name;
    EXPECT_EQ(as_path->summary, c.path_summary) << c.name;
    // Both paths record the size as the byte count of the content given.
    EXPECT_EQ(as_path->size, c.content.size()) << c.name;
  }
}

TEST_F(ExtractionTest, UploadFromAPathCutsTextAt10000Bytes) {
  auto exact = from_path("exact.txt", std::string(10000, 'a'));
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->content, std::string(10000, 'a'));
  EXPECT_EQ(exact->summary,
            "Text document: exact.txt [10000 bytes] - Content extracted: 10000 chars");

  auto over = from_path("over.txt", std::string(10001, 'a'));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->content, std::string(10000, 'a') + "... [Truncated - 10001 characters total]");

  auto long_text = from_path("long.py", std::string(12345, 'b'));
  ASSERT_TRUE(long_text);
  // 10000 kept bytes plus the 40-byte note "... [Truncated - 12345 characters total]" make 10040.
  // The summary counts that stored text, not the 12345 bytes of the source.
  EXPECT_EQ(long_text->content.size(), 10040u);
  EXPECT_EQ(long_text->summary,
            "Code file: long.py [12345 bytes] - Content extracted: 10040 chars");

  // A two-byte character across byte 10000 is left out whole.
  auto accented = from_path("accent.md", std::string(9999, 'c') + "\xC3\xA9" + "tail");
  ASSERT_TRUE(accented);
  // The 9999 single-byte characters are kept, and the note counts the whole source: 9999 + 2 + 4 =
  // 10005 bytes.
  EXPECT_EQ(accented->content, std::string(9999, 'c') + "... [Truncated - 10005 characters total]");
}

TEST_F(ExtractionTest, YmlAsBytesHasNoContentButIsReadAgain) {
  auto record = upload_file(store(), bytes_of("key: value\n"), "config.yml");
  ASSERT_TRUE(record);
  // The record content is empty on this path, while extract_file_content reads the whole stored
  // file.
  EXPECT_EQ(record->content, "");
  EXPECT_EQ(*extract_file_content(store(), record->id), "key: value\n");
}

TEST_F(ExtractionTest, InvalidUtf8OnEachPath) {
  // The string ends in a byte that does not form valid UTF-8, so a strict read of it fails.
  const std::string latin1 = "caf\xE9";
  auto as_bytes = upload_file(store(), bytes_of(latin1), "a.txt");
  ASSERT_FALSE(as_bytes);
  EXPECT_EQ(as_bytes.error(), "the file is not valid UTF-8 text");

  // The path upload still succeeds: its content stays empty and the failure goes into the summary.
  // Re-reading the copy reports the same failure with a prefix that names the file's category.
  auto as_path = from_path("b.txt", latin1);
  ASSERT_TRUE(as_path);
  EXPECT_EQ(as_path->content, "");
  EXPECT_EQ(as_path->summary,
            "Text document: b.txt [4 bytes] - Content extraction failed: the file is not valid "
            "UTF-8 text");
  EXPECT_EQ(extract_file_content(store(), as_path->id).error(),
            "Failed to read text file: the file is not valid UTF-8 text");

  auto code = from_path("c.js", latin1);
  EXPECT_EQ(extract_file_content(store(), code->id).error(),
            "Failed to read code file: the file is not valid UTF-8 text");

  // A broken PDF is stored from a path with the error in its summary, but a bytes upload of the
  // same content fails.
  auto pdf = from_path("broken.pdf", "not a pdf");
  ASSERT_TRUE(pdf);
  EXPECT_THAT(pdf->summary, StartsWith("PDF document: broken.pdf [9 bytes] - Content extraction "
                                       "failed: Failed to extract text from PDF: "));
  EXPECT_FALSE(upload_file(store(), bytes_of("not a pdf"), "broken.pdf"));
}

TEST_F(ExtractionTest, ReadingAgainIsWholeAndFromDisk) {
  // The content from the path was cut to 10000 bytes, but re-reading returns the edited copy
  // whole, trailing spaces included.
  auto record = from_path("big.txt", std::string(10001, 'x') + "  ");
  ASSERT_TRUE(record);
  write_file_text(store().stored_copy(record->id).value(), "changed on disk  ");
  EXPECT_EQ(*extract_file_content(store(), record->id), "changed on disk  ");
  // An id absent from the index and an entry whose copy is gone fail with different messages.
  EXPECT_EQ(extract_file_content(store(), "missing").error(), "File not found: missing");
  fs::remove(store().stored_copy(record->id).value());
  EXPECT_EQ(extract_file_content(store(), record->id).error(),
            "File not found on filesystem: " +
                debug_quoted(store().stored_copy(record->id).value().string()));

  auto png = upload_file(store(), bytes_of("\x89PNG"), "p.png");
  EXPECT_EQ(*extract_file_content(store(), png->id), "");
  auto pdf = upload_file(store(), bytes_of(kPdf), "doc.pdf");
  EXPECT_EQ(*extract_file_content(store(), pdf->id), kPdfText);
}

TEST_F(ExtractionTest, UploadFromAPathKeepsAnUnreadableIndexAside) {
  // Invalid index text: the path upload moves it aside and starts a new index instead of failing.
  write_file_text(index_file(), "{ not an index");
  ::testing::internal::CaptureStderr();
  auto record = from_path("a.txt", "hello");
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(*store().list_files(), std::vector{*record});

  // Exactly one file under the "index.json.unreadable-" prefix must hold the old bytes, and the
  // stderr log must name its path.
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(uploads())) {
    if (entry.path().filename().string().starts_with("index.json.unreadable-")) {
      kept.push_back(entry.path());
    }
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(file_text(kept[0]), "{ not an index");
  EXPECT_THAT(log, StartsWith("[FileStorage] Index could not be read ("));
  EXPECT_THAT(log, HasSubstr(debug_quoted(kept[0].string())));
}

}  // namespace
}  // namespace quenvar::file_storage
