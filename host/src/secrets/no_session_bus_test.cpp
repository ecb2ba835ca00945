#include <gtest/gtest.h>

#include "secrets/keyring_or_file_store.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar::secrets {
namespace {

// The real connection, not a stand-in: with the session bus's address
// pointing nowhere, the store must settle on the file. Nothing in this
// program has used the bus before, so GLib reads the address afresh.
TEST(NoSessionBus, TheStoreFallsBackToThePrivateFile) {
  test_support::TempDir temp;
  const std::string nowhere = "unix:path=" + (temp.path() / "no-bus").native();
  test_support::ScopedEnv env;
  env.set("DBUS_SESSION_BUS_ADDRESS", nowhere);

  auto secrets = open_secret_store({.data_dir = temp.path() / "data"});
  EXPECT_EQ(secrets->backend(), SecretBackend::kFile);
  ASSERT_TRUE(secrets->write({.kind = "api-key", .id = "openai"}, "sk-open"));
  EXPECT_EQ(secrets->read({.kind = "api-key", .id = "openai"}), "sk-open");
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "data" / "secrets.json"));
}

}  // namespace
}  // namespace quenvar::secrets
