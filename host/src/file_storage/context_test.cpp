/*
 * Checks the two context forms against a real store: the word windows of long texts, traced count
 * by count, and how enabled, hidden, unreadable and missing uploads show in each list. The plain
 * form repeats the text saved in each index record, while the optimized form reads each stored
 * copy again. Tests that change or remove a copy on disk tell the two apart.
 */
#include "file_storage/context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/quoted.h"
#include "file_storage/extraction.h"
#include "file_storage/testing/minimal_pdf.h"
#include "file_storage/testing/store_fixture.h"

namespace quenvar::file_storage {
namespace {

namespace fs = std::filesystem;
using test_support::bytes_of;

// "w1 w2 ... wN", the separator between words given.
std::string words(std::size_t from, std::size_t to, const std::string& separator = " ") {
  std::string text;
  for (std::size_t i = from; i <= to; ++i) {
    // There is no separator before the first word, so words(1, 3) with the default separator is
    // "w1 w2 w3".
    if (i != from) text += separator;
    text += "w" + std::to_string(i);
  }
  return text;
}

TEST(WordWindows, SplitCounts) {
  struct Case {
    std::size_t count;
    std::vector<std::pair<std::size_t, std::size_t>> windows;  // first and last word
  };
  // Windows start every 1300 words and hold up to 1500. For 2601 words the count is (2601 + 1299)
  // / 1300 = 3, so word 2601 alone makes a third part that begins at index 2600.
  const Case cases[] = {
      {1501, {{1, 1500}, {1301, 1501}}},
      {2600, {{1, 1500}, {1301, 2600}}},
      {2601, {{1, 1500}, {1301, 2601}, {2601, 2601}}},
      {3900, {{1, 1500}, {1301, 2800}, {2601, 3900}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> out;
    // Runs of mixed white space still separate single words.
    append_document_entries(out, "doc.txt", " \n" + words(1, c.count, " \t\n ") + "\n");
    ASSERT_EQ(out.size(), c.windows.size()) << c.count;
    for (std::size_t k = 0; k < out.size(); ++k) {
      auto [first, last] = c.windows[k];
      // The expected parts use single spaces and have no leading or trailing space. So the " \n"
      // prefix, the trailing newline and the mixed separators must all collapse or drop out inside
      // each window.
      EXPECT_EQ(out[k], "Document: doc.txt (Part " + std::to_string(k + 1) + "/" +
                            std::to_string(c.windows.size()) + ")\nContent:\n" + words(first, last))
          << c.count << " part " << k + 1;
    }
  }
}

TEST(WordWindows, ShortTextsStayWhole) {
  std::vector<std::string> out;
  append_document_entries(out, "empty", "");
  EXPECT_TRUE(out.empty());

  const std::string exact(2000, 'x');  // one long word, 2000 bytes
  append_document_entries(out, "a", exact);
  // This text has only 300 words, under the 1500-word window, so it stays whole with its newlines
  // and indents untouched, unlike the split parts.
  const std::string spaced = words(1, 300, "\n    ");  // over 2000 bytes, 300 words
  ASSERT_GT(spaced.size(), 2000u);
  append_document_entries(out, "b", spaced);
  const std::string many = words(1, 1500, " ");  // over 2000 bytes, exactly 1500 words
  append_document_entries(out, "c", many);
  EXPECT_EQ(out, (std::vector<std::string>{"Document: a\nContent:\n" + exact,
                                           "Document: b\nContent:\n" + spaced,
                                           "Document: c\nContent:\n" + many}));
}

TEST(WordWindows, TextOf2001BytesWithManyWordsIsSplit) {
  // 1501 words is one more than a window holds, so the text gives two parts: words 1 to 1500 and
  // words 1301 to 1501.
  std::string text = words(1, 1501);
  std::vector<std::string> out;
  append_document_entries(out, "d", text);
  EXPECT_EQ(out.size(), 2u);
}

class ContextTest : public test_support::StoreTest {
 protected:
  // Uploads through the bytes path. New records start context-enabled, which is why a single
  // toggle hides a file.
  FileInfo upload(const std::string& name, const std::string& content) {
    auto record = upload_file(store(), bytes_of(content), name);
    EXPECT_TRUE(record) << record.error();
    return *record;
  }
};

TEST_F(ContextTest, NoEnabledFilesGiveEmptyLists) {
  EXPECT_TRUE(get_context_content(store())->empty());
  EXPECT_TRUE(get_optimized_context(store())->empty());
  FileInfo off = upload("off.txt", "hidden");
  ASSERT_TRUE(store().toggle_context(off.id));
  EXPECT_TRUE(get_context_content(store())->empty());
  EXPECT_TRUE(get_optimized_context(store())->empty());
}

TEST_F(ContextTest, BothFormsInIndexOrder) {
  upload("z-first.txt", "first text");
  // A PNG gets no text on either form. Its record content is empty for the plain form, and its
  // empty re-read text makes append_document_entries add nothing in the optimized one.
  upload("image.png", "\x89PNG");
  FileInfo hidden = upload("hidden.md", "not sent");
  ASSERT_TRUE(store().toggle_context(hidden.id));
  upload("conf.yml", "a: 1");  // no stored content, but text when read again
  upload("a-pdf.pdf", test_support::make_pdf({{"  pdf line", ""}}));
  FileInfo gone = upload("gone.txt", "was here");
  // The record still holds "was here", so only the optimized form notices that the copy is gone.
  fs::remove(store().stored_copy(gone.id).value());

  EXPECT_EQ(*get_context_content(store()),
            (std::vector<std::string>{"File: z-first.txt\nContent:\nfirst text",
                                      "File: image.png\nContent:\n", "File: conf.yml\nContent:\n",
                                      "File: a-pdf.pdf\nContent:\npdf line",
                                      "File: gone.txt\nContent:\nwas here"}));
  ::testing::internal::CaptureStdout();
  // The failed read of gone.txt is logged to standard output, so output is captured around this
  // call.
  auto optimized = get_optimized_context(store());
  std::string log = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(optimized);
  const std::string missing = "File not found on filesystem: " +
                              debug_quoted(store().stored_copy(gone.id).value().string());
  EXPECT_EQ(*optimized,
            (std::vector<std::string>{
                "Document: z-first.txt\nContent:\nfirst text", "Document: conf.yml\nContent:\na: 1",
                "Document: a-pdf.pdf\nContent:\npdf line",
                "Document: gone.txt [Content extraction failed: " + missing + "]"}));
  EXPECT_EQ(log, "[FileStorage] Failed to extract content for gone.txt: " + missing + "\n");
}

TEST_F(ContextTest, OptimizedFormReadsTheDiskNotTheRecord) {
  FileInfo info = upload("notes.txt", "old");
  // Only the stored copy changes; the index record still holds "old".
  test_support::write_file_text(store().stored_copy(info.id).value(), "new");
  EXPECT_EQ(*get_optimized_context(store()),
            std::vector<std::string>{"Document: notes.txt\nContent:\nnew"});
  EXPECT_EQ(*get_context_content(store()),
            std::vector<std::string>{"File: notes.txt\nContent:\nold"});
}

TEST_F(ContextTest, UnreadableIndex) {
  // A lone "[" cannot be parsed, so listing fails for both forms. Only the optimized form adds its
  // own prefix to the error.
  test_support::write_file_text(index_file(), "[");
  auto optimized = get_optimized_context(store());
  ASSERT_FALSE(optimized);
  EXPECT_THAT(optimized.error(), ::testing::StartsWith("Failed to list files: "));
  EXPECT_FALSE(get_context_content(store()));
}

}  // namespace
}  // namespace quenvar::file_storage
