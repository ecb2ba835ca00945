// Log lines of the file store: progress to standard output, failures to
// standard error. Each line goes out in one write, so lines from concurrent
// commands do not mix.
#pragma once

#include <string_view>

namespace quenvar::file_storage {

void log_progress(std::string_view line);
void log_failure(std::string_view line);

}  // namespace quenvar::file_storage
