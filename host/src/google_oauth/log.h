// Log lines of the Google connection: progress to standard output, failures
// to standard error, one whole line per call. Callers pass lengths of secrets,
// never the secrets themselves.
//
// Thread-safety: each line is written with one call and flushed, so lines of
// concurrent flows do not interleave within a line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quenvar::google_oauth {

void log_info(std::string_view line);
void log_error(std::string_view line);

// A text in double quotes with quotes, backslashes and control characters
// escaped, the form paths take in log lines: "/home/a/tokens.json".
std::string debug_quoted(const std::filesystem::path& path);

}  // namespace quenvar::google_oauth
