// A scratch folder for one test.
#pragma once

#include <filesystem>

namespace quenvar::test_support {

// A fresh folder under the system's temporary folder, removed with everything
// in it when this goes. Throws when none can be made: a test cannot go on
// without it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  TempDir(TempDir&&) = delete;
  TempDir& operator=(TempDir&&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quenvar::test_support
