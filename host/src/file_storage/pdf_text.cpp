/*
 * Turns PDF bytes into tidy text. document_text loads the bytes with poppler and rejects a buffer
 * too large to load, one that fails to load, or a locked document. It then appends each page's
 * text in reading order, followed by a line feed. tidy_lines trims every line and drops the empty
 * ones. extract_pdf_text reads the file first and passes a read failure through unchanged.
 */
#include "file_storage/pdf_text.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <climits>
#include <expected>
#include <memory>
#include <string>

#include "file_storage/file_io.h"
#include "file_storage/text_utf8.h"

namespace quenvar::file_storage {

namespace {

// Out of line: GCC 12 takes the inlined concatenation for an out-of-bounds
// copy (-Warray-bounds).
[[gnu::noinline]] std::unexpected<std::string> extract_failed(std::string_view reason) {
  // Every poppler-side failure shares this prefix.
  return fail(std::string("Failed to extract text from PDF: ").append(reason));
}

Result<std::string> document_text(std::string_view bytes) {
  // Poppler takes the length as an int, so a longer buffer cannot be handed over.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return extract_failed("the document is too large to load");
  }
  // Poppler reads the caller's buffer in place; `bytes` outlives `document`.
  std::unique_ptr<poppler::document> document(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!document) return extract_failed("the document could not be loaded");
  if (document->is_locked()) return extract_failed("the document is encrypted");
  std::string text;
  const int pages = document->pages();
  for (int i = 0; i < pages; ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    // Pages are counted from 1 in the message.
    if (!page) return extract_failed("page " + std::to_string(i + 1) + " could not be read");
    // Reading order, the layout pdftotext uses by default.
    poppler::byte_array utf8 =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    text.append(utf8.data(), utf8.size());
    // A line feed follows every page, so pages never run together; any empty lines this leaves are
    // dropped by tidy_lines.
    text += '\n';
  }
  return text;
}

}  // namespace

std::string tidy_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  // The "<=" also handles the text after the last line feed; e.g. "a\n\n b " gives "a", "" and " b
  // ", which become "a\nb".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim_space(text.substr(start, end - start));
    if (!line.empty()) {
      // Line feeds go only between kept lines, so there is never a leading or trailing one.
      if (!out.empty()) out += '\n';
      out += line;
    }
    start = end + 1;
  }
  return out;
}

Result<std::string> pdf_text_from_bytes(std::string_view bytes) {
  auto text = document_text(bytes);
  // A failure is returned unchanged.
  if (!text) return text;
  return tidy_lines(*text);
}

Result<std::string> extract_pdf_text(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return bytes;
  return pdf_text_from_bytes(*bytes);
}

}  // namespace quenvar::file_storage
