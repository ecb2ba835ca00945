// A scratch folder for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace quenvar::secrets::testing_support {

class TempFolder {
 public:
  TempFolder() {
    // The pattern is held in a std::string because mkdtemp writes the chosen name into the buffer
    // in place.
    std::string pattern = (std::filesystem::temp_directory_path() / "quenvar-secrets-XXXXXX");
    // On failure path_ stays empty.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    // Errors are dropped because a destructor must not throw, and a folder already removed is
    // fine.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Reads in binary mode, so bytes come back unchanged; a file that cannot be opened gives an empty
// string.
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace quenvar::secrets::testing_support
