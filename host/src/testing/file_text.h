// Whole-file reads and writes for checking what code under test left behind.
#pragma once

#include <filesystem>
#include <string>

namespace quenvar::test_support {

// The file's bytes; "" when it cannot be read.
std::string file_text(const std::filesystem::path& path);
// Replaces the file's contents.
void write_file_text(const std::filesystem::path& path, const std::string& text);

}  // namespace quenvar::test_support
