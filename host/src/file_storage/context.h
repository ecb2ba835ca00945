// The text of the context-enabled uploads as the chat engine sends it along
// with a question: a list of entries, each headed by the file's name, in
// index order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "file_storage/file_storage.h"

namespace quenvar::file_storage {

inline constexpr std::size_t kWholeTextBytes = 2000;
inline constexpr std::size_t kWindowWords = 1500;
inline constexpr std::size_t kWindowStep = 1300;  // windows repeat 200 words

// "File: <name>\nContent:\n<stored content>" for every enabled entry.
Result<std::vector<std::string>> get_context_content(const FileStorage& store);

// Every enabled entry's stored copy read again: short texts whole, long ones
// as overlapping word windows, read failures as "[Content extraction
// failed: ...]" entries. The index is read once per call.
Result<std::vector<std::string>> get_optimized_context(const FileStorage& store);

// The optimized entries of one document's text (none for empty text).
void append_document_entries(std::vector<std::string>& out, std::string_view name,
                             std::string_view text);

}  // namespace quenvar::file_storage
