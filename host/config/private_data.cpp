#include "config/private_data.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include "base/error_text.h"
#include "base/fd.h"
#include "base/quoted.h"

namespace quenvar::config {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kOtherEntryBits = 0600;

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirClose>;

// What went wrong along the way; the walk goes on regardless.
class Failures {
 public:
  void add(const fs::path& path, int error) {
    if (count_++ == 0) first_ = debug_quoted(path.native()) + ": " + errno_text(error);
  }
  Result<> result() const {
    if (count_ == 0) return {};
    std::string text = "Failed to make " + first_;
    if (count_ > 1) text += " (and " + std::to_string(count_ - 1) + " more)";
    return fail(text);
  }

 private:
  std::string first_;
  int count_ = 0;
};

// AT_SYMLINK_NOFOLLOW refuses a link even when one is swapped in after the
// lstat, so a link can never redirect the change outside the tree.
void set_mode(int parent, const char* name, mode_t mode, const fs::path& path, Failures& failures) {
  if (::fchmodat(parent, name, mode, AT_SYMLINK_NOFOLLOW) != 0) failures.add(path, errno);
}

void make_entry_private(int parent, const char* name, const fs::path& path, Failures& failures);

void make_entries_private(UniqueFd folder, const fs::path& path, Failures& failures) {
  DirPtr dir(::fdopendir(folder.get()));
  if (!dir) {
    failures.add(path, errno);
    return;
  }
  folder.release();  // the DIR owns it now
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      make_entry_private(::dirfd(dir.get()), entry->d_name, path / name, failures);
    }
    errno = 0;
  }
  if (errno != 0) failures.add(path, errno);
}

void make_entry_private(int parent, const char* name, const fs::path& path, Failures& failures) {
  struct stat info {};
  if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) failures.add(path, errno);  // gone meanwhile: nothing to protect
    return;
  }
  const mode_t mode = info.st_mode & 07777;
  if (S_ISLNK(info.st_mode)) return;
  if (!S_ISDIR(info.st_mode)) {
    if ((mode & ~kOtherEntryBits) != 0)
      set_mode(parent, name, mode & kOtherEntryBits, path, failures);
    return;
  }
  // The owner needs every bit to walk the folder and to keep using it.
  if (mode != kFolderMode) set_mode(parent, name, kFolderMode, path, failures);
  UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) {
    failures.add(path, errno);
    return;
  }
  make_entries_private(std::move(folder), path, failures);
}

}  // namespace

bool open_to_others(const fs::path& root) {
  struct stat info {};
  return ::lstat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0;
}

Result<> make_private(const fs::path& root) {
  Failures failures;
  make_entry_private(AT_FDCWD, root.c_str(), root, failures);
  return failures.result();
}

}  // namespace quenvar::config
