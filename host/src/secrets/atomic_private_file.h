// One private file inside a private folder (base/private_folder.h), read and
// replaced whole. A replacement is written beside the file and renamed over
// it once it is on disk, so a crash, a full disk or any other failure leaves
// either the old file or the new one, never a mix and never nothing: the
// file holds keys that exist nowhere else.
//
// No call follows a symbolic link at the file's name: a link there is
// refused and left as it is.
//
// Thread-safety: callers serialise the calls for one file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/private_folder.h"
#include "base/result.h"

namespace quenvar::secrets {

// The file's whole content, or nothing when there is no file. Refused: a
// link, anything but a regular file, or another user's file.
Result<std::optional<std::string>> read_private_file(const PrivateFolder& folder,
                                                     const std::string& name);

// Makes `text` the file's content, 0600, all at once (see above). The file
// is made when missing; what stands at its name must otherwise be a regular
// file.
Result<> replace_private_file(const PrivateFolder& folder, const std::string& name,
                              std::string_view text);

// Removes the file (refused as above); a missing file is fine.
Result<> remove_private_file(const PrivateFolder& folder, const std::string& name);

}  // namespace quenvar::secrets
