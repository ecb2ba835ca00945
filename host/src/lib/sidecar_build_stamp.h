// A stamp of the sidecar's build: a hash of its lock file and sources, kept
// beside dist/. When it matches and dist/server.js exists, start-up skips the
// install and the build, which otherwise freeze the overlay for a minute.
#pragma once

#include <filesystem>
#include <string>

namespace quenvar {

// Hash of package.json, package-lock.json, tsconfig*.json and src/**.
std::string sidecar_source_hash(const std::filesystem::path& sidecar_dir);
bool build_stamp_matches(const std::filesystem::path& sidecar_dir);
void write_build_stamp(const std::filesystem::path& sidecar_dir);

}  // namespace quenvar
