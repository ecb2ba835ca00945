// Repeats a child's output in ours, line by line, with a prefix, and keeps its
// last lines for the report of why it stopped.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// Where relayed lines go: base/log.h's log_info or log_error, or a test's sink.
using LineSink = std::function<void(std::string_view line)>;

// Reads `fd` as lines through an 8192-byte buffer and hands each on as
// prefix + line. Lines that are not valid UTF-8 are skipped; a last line
// without a line feed is still passed on. Returns at the end of the stream and
// closes `fd`.
void relay_lines(int fd, const std::string& prefix, const LineSink& sink);

// The same on a new detached thread.
void relay_output(int fd, std::string prefix, LineSink sink);

// The newest lines of a child's output, both streams interleaved as they came.
//
// Thread-safety: the relay threads add while the supervisor reads.
class RecentLines {
 public:
  explicit RecentLines(std::size_t capacity) : capacity_(capacity) {}
  void add(std::string_view line);
  std::vector<std::string> lines() const;
  void clear();

 private:
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
};

}  // namespace quenvar
