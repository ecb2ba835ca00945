/*
 * Whole-file reads and truncating writes in binary mode, so bytes pass through unchanged, plus
 * permission bits taken with lstat so links are not followed.
 */
#include "testing/file_text.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace quenvar::test_support {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits.
  return info.st_mode & 07777;
}

}  // namespace quenvar::test_support
