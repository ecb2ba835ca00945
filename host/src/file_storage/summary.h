// The one-line summary of an upload:
//   name + " [" + type + " | " + size + " bytes] — " + preview
// where the preview is at most the first 400 bytes of the trimmed text with
// its white space collapsed to single spaces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenvar::file_storage {

inline constexpr std::size_t kSummaryPreviewBytes = 400;

std::string summarize(std::string_view name, std::string_view file_type, std::uint64_t size,
                      std::string_view text);

// A summary that needs filling in: empty or white space only.
bool is_blank(std::string_view text);

}  // namespace quenvar::file_storage
