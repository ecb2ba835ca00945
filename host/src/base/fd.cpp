/*
 * Closes owned descriptors and writes data in full.
 */
#include "base/fd.h"

#include <unistd.h>

#include <cerrno>

#include "base/error_text.h"

namespace quenvar {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

// Releases first, so the destructor then finds -1 and does not close again.
int UniqueFd::close() { return ::close(release()); }

Result<> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    // A short write drops only the bytes that went out, and the rest is retried.
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace quenvar
