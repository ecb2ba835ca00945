#include "platform/gtk/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/error_text.h"
#include "base/quoted.h"

namespace quenvar::platform::gtk {

namespace {

constexpr mode_t kFolderMode = 0700;

Result<> describe(const std::filesystem::path& folder, int error) {
  return fail("Failed to create " + debug_quoted(folder.native()) + ": " + errno_text(error));
}

}  // namespace

Result<> create_private_folder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), kFolderMode) == 0) {
      // mkdir's mode passes through the umask, which may take owner bits
      // too; the folder was just made, so a link here cannot be ours.
      if (::fchmodat(AT_FDCWD, partial.c_str(), kFolderMode, AT_SYMLINK_NOFOLLOW) != 0) {
        return describe(partial, errno);
      }
      continue;
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return describe(partial, error == EEXIST ? ENOTDIR : error);
  }
  return {};
}

}  // namespace quenvar::platform::gtk
