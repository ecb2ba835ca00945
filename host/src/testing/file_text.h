// Whole-file reads and writes, and permission bits, for checking what code
// under test left behind.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace quenvar::test_support {

// The file's bytes; "" when it cannot be read.
std::string file_text(const std::filesystem::path& path);
// Replaces the file's contents.
void write_file_text(const std::filesystem::path& path, const std::string& text);
// The permission bits of the path itself, not of what a link there points
// to (e.g. 0600); 0 when nothing is there.
mode_t mode_of(const std::filesystem::path& path);

}  // namespace quenvar::test_support
