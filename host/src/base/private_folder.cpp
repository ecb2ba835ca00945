#include "base/private_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>

#include "base/error_text.h"
#include "base/quoted.h"

namespace quenvar {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

std::string octal_mode(mode_t mode) {
  std::array<char, 8> digits{};
  auto end = std::to_chars(digits.data(), digits.data() + digits.size(), mode & 07777, 8).ptr;
  std::string text(digits.data(), end);
  return std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}

std::unexpected<FolderError> folder_error(FolderError::Kind kind, std::string text) {
  return std::unexpected(FolderError{.kind = kind, .text = std::move(text)});
}

// mkdir's mode passes through the umask, which may take owner bits too.
// Opened without following links, so only the folder just made is changed.
void set_made_folder_mode(int parent, const char* name) {
  UniqueFd made(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (made.valid()) ::fchmod(made.get(), kPrivateFolderMode);
}

// mkdir -p, each new folder 0700; existing ones are left as they are (the
// one `path` names is checked once it is open).
Result<> make_missing_folders(const fs::path& path) {
  fs::path partial;
  for (const fs::path& part : path) {
    partial /= part;
    if (::mkdir(partial.c_str(), kPrivateFolderMode) == 0) {
      set_made_folder_mode(AT_FDCWD, partial.c_str());
      continue;
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return fail(errno_text(error == EEXIST ? ENOTDIR : error));
  }
  return {};
}

bool is_link_at(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

std::string shown(const fs::path& folder, const std::string& name) {
  return debug_quoted((folder / name).native());
}

// Why what stands at `name` must not be read or replaced; nothing when it is
// the user's own regular file or missing.
std::optional<std::string> why_file_refused(int folder, const fs::path& path,
                                            const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (S_ISLNK(info.st_mode)) return shown(path, name) + " is a symbolic link; not following it";
  if (!S_ISREG(info.st_mode)) return shown(path, name) + " is not a regular file";
  if (info.st_uid != ::geteuid()) {
    return shown(path, name) + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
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
Result<> sync_folder(int folder) {
  if (::fsync(folder) != 0) return fail(errno_text(errno));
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

std::optional<std::string> why_not_own_folder(const struct stat& info) {
  if (info.st_uid != ::geteuid()) {
    return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  }
  const bool group_may_write = (info.st_mode & S_IWGRP) != 0 && info.st_gid != ::getegid();
  if ((info.st_mode & S_IWOTH) != 0 || group_may_write) {
    return "can be changed by other users (mode " + octal_mode(info.st_mode) + ")";
  }
  return std::nullopt;
}

FolderResult<PrivateFolder> PrivateFolder::checked(UniqueFd fd, fs::path path) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return folder_error(FolderError::Kind::kOpen, errno_text(errno));
  }
  if (auto why = why_not_own_folder(info)) {
    return folder_error(FolderError::Kind::kRefused, debug_quoted(path.native()) + " " + *why);
  }
  return PrivateFolder(std::move(fd), std::move(path));
}

FolderResult<PrivateFolder> PrivateFolder::open(const fs::path& path, Missing missing) {
  if (missing == Missing::kCreate) {
    if (auto made = make_missing_folders(path); !made) {
      return folder_error(FolderError::Kind::kCreate, made.error());
    }
  }
  // An empty path names the working folder, as it does when joined.
  const fs::path where = path.empty() ? fs::path(".") : path;
  UniqueFd fd(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return folder_error(FolderError::Kind::kOpen, errno_text(errno));
  return checked(std::move(fd), path);
}

FolderResult<PrivateFolder> PrivateFolder::sub_folder(const std::string& name) const {
  const fs::path path = path_ / name;
  if (::mkdirat(fd_.get(), name.c_str(), kPrivateFolderMode) == 0) {
    set_made_folder_mode(fd_.get(), name.c_str());
  } else if (errno != EEXIST) {
    return folder_error(FolderError::Kind::kCreate, errno_text(errno));
  }
  UniqueFd fd(::openat(fd_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (is_link_at(fd_.get(), name)) {
      return folder_error(FolderError::Kind::kRefused,
                          debug_quoted(path.native()) + " is a symbolic link");
    }
    return folder_error(FolderError::Kind::kOpen, errno_text(error));
  }
  return checked(std::move(fd), path);
}

Result<> PrivateFolder::close_to_others() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return fail(errno_text(errno));
  if ((info.st_mode & 077) == 0) return {};
  if (::fchmod(fd_.get(), kPrivateFolderMode) != 0) return fail(errno_text(errno));
  return {};
}

Result<> PrivateFolder::write_file(const std::string& name, std::string_view text) const {
  const std::string shown = debug_quoted((path_ / name).native());
  // Not O_TRUNC: nothing is cut short before the file is known to be ours.
  // O_NONBLOCK: a FIFO planted under the name must not hang the open.
  UniqueFd fd(::openat(fd_.get(), name.c_str(),
                       O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kPrivateFileMode));
  if (!fd.valid()) {
    const int error = errno;
    if (error == ELOOP) return fail(shown + " is a symbolic link; not writing through it");
    if (error == ENXIO) return fail(shown + " is not a regular file");
    return fail(errno_text(error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(shown + " is not a regular file");
  if (info.st_uid != ::geteuid()) {
    return fail(shown + " belongs to another user (uid " + std::to_string(info.st_uid) + ")");
  }
  if ((info.st_mode & 07777) != kPrivateFileMode && ::fchmod(fd.get(), kPrivateFileMode) != 0) {
    return fail(errno_text(errno));
  }
  if (::ftruncate(fd.get(), 0) != 0) return fail(errno_text(errno));
  if (auto written = write_all(fd.get(), text); !written) return written;
  if (fd.close() != 0) return fail(errno_text(errno));
  return {};
}

Result<std::optional<std::string>> PrivateFolder::read_file(const std::string& name) const {
  if (auto why = why_file_refused(fd_.get(), path_, name)) return fail(*why);
  // O_NOFOLLOW and O_NONBLOCK still matter: the name may change after the
  // check, and a FIFO put there must not hang the read.
  UniqueFd fd(::openat(fd_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT) return std::nullopt;
    if (error == ELOOP) return fail(shown(path_, name) + " is a symbolic link; not following it");
    return fail(errno_text(error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(shown(path_, name) + " is not a regular file");
  auto text = read_all(fd.get());
  if (!text) return fail(text.error());
  return std::move(*text);
}

Result<> PrivateFolder::replace_file(const std::string& name, std::string_view text) const {
  if (auto why = why_file_refused(fd_.get(), path_, name)) return fail(*why);
  // The folder is the user's alone, so nobody else can have put the temporary
  // name there; one left by a crash is simply replaced.
  const std::string temporary = name + ".new";
  ::unlinkat(fd_.get(), temporary.c_str(), 0);
  UniqueFd fd(::openat(fd_.get(), temporary.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
  if (!fd.valid()) return fail(errno_text(errno));

  Result<> done = write_synced(fd, text);
  if (done && fd.close() != 0) done = fail(errno_text(errno));
  if (done && ::renameat(fd_.get(), temporary.c_str(), fd_.get(), name.c_str()) != 0) {
    done = fail(errno_text(errno));
  }
  if (!done) {
    ::unlinkat(fd_.get(), temporary.c_str(), 0);
    return done;
  }
  return sync_folder(fd_.get());
}

Result<> PrivateFolder::remove_file(const std::string& name) const {
  if (auto why = why_file_refused(fd_.get(), path_, name)) return fail(*why);
  if (::unlinkat(fd_.get(), name.c_str(), 0) != 0) {
    if (errno == ENOENT) return {};
    return fail(errno_text(errno));
  }
  return sync_folder(fd_.get());
}

}  // namespace quenvar
