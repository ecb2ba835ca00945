// Folders and files that hold the user's private data (tokens, uploads,
// exported conversations). Another local user must not be able to steer a
// write: a folder is checked to be the user's own and nobody else's to
// change, then held open while it is used, so that renaming or replacing it
// afterwards redirects nothing; files are made inside it without following
// links and readable by their owner only.
//
// Thread-safety: one thread at a time per object; distinct objects are
// independent.
#pragma once

#include <sys/stat.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/fd.h"
#include "base/result.h"

namespace quenvar {

// Why a folder could not be used. kRefused: it is there but not the user's
// own (another user's, open to others' writes, or a link where none may be),
// which a caller may answer by going elsewhere; kCreate and kOpen carry the
// system's text for making or opening it.
struct FolderError {
  enum class Kind { kCreate, kOpen, kRefused };
  Kind kind;
  std::string text;
};
template <typename T>
using FolderResult = std::expected<T, FolderError>;

// Why a folder with these attributes is not the user's own, e.g.
// "belongs to another user (uid 65534)"; nothing when it is. Group write
// counts only for a group other than the user's own, as with user private
// groups the group holds nobody else.
std::optional<std::string> why_not_own_folder(const struct stat& info);

class PrivateFolder {
 public:
  enum class Missing { kFail, kCreate };

  // Opens the folder at `path`; with kCreate, it and its missing parents are
  // made first, each 0700. Links along `path` are followed: it is the user's
  // own setting. Refused unless the folder it reaches is the user's own.
  static FolderResult<PrivateFolder> open(const std::filesystem::path& path, Missing missing);

  // The sub-folder `name` (a single name), made 0700 when missing. A link
  // there is refused rather than followed, as is another user's folder.
  FolderResult<PrivateFolder> sub_folder(const std::string& name) const;

  // Takes every permission of group and others away from the folder.
  Result<> close_to_others() const;

  // Creates or replaces the file `name` with `text`, leaving it 0600 even
  // when it was more open. A link, anything but a regular file, or another
  // user's file is refused and left untouched.
  Result<> write_file(const std::string& name, std::string_view text) const;

  // For a file that holds what exists nowhere else (keys): the replacement
  // is written beside it and renamed over it once on disk, so a crash or a
  // full disk leaves the old file or the new one, never a mix or nothing.
  // Callers serialise the calls for one file. A link at the name is refused
  // rather than followed, as is anything but the user's own regular file.
  Result<> replace_file(const std::string& name, std::string_view text) const;
  // The file's whole content; nothing when there is no file.
  Result<std::optional<std::string>> read_file(const std::string& name) const;
  // Removes the file; a missing one is fine.
  Result<> remove_file(const std::string& name) const;

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.get(); }

 private:
  PrivateFolder(UniqueFd fd, std::filesystem::path path)
      : fd_(std::move(fd)), path_(std::move(path)) {}
  // The folder open on `fd`, unless it is not the user's own.
  static FolderResult<PrivateFolder> checked(UniqueFd fd, std::filesystem::path path);

  UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace quenvar
