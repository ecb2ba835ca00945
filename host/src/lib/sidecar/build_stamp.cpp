/*
 * Hashes the sidecar's manifest files and everything under src/ and scripts/, and stores or
 * compares that hash as a one-line stamp in dist/. stamped_files gathers the paths and sorts them.
 * sidecar_source_hash folds each file's relative path, a zero byte and the file's content into one
 * 64-bit FNV-1a value, printed as 16 hex digits. build_stamp_matches needs dist/server.js to exist
 * and the stamp's first line to equal a fresh hash. write_build_stamp records the hash after a
 * build.
 */
#include "lib/sidecar/build_stamp.h"

#include <algorithm>
#include <cerrno>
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

// Mixes bytes into the running hash in place, so calls chain: hashing "ab" in one call gives the
// same value as "a" then "b".
void fnv1a(std::uint64_t& hash, std::string_view bytes) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
}

std::unexpected<std::string> unreadable(const fs::path& path, const std::error_code& error) {
  return fail("Failed to read sidecar sources: " + path.string() + ": " + error.message());
}

// A link to nothing is no source; clears the error so the walk goes on.
bool is_dangling(std::error_code& error) {
  if (error != std::errc::no_such_file_or_directory) return false;
  error.clear();
  return true;
}

// Top-level entries are kept by name only (package.json, package-lock.json, tsconfig*.json), while
// src/ and scripts/ are walked whole. Regular files are kept, including symlinks that resolve to
// regular files.
Result<std::vector<fs::path>> stamped_files(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator top(dir, error);
  for (; !error && top != fs::directory_iterator(); top.increment(error)) {
    auto name = top->path().filename().string();
    if (name != "package.json" && name != "package-lock.json" &&
        !(name.starts_with("tsconfig") && name.ends_with(".json"))) {
      continue;
    }
    bool regular = top->is_regular_file(error);
    if (is_dangling(error)) continue;
    if (error) return unreadable(top->path(), error);
    if (regular) files.push_back(top->path());
  }
  if (error) return unreadable(dir, error);
  // scripts/ holds the bundler's settings: a change there changes the build.
  for (const char* folder : {"src", "scripts"}) {
    // A missing folder adds nothing, and only a failing exists check goes on to the walk.
    if (!fs::exists(dir / folder, error) && !error) continue;
    fs::recursive_directory_iterator it(dir / folder, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      bool regular = it->is_regular_file(error);
      if (is_dangling(error)) continue;
      if (error) return unreadable(it->path(), error);
      if (regular) files.push_back(it->path());
    }
    if (error) return unreadable(dir / folder, error);
  }
  // Sorting fixes the order, so the same tree gives the same hash whatever order the directory
  // iterators return.
  std::ranges::sort(files);
  return files;
}

}  // namespace

Result<std::string> sidecar_source_hash(const fs::path& sidecar_dir) {
  auto files = stamped_files(sidecar_dir);
  if (!files) return fail(files.error());
  std::uint64_t hash = 14695981039346656037ULL;
  for (const fs::path& file : *files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return unreadable(file, std::error_code(errno, std::generic_category()));
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // The path goes in before a zero byte and the content, so renaming a file changes the hash and
    // a name cannot run into its content.
    fnv1a(hash, fs::relative(file, sidecar_dir).generic_string());
    fnv1a(hash, std::string_view("\0", 1));
    fnv1a(hash, content);
  }
  std::ostringstream text;
  // Zero-padded to a fixed width: a hash of 0xabc prints as 0000000000000abc.
  text << std::hex << std::setw(16) << std::setfill('0') << hash;
  return text.str();
}

Result<bool> build_stamp_matches(const fs::path& sidecar_dir) {
  std::error_code error;
  // Without the built script there is nothing to reuse, so any stamp is ignored; exists also
  // returns false when it fails.
  if (!fs::exists(sidecar_dir / "dist/server.js", error)) return false;
  // A missing stamp file leaves stamp empty, which counts as a mismatch. The hash is still
  // computed, so unreadable sources fail here too.
  std::ifstream in(sidecar_dir / kStampFile);
  std::string stamp;
  std::getline(in, stamp);
  auto hash = sidecar_source_hash(sidecar_dir);
  if (!hash) return fail(hash.error());
  return !stamp.empty() && stamp == *hash;
}

Result<> write_build_stamp(const fs::path& sidecar_dir) {
  auto hash = sidecar_source_hash(sidecar_dir);
  if (!hash) return fail(hash.error());
  std::ofstream(sidecar_dir / kStampFile) << *hash << '\n';
  return {};
}

}  // namespace quenvar
