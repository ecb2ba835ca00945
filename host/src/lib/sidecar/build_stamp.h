// A stamp of the sidecar's build: a hash of its lock file and sources, kept
// beside dist/. When it matches and dist/server.js exists, start-up skips the
// install and the build, which otherwise freeze the overlay for a minute.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace quenvar {

// Hash of package.json, package-lock.json, tsconfig*.json, src/** and scripts/**. An
// entry that cannot be read (no permission, a symlink loop) fails it with
// "Failed to read sidecar sources: <path>: <reason>".
Result<std::string> sidecar_source_hash(const std::filesystem::path& sidecar_dir);
Result<bool> build_stamp_matches(const std::filesystem::path& sidecar_dir);
Result<> write_build_stamp(const std::filesystem::path& sidecar_dir);

}  // namespace quenvar
