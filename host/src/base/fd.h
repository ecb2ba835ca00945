// An owned file descriptor, closed when its owner goes, and the write loop
// every caller of write(2) needs.
//
// Thread-safety: one owner at a time; moving hands the descriptor over.
#pragma once

#include <string_view>
#include <utility>

#include "base/result.h"

namespace quenvar {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes any descriptor held and takes `fd`.
  void reset(int fd = -1);
  // Closes now and answers close(2)'s result, so that a deferred write error
  // is seen; the descriptor is gone either way.
  int close();

 private:
  int fd_ = -1;
};

// Writes every byte, retrying short writes and interruptions. The error is
// errno's text.
Result<> write_all(int fd, std::string_view data);

}  // namespace quenvar
