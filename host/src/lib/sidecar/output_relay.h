// Repeats a child's output in ours, line by line, with a prefix.
#pragma once

#include <iosfwd>
#include <string>

namespace quenvar {

// Reads `fd` as lines through an 8192-byte buffer and writes each as
// prefix + line + "\n" to `out`. Lines that are not valid UTF-8 are skipped; a
// last line without a line feed is still written. Returns at the end of the
// stream and closes `fd`.
void relay_lines(int fd, const std::string& prefix, std::ostream& out);

// The same on a new detached thread.
void relay_output(int fd, std::string prefix, std::ostream& out);

bool is_valid_utf8(std::string_view text);

}  // namespace quenvar
