// The two ways a file enters the store.
#include <system_error>

#include "base/log.h"
#include "file_storage/clock_ids.h"
#include "file_storage/extraction.h"
#include "file_storage/file_io.h"
#include "file_storage/file_type.h"
#include "file_storage/pdf_text.h"
#include "file_storage/summary.h"
#include "file_storage/text_utf8.h"

namespace quenvar::file_storage {

namespace fs = std::filesystem;

namespace {

// The record is stamped with the current time, has context enabled and belongs to no conversation.
FileInfo new_record(std::string id, std::string_view name, std::string type, std::uint64_t size,
                    std::string content, std::string summary) {
  return FileInfo{.id = std::move(id),
                  .name = std::string(name),
                  .file_type = std::move(type),
                  .size = size,
                  .upload_date = now_rfc3339(),
                  .content = std::move(content),
                  .is_context_enabled = true,
                  .summary = std::move(summary),
                  .conversation_id = std::nullopt};
}

// UTF-8 types must validate as a whole or the upload fails; PDF types go through the PDF
// extractor; every other type stores empty text.
Result<std::string> text_of_bytes(std::string_view bytes, TextSource source) {
  switch (source) {
    case TextSource::kUtf8:
      if (!is_valid_utf8_text(bytes)) return fail("the file is not valid UTF-8 text");
      return std::string(bytes);
    case TextSource::kPdf:
      return pdf_text_from_bytes(bytes);
    case TextSource::kNone:
      return std::string();
  }
  // Reached only for a value outside the three listed sources.
  return std::string();
}

// The content and summary of an upload stored from a path, from its copy.
void describe_copy(const fs::path& copy, FileInfo& entry) {
  PathUploadKind kind = path_upload_kind(entry.file_type);
  // For example "PDF document: a.pdf [1234 bytes] - ", using the size measured from the copy.
  const std::string head =
      std::string(kind.label) + entry.name + " [" + std::to_string(entry.size) + " bytes] - ";
  if (kind.source == TextSource::kNone) {
    entry.summary = head + "Binary content not extractable";
    return;
  }
  auto text = kind.source == TextSource::kPdf ? extract_pdf_text(copy) : read_utf8_file(copy);
  // A failed extraction does not fail the upload; the error goes into the summary instead.
  if (!text) {
    entry.summary = head + "Content extraction failed: " + text.error();
    return;
  }
  entry.content = bounded_content(*text);
  // The count is the bytes of the stored content, truncation note included when the text was cut.
  entry.summary = head +
                  (kind.source == TextSource::kPdf ? "Text extracted: " : "Content extracted: ") +
                  std::to_string(entry.content.size()) + " chars";
}

}  // namespace

std::string bounded_content(std::string_view text) {
  // For a longer text, the cut goes to the last character boundary at or before the limit, and the
  // note gives the full length in bytes.
  if (text.size() <= kPathContentLimit) return std::string(text);
  std::string content(text.substr(0, char_boundary_before(text, kPathContentLimit)));
  content += "... [Truncated - " + std::to_string(text.size()) + " characters total]";
  return content;
}

Result<FileInfo> upload_file(const FileStorage& store, std::span<const std::uint8_t> bytes,
                             std::string_view name) {
  std::string id = new_file_id();
  std::string type = file_type_of(name);
  std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The type taken from the name decides how the bytes become text, and invalid input stops the
  // upload before anything is written.
  auto text = text_of_bytes(view, bytes_upload_source(type));
  if (!text) return fail(text.error());
  std::string summary = summarize(name, type, bytes.size(), *text);
  FileInfo record = new_record(id, name, type, bytes.size(), std::move(*text), summary);
  // The callback writes the uploaded bytes to the copy's path; kFail makes an unreadable index
  // fail the upload.
  auto added = store.add_upload(
      record, [&](const fs::path& copy, FileInfo&) { return write_whole_file(copy, bytes); },
      FileStorage::UnreadableIndex::kFail);
  if (!added) return fail(added.error());
  // Logged only after the store has accepted the record.
  log_info("[uploads] New file uploaded: name='" + std::string(name) + "' type='" + type +
           "' size=" + std::to_string(bytes.size()) + " id=" + id + " summary='" + summary + "'");
  return record;
}

Result<FileInfo> store_file_from_path_robust(const FileStorage& store, const fs::path& source,
                                             std::string_view name, std::string_view type) {
  log_info("[FileStorage] Storing file from path: source=" + source.string() +
           ", filename=" + std::string(name) + ", type=" + std::string(type));
  std::string id = new_file_id();
  log_info("[FileStorage] Generated file ID: " + id);
  // Size, content and summary start empty; the copy callback sets them on the store's entry from
  // the copied file.
  FileInfo record = new_record(id, name, std::string(type), 0, "", "");
  auto added = store.add_upload(
      record,
      [&](const fs::path& copy, FileInfo& entry) -> Result<> {
        std::error_code error;
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing, error);
        // The copy starts with the source's mode, which may let others read.
        if (!error) fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, error);
        // An error from either the copy or the permission change ends up here with the same
        // prefix.
        if (error) return fail("Failed to copy file: " + error.message());
        // The size is measured on the copy, not on the source.
        entry.size = fs::file_size(copy, error);
        if (error) return fail(error.message());
        describe_copy(copy, entry);
        return {};
      },
      FileStorage::UnreadableIndex::kKeepCopyAndReplace);
  if (!added) return fail(added.error());
  log_info("[FileStorage] Successfully stored file: " + std::string(name) + " (" +
           std::to_string(record.size) + " bytes)");
  return record;
}

}  // namespace quenvar::file_storage
