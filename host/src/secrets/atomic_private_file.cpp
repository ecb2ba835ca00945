#include "secrets/atomic_private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/error_text.h"
#include "base/fd.h"
#include "base/quoted.h"

namespace quenvar::secrets {

namespace {

constexpr mode_t kPrivateFileMode = 0600;

std::string shown(const PrivateFolder& folder, const std::string& name) {
  return debug_quoted((folder.path() / name).native());
}

// Why what stands at `name` must not be read or replaced; nothing when it is
// the user's own regular file or missing.
std::optional<std::string> why_refused(const PrivateFolder& folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (S_ISLNK(info.st_mode)) return shown(folder, name) + " is a symbolic link; not following it";
  if (!S_ISREG(info.st_mode)) return shown(folder, name) + " is not a regular file";
  if (info.st_uid != ::geteuid()) {
    return shown(folder, name) + " belongs to another user (uid " + std::to_string(info.st_uid) +
           ")";
  }
  return std::nullopt;
}

Result<std::string> read_all(int fd) {
  std::string text;
  std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

// Makes the folder's entries (the rename, the removal) durable, not only
// the file's bytes.
Result<> sync_folder(const PrivateFolder& folder) {
  if (::fsync(folder.fd()) != 0) return fail(errno_text(errno));
  return {};
}

Result<> write_synced(const UniqueFd& fd, std::string_view text) {
  // The umask may have taken owner bits from the mode openat was given.
  if (::fchmod(fd.get(), kPrivateFileMode) != 0) return fail(errno_text(errno));
  if (auto written = write_all(fd.get(), text); !written) return written;
  if (::fsync(fd.get()) != 0) return fail(errno_text(errno));
  return {};
}

}  // namespace

Result<std::optional<std::string>> read_private_file(const PrivateFolder& folder,
                                                     const std::string& name) {
  if (auto why = why_refused(folder, name)) return fail(*why);
  // O_NOFOLLOW and O_NONBLOCK still matter: the name may change after the
  // check, and a FIFO put there must not hang the read.
  UniqueFd fd(::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT) return std::nullopt;
    if (error == ELOOP) return fail(shown(folder, name) + " is a symbolic link; not following it");
    return fail(errno_text(error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(shown(folder, name) + " is not a regular file");
  auto text = read_all(fd.get());
  if (!text) return fail(text.error());
  return std::move(*text);
}

Result<> replace_private_file(const PrivateFolder& folder, const std::string& name,
                              std::string_view text) {
  if (auto why = why_refused(folder, name)) return fail(*why);
  // The folder is the user's alone, so nobody else can have put the temporary
  // name there; one left by a crash is simply replaced.
  const std::string temporary = name + ".new";
  ::unlinkat(folder.fd(), temporary.c_str(), 0);
  UniqueFd fd(::openat(folder.fd(), temporary.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
  if (!fd.valid()) return fail(errno_text(errno));

  Result<> done = write_synced(fd, text);
  if (done && fd.close() != 0) done = fail(errno_text(errno));
  if (done && ::renameat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str()) != 0) {
    done = fail(errno_text(errno));
  }
  if (!done) {
    ::unlinkat(folder.fd(), temporary.c_str(), 0);
    return done;
  }
  return sync_folder(folder);
}

Result<> remove_private_file(const PrivateFolder& folder, const std::string& name) {
  if (auto why = why_refused(folder, name)) return fail(*why);
  if (::unlinkat(folder.fd(), name.c_str(), 0) != 0) {
    if (errno == ENOENT) return {};
    return fail(errno_text(errno));
  }
  return sync_folder(folder);
}

}  // namespace quenvar::secrets
