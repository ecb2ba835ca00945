/*
 * Relays a child's output line by line from a pipe to a callback on detached threads, and keeps a
 * bounded, mutex-guarded buffer of recent lines.
 */
#include "lib/sidecar/output_relay.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

#include "base/utf8.h"

namespace quenvar {

// Joins bytes into lines across reads and sends each one with the prefix; a last line without a
// newline is still sent. The fd is closed when the pipe ends or a read fails.
void relay_lines(int fd, const std::string& prefix, const LineSink& sink) {
  std::array<char, 8192> buffer{};
  std::string line;
  auto emit = [&] {
    // One trailing '\r' is stripped, lines that are not valid UTF-8 are dropped, and an empty line
    // still reaches the sink as the prefix alone.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (is_valid_utf8(line)) sink(prefix + line);
    line.clear();
  };
  while (true) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[static_cast<std::size_t>(i)] == '\n') {
        emit();
      } else {
        line.push_back(buffer[static_cast<std::size_t>(i)]);
      }
    }
  }
  if (!line.empty()) emit();
  ::close(fd);
}

void relay_output(int fd, std::string prefix, LineSink sink) {
  // The thread holds its own prefix and sink, so the caller's may go away; it is detached and
  // never joined.
  std::thread([fd, prefix = std::move(prefix), sink = std::move(sink)] {
    relay_lines(fd, prefix, sink);
  }).detach();
}

void RecentLines::add(std::string_view line) {
  std::scoped_lock lock(mutex_);
  lines_.emplace_back(line);
  while (lines_.size() > capacity_) lines_.pop_front();
}

std::vector<std::string> RecentLines::lines() const {
  std::scoped_lock lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

void RecentLines::clear() {
  std::scoped_lock lock(mutex_);
  lines_.clear();
}

}  // namespace quenvar
