/*
 * Writes whole log lines, progress to standard output and failures to standard error, and quotes
 * paths for them.
 */
#include "google_oauth/log.h"

#include <cstdio>

#include "lib/quoted.h"

namespace quenvar::google_oauth {

namespace {

void write_line(std::FILE* stream, std::string_view line) {
  // The newline is appended first so the line leaves in a single fwrite and is flushed at once.
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void log_info(std::string_view line) { write_line(stdout, line); }

void log_error(std::string_view line) { write_line(stderr, line); }

// Hands the path's native bytes, unconverted, to the shared quoting helper.
std::string debug_quoted(const std::filesystem::path& path) {
  return quenvar::debug_quoted(std::string_view(path.native()));
}

}  // namespace quenvar::google_oauth
