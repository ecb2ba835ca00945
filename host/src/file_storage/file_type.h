// File types and the three extension lists that decide how a file's text is
// taken: at an upload of bytes, at an upload from a path, and when a stored
// copy is read again. The lists differ on purpose (a .yml sent as bytes keeps
// no text, yet yields it when re-read); keep them apart.
#pragma once

#include <string>
#include <string_view>

namespace quenvar::file_storage {

// The lower-cased extension of the name's last component, without the dot:
// "" for "notes.", "unknown" for "README", ".env" or an extension that is not
// valid UTF-8.
std::string file_type_of(std::string_view name);

enum class TextSource { kUtf8, kPdf, kNone };

// Upload of bytes.
TextSource bytes_upload_source(std::string_view type);

// Upload from a path: how the text is taken and the label that starts the
// record's summary ("Code file: ", ..., "Unknown file type: ").
struct PathUploadKind {
  std::string_view label;
  TextSource source;
};
PathUploadKind path_upload_kind(std::string_view type);

// Re-reading a stored copy: the source and the error prefix of a failed read
// ("Failed to read text file: " or "Failed to read code file: ").
struct RereadKind {
  TextSource source;
  std::string_view read_error_prefix;
};
RereadKind reread_kind(std::string_view type);

}  // namespace quenvar::file_storage
