/*
 * Computes a 64-bit FNV-1a hash over the sidecar's package.json, package-lock.json, tsconfig*.json
 * and every file under src/, and keeps it as 16 hex digits in dist/.build-stamp.
 * build_stamp_matches rehashes the folder and compares the result with the stored line. A stamp
 * also counts only while dist/server.js exists.
 */
#include "lib/sidecar_build_stamp.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <vector>

namespace quenvar {

namespace {

namespace fs = std::filesystem;

constexpr const char* kStampFile = "dist/.build-stamp";

// Each byte is xor-ed in, then the hash is multiplied by the 64-bit FNV prime; the multiplication
// wraps modulo 2^64, which the hash relies on.
void fnv1a(std::uint64_t& hash, std::string_view bytes) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
}

std::vector<fs::path> stamped_files(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code error;
  // Errors go into `error` instead of throwing, so a missing src/ or an unreadable folder just
  // leaves those files out of the hash.
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    auto name = entry.path().filename().string();
    if (entry.is_regular_file() && (name == "package.json" || name == "package-lock.json" ||
                                    (name.starts_with("tsconfig") && name.ends_with(".json")))) {
      files.push_back(entry.path());
    }
  }
  for (auto it = fs::recursive_directory_iterator(dir / "src", error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  // Sorting makes the hash independent of the order in which the directory iterators list entries.
  std::ranges::sort(files);
  return files;
}

}  // namespace

std::string sidecar_source_hash(const fs::path& sidecar_dir) {
  // The 64-bit FNV offset basis, the standard starting value.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const fs::path& file : stamped_files(sidecar_dir)) {
    std::ifstream in(file, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // Each file adds its relative path, a NUL, then its bytes. Renaming a file therefore changes
    // the hash, and moving the whole folder does not.
    fnv1a(hash, fs::relative(file, sidecar_dir).generic_string());
    fnv1a(hash, std::string_view("\0", 1));
    fnv1a(hash, content);
  }
  std::ostringstream text;
  // Zero-padded to a fixed 16 digits, e.g. a hash of 0xab is written as "00000000000000ab".
  text << std::hex << std::setw(16) << std::setfill('0') << hash;
  return text.str();
}

bool build_stamp_matches(const fs::path& sidecar_dir) {
  if (!fs::exists(sidecar_dir / "dist/server.js")) return false;
  std::ifstream in(sidecar_dir / kStampFile);
  std::string stamp;
  std::getline(in, stamp);
  // A missing or empty stamp file gives an empty line, which never matches.
  return !stamp.empty() && stamp == sidecar_source_hash(sidecar_dir);
}

void write_build_stamp(const fs::path& sidecar_dir) {
  std::ofstream(sidecar_dir / kStampFile) << sidecar_source_hash(sidecar_dir) << '\n';
}

}  // namespace quenvar
