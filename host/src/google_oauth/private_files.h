// Files and folders that hold tokens or the client secret: readable and
// writable by their owner only.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace quenvar::google_oauth {

// Creates the directory and any missing parents, each new one with mode 0700.
// Existing directories are left as they are. Fails with the system's text.
Result<> create_private_dirs(const std::filesystem::path& dir);

// Creates or truncates the file and writes the text. The file ends up with
// mode 0600 even when an earlier version was more open. Fails with the
// system's text.
Result<> write_private_file(const std::filesystem::path& file, std::string_view text);

}  // namespace quenvar::google_oauth
