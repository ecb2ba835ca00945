#include "file_storage/file_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/error_text.h"
#include "base/fd.h"
#include "file_storage/clock_ids.h"
#include "file_storage/text_utf8.h"

namespace quenvar::file_storage {

namespace fs = std::filesystem;

namespace {

Result<> write_flush_close(UniqueFd& fd, std::string_view data) {
  if (auto written = write_all(fd.get(), data); !written) return written;
  if (::fsync(fd.get()) != 0) return fail(errno_text(errno));
  if (fd.close() != 0) return fail(errno_text(errno));
  return {};
}

// Removals still running on threads of their own. Never destroyed: such a
// thread may outlive main.
struct Removals {
  std::mutex mutex;
  std::condition_variable done;
  std::size_t running = 0;
};

Removals& removals() {
  static Removals* const state = [] {
    auto* created = new Removals();
    // Threads end with the process; a removal is let finish (milliseconds)
    // rather than leave the old index's blocks in use until the next write.
    std::atexit([] { wait_for_background_removals(); });
    // A forked child has none of its parent's threads, so none of their
    // removals to wait for; and the mutex is held across the fork, so that
    // no thread holds it mid-change in the child.
    ::pthread_atfork([] { removals().mutex.lock(); }, [] { removals().mutex.unlock(); },
                     [] {
                       removals().running = 0;
                       removals().mutex.unlock();
                     });
    return created;
  }();
  return *state;
}

void finish_removal(Removals& state) {
  const std::lock_guard held(state.mutex);
  if (--state.running == 0) state.done.notify_all();
}

}  // namespace

void remove_in_background(const fs::path& path) {
  Removals& state = removals();
  {
    const std::lock_guard held(state.mutex);
    ++state.running;
  }
  try {
    std::thread([&state, path] {
      ::unlink(path.c_str());
      finish_removal(state);
    }).detach();
  } catch (const std::system_error&) {
    ::unlink(path.c_str());  // no thread to spare: on the caller's time after all
    finish_removal(state);
  }
}

void wait_for_background_removals() {
  Removals& state = removals();
  std::unique_lock held(state.mutex);
  state.done.wait(held, [&] { return state.running == 0; });
}

Result<std::string> read_whole_file(const fs::path& path, std::size_t spare) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return fail(errno_text(errno));
  struct stat info;
  // The size is a first guess only: a file that grows while it is read is
  // read to its end all the same.
  std::size_t expected = 0;
  if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
    expected = static_cast<std::size_t>(info.st_size);
  }
  std::string data;
  std::size_t size = 0;
  int error = 0;
  while (true) {
    if (data.size() < size + 1 + spare) {
      // One byte more than the file should hold, so that its end is seen by
      // a read returning 0 rather than by a full buffer.
      std::size_t capacity = std::max(size + 1, std::max(expected + 1, 2 * data.size())) + spare;
      data.resize_and_overwrite(capacity, [](char*, std::size_t count) { return count; });
    }
    ssize_t got = ::read(fd.get(), data.data() + size, data.size() - size - spare);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  if (error != 0) return fail(errno_text(error));
  data.resize(size);  // shrinking keeps the capacity, and with it the spare bytes
  return data;
}

Result<std::string> read_utf8_file(const fs::path& path, std::size_t spare) {
  auto data = read_whole_file(path, spare);
  if (!data) return data;
  if (!is_valid_utf8_text(*data)) return fail(std::string(kNotUtf8Text));
  return data;
}

Result<> write_whole_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail(errno_text(errno));
  if (auto written =
          write_all(fd.get(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
      !written) {
    return written;
  }
  if (fd.close() != 0) return fail(errno_text(errno));
  return {};
}

Result<> replace_file_atomically(const fs::path& path, std::string_view data) {
  fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  // A fresh random name: writers in other processes never share a temporary.
  fs::path temporary = folder / (path.filename().string() + kTemporaryInfix + new_file_id());
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail(errno_text(errno));
  auto written = write_flush_close(fd, data);
  // The file replaced keeps a second name until the rename is done, so that
  // the rename does not free its blocks (milliseconds for a large index) on
  // the caller's time; the second name goes on a thread of its own. It is a
  // temporary's name: one a writer leaves behind by dying is swept as theirs
  // are. No such link (no file yet, or links not supported): a plain rename.
  const fs::path old_copy =
      folder / (path.filename().string() + kTemporaryInfix + "old-" + new_file_id());
  const bool linked = written && ::link(path.c_str(), old_copy.c_str()) == 0;
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = fail(errno_text(errno));
  }
  if (!written) {
    ::unlink(temporary.c_str());
    if (linked) ::unlink(old_copy.c_str());
    return written;
  }
  // Make the rename itself durable. A failure here leaves a complete file in
  // place either way, so it is not reported.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  if (linked) remove_in_background(old_copy);
  return {};
}

bool path_exists(const fs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace quenvar::file_storage
