/*
 * Creates directories and files that only their owner may read or change: each missing directory
 * is made with mode 0700 and each file is written with mode 0600.
 */
#include "google_oauth/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error_text.h"
#include "base/fd.h"

namespace quenvar::google_oauth {

Result<> create_private_dirs(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    // Each prefix is created in turn ("/", "/a", "/a/b" for "/a/b"); one that already exists keeps
    // its own mode.
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    // A path that exists but is not a directory is reported as ENOTDIR instead of EEXIST.
    return fail(errno_text(error == EEXIST ? ENOTDIR : error));
  }
  return {};
}

Result<> write_private_file(const std::filesystem::path& file, std::string_view text) {
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.get() < 0) return fail(errno_text(errno));
  // The open mode applies only to a newly created file and is reduced by the umask, so fchmod
  // enforces 0600 on existing files too.
  if (::fchmod(fd.get(), 0600) != 0) return fail(errno_text(errno));
  if (auto written = write_all(fd.get(), text); !written) return written;
  // close is checked because a write failure can first surface when the file is closed.
  if (fd.close() != 0) return fail(errno_text(errno));
  return {};
}

}  // namespace quenvar::google_oauth
