// The lock around every read-modify-write of the uploads index.
//
// Two layers: a mutex shared by the stores of one process (the command table
// owns it), then an advisory flock on the uploads folder itself, which also
// keeps a second process (`quenvar call ...`) from interleaving with the app.
// Nothing is written into the folder for the lock. flock is tied to the open
// folder, so the lock goes away with the holder even if it is killed.
//
// Not re-entrant: a holder must not take it again, from any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "base/result.h"

namespace quenvar::file_storage {

class IndexLock {
 public:
  // Waits for both layers. Fails when the folder cannot be opened or locked.
  static Result<IndexLock> acquire(std::mutex& in_process, const std::filesystem::path& folder);

  IndexLock(IndexLock&& other) noexcept;
  IndexLock& operator=(IndexLock&&) = delete;
  IndexLock(const IndexLock&) = delete;
  ~IndexLock();

 private:
  IndexLock(std::unique_lock<std::mutex> held, int folder_fd);

  std::unique_lock<std::mutex> held_;
  int folder_fd_;
};

}  // namespace quenvar::file_storage
