#include "file_storage/log.h"

#include <cstdio>
#include <string>

namespace quenvar::file_storage {

namespace {

void write_line(std::FILE* stream, std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void log_progress(std::string_view line) { write_line(stdout, line); }
void log_failure(std::string_view line) { write_line(stderr, line); }

}  // namespace quenvar::file_storage
