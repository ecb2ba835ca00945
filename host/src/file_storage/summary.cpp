#include "file_storage/summary.h"

#include "file_storage/text_utf8.h"

namespace quenvar::file_storage {

std::string summarize(std::string_view name, std::string_view file_type, std::uint64_t size,
                      std::string_view text) {
  std::string_view trimmed = trim_space(text);
  // The cut backs off to a character boundary so that it never splits one.
  std::string_view head = trimmed.substr(0, char_boundary_before(trimmed, kSummaryPreviewBytes));
  std::string summary;
  summary.reserve(name.size() + file_type.size() + head.size() + 32);
  summary.append(name).append(" [").append(file_type).append(" | ");
  summary.append(std::to_string(size)).append(" bytes] \u2014 ");
  // Carriage returns and line feeds are white space too, so collapsing the
  // runs also turns them into single spaces.
  append_words(summary, head);
  return summary;
}

bool is_blank(std::string_view text) { return trim_space(text).empty(); }

}  // namespace quenvar::file_storage
