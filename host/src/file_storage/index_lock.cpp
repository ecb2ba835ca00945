#include "file_storage/index_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/error_text.h"
#include "file_storage/file_io.h"

namespace quenvar::file_storage {

Result<IndexLock> IndexLock::acquire(std::mutex& in_process, const std::filesystem::path& folder) {
  std::unique_lock<std::mutex> held(in_process);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail("Failed to lock the uploads folder: " + errno_text(errno));
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int error = errno;
    ::close(fd);
    return fail("Failed to lock the uploads folder: " + errno_text(error));
  }
  return IndexLock(std::move(held), fd);
}

IndexLock::IndexLock(std::unique_lock<std::mutex> held, int folder_fd)
    : held_(std::move(held)), folder_fd_(folder_fd) {}

IndexLock::IndexLock(IndexLock&& other) noexcept
    : held_(std::move(other.held_)), folder_fd_(other.folder_fd_) {
  other.folder_fd_ = -1;
}

IndexLock::~IndexLock() {
  // Closing the descriptor releases the flock; the mutex goes after it, so a
  // waiting thread of this process finds the folder free.
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

}  // namespace quenvar::file_storage
