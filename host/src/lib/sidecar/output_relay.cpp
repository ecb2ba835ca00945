#include "lib/output_relay.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <ostream>
#include <thread>

namespace quenvar {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80           ? 1
                         : (c >> 5) == 0x6  ? 2
                         : (c >> 4) == 0xE  ? 3
                         : (c >> 3) == 0x1E ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 0x2) return false;
      code = (code << 6) | (next & 0x3F);
    }
    bool overlong = (length == 2 && code < 0x80) || (length == 3 && code < 0x800) ||
                    (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

void relay_lines(int fd, const std::string& prefix, std::ostream& out) {
  std::array<char, 8192> buffer{};
  std::string line;
  auto emit = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (is_valid_utf8(line)) out << prefix << line << '\n' << std::flush;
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

void relay_output(int fd, std::string prefix, std::ostream& out) {
  std::thread([fd, prefix = std::move(prefix), &out] { relay_lines(fd, prefix, out); }).detach();
}

}  // namespace quenvar
