/*
 * Backs the store tests' fixture. SetUp creates the uploads folder under a temporary root, points
 * QUENVAR_PROJECT_ROOT at that root and loads the file commands. After that, store() and call()
 * both reach the same root and share one mutex.
 */
#include "file_storage/testing/store_fixture.h"

#include <stdexcept>

#include "file_storage/commands.h"
#include "file_storage/file_io.h"
#include "platform/fake/fake_application.h"

namespace quenvar::file_storage::test_support {

namespace fs = std::filesystem;

// This destructor body runs before the inherited destructor, so the background removals finish
// before the folder itself is deleted.
TempDir::~TempDir() { wait_for_background_removals(); }

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

void StoreTest::SetUp() {
  fs::create_directories(uploads());
  env_.set("QUENVAR_PROJECT_ROOT", root_.path().string());
  commands_ = file_storage_commands();
}

FileStorage StoreTest::store() const {
  auto opened = FileStorage::open_at(root_.path(), mutex_);
  // A store that fails to open throws, so the test stops with the error text instead of going on
  // with an empty result.
  if (!opened) throw std::runtime_error(opened.error());
  return *opened;
}

fs::path StoreTest::source_file(const std::string& name, const std::string& content) const {
  fs::path path = outside_.path() / name;
  write_file_text(path, content);
  return path;
}

Result<Json> StoreTest::call(const std::string& name, const Json& args) {
  for (const Command& command : commands_) {
    if (command.name != name) continue;
    // Arguments go through the registry's check first; a rejected argument set returns that error
    // without running the body.
    auto checked = Registry::read_args(command, args);
    if (!checked) return fail(checked.error());
    platform::FakeApplication app;  // the file commands never use it
    CommandContext context{app, ""};
    return command.body(*checked, context);
  }
  // Reached only when no registered command carries the name.
  return fail(unknown_command_error(name));
}

}  // namespace quenvar::file_storage::test_support
