// Repeats a child's output in ours, line by line, with a prefix.
#pragma once

#include <string>
#include <string_view>

namespace quenvar {

// Where relayed lines go: base/log.h's log_info or log_error, or a test's sink.
using LineSink = void (*)(std::string_view line);

// Reads `fd` as lines through an 8192-byte buffer and hands each on as
// prefix + line. Lines that are not valid UTF-8 are skipped; a last line
// without a line feed is still passed on. Returns at the end of the stream and
// closes `fd`.
void relay_lines(int fd, const std::string& prefix, LineSink sink);

// The same on a new detached thread.
void relay_output(int fd, std::string prefix, LineSink sink);

}  // namespace quenvar
