// Shared pieces of the file store's tests: a temporary project root with an
// "uploads" folder, file helpers and a command context.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "file_storage/file_storage.h"
#include "registry/registry.h"
#include "testing/file_text.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar::file_storage::test_support {

using quenvar::test_support::file_text;
using quenvar::test_support::mode_of;
using quenvar::test_support::write_file_text;

// A scratch folder that first waits for the store's removals in the
// background (a replaced index may still be going), then goes.
class TempDir : public quenvar::test_support::TempDir {
 public:
  TempDir() = default;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  TempDir(TempDir&&) = delete;
  TempDir& operator=(TempDir&&) = delete;
  ~TempDir();
};

std::vector<std::uint8_t> bytes_of(const std::string& text);

// A root with an "uploads" folder; QUENVAR_PROJECT_ROOT points at it while the
// test runs, so the commands find the same store.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;

  FileStorage store() const;
  std::filesystem::path uploads() const { return root_.path() / "uploads"; }
  std::filesystem::path index_file() const { return uploads() / "index.json"; }
  // A source file outside the store, for uploads from a path.
  std::filesystem::path source_file(const std::string& name, const std::string& content) const;

  // Runs a registered command the way the registry does: arguments checked
  // first, then the body.
  Result<Json> call(const std::string& name, const Json& args = Json::object());

  TempDir root_;
  TempDir outside_;
  quenvar::test_support::ScopedEnv env_;
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
  std::vector<Command> commands_;
};

}  // namespace quenvar::file_storage::test_support
