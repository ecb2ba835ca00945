// Re-reading an upload's stored copy.
#include "base/quoted.h"
#include "file_storage/extraction.h"
#include "file_storage/file_io.h"
#include "file_storage/file_type.h"
#include "file_storage/pdf_text.h"

namespace quenvar::file_storage {

Result<std::string> read_stored_text(const FileStorage& store, const FileInfo& entry) {
  // The store maps the id to the copy's path; its error is passed on unchanged.
  auto stored = store.stored_copy(entry.id);
  if (!stored) return fail(stored.error());
  const std::filesystem::path& copy = *stored;
  // Checked first, so a missing copy gets this message instead of the reader's.
  if (!path_exists(copy))
    return fail("File not found on filesystem: " + debug_quoted(copy.string()));
  RereadKind kind = reread_kind(entry.file_type);
  switch (kind.source) {
    case TextSource::kUtf8: {
      auto text = read_utf8_file(copy);
      // The prefix chosen for the file type goes before the reader's error.
      if (!text) return fail(std::string(kind.read_error_prefix) + text.error());
      return text;
    }
    case TextSource::kPdf:
      // PDF failures already carry their own prefix.
      return extract_pdf_text(copy);
    case TextSource::kNone:
      // Types with no text to reread give an empty string, not an error.
      return std::string();
  }
  return std::string();
}

Result<std::string> extract_file_content(const FileStorage& store, std::string_view id) {
  // A linear search of the listing, in which the first entry with the id wins.
  auto entries = store.list_files();
  if (!entries) return fail(entries.error());
  for (const FileInfo& entry : *entries) {
    if (entry.id == id) return read_stored_text(store, entry);
  }
  return fail("File not found: " + std::string(id));
}

}  // namespace quenvar::file_storage
