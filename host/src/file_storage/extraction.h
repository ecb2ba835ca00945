// How a file enters the store and how its text is taken: the upload of bytes
// sent by a page, the copy of a file from a local path, and re-reading a
// stored copy. The kind of a file is decided by its extension alone (see
// file_type.h); every read is whole and strictly UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "file_storage/file_info.h"
#include "file_storage/file_storage.h"

namespace quenvar::file_storage {

// Stored text of an upload from a path: at most this many bytes, then a note.
inline constexpr std::size_t kPathContentLimit = 10000;

// Stores the bytes, takes their full text (list A), appends the record and
// returns it. Text that is not valid UTF-8, or an unreadable PDF, fails it.
Result<FileInfo> upload_file(const FileStorage& store, std::span<const std::uint8_t> bytes,
                             std::string_view name);

// Copies `source` into the store and records it; a failed text read only
// shows in the summary. An unreadable index is kept aside and replaced.
Result<FileInfo> store_file_from_path_robust(const FileStorage& store,
                                             const std::filesystem::path& source,
                                             std::string_view name, std::string_view type);

// The whole text of an upload's stored copy, read again (list C).
Result<std::string> extract_file_content(const FileStorage& store, std::string_view id);
// The same for an entry already at hand.
Result<std::string> read_stored_text(const FileStorage& store, const FileInfo& entry);

// At most kPathContentLimit bytes, cut on a character boundary, then
// "... [Truncated - <full length in bytes> characters total]".
std::string bounded_content(std::string_view text);

}  // namespace quenvar::file_storage
