#include "base/log.h"

#include <cstdio>
#include <string>

namespace quenvar {

namespace {

// Through stdio rather than a second buffer of our own: `quenvar call` points
// file descriptor 1 at standard error while a command runs, and these lines
// follow it.
void write_line(std::FILE* stream, std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void log_info(std::string_view line) { write_line(stdout, line); }
void log_error(std::string_view line) { write_line(stderr, line); }

}  // namespace quenvar
