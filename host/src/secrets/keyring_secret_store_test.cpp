// Against a real Secret Service: run through testing/with_private_keyring.sh
// (ctest does), which gives this program a private bus and keyring.
#include "secrets/keyring_secret_store.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <memory>

#include "secrets/file_secret_store.h"
#include "secrets/keyring_or_file_store.h"
#include "secrets/testing/keys.h"
#include "testing/temp_dir.h"

namespace quenvar::secrets {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// Time the private service gets to answer each probe.
constexpr std::chrono::seconds kProbeTimeout{5};

using testing_support::kAbsent;
using testing_support::kGoogle;
using testing_support::kOpenAi;
// Must match the store's text exactly, since the locked-keyring test compares errors by equality.
const std::string kLocked = "the keyring is locked and was not unlocked";

// The command's standard output and error together.
std::string run(const std::string& command) {
  std::string output;
  // pclose is the deleter, so the pipe is closed on every return; " 2>&1" adds the error stream to
  // the output.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
  // A failed popen gives empty output, read the same as a command that printed nothing.
  if (!pipe) return output;
  std::array<char, 4096> buffer{};
  while (size_t got = ::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
    output.append(buffer.data(), got);
  }
  return output;
}

// command -v prints the tool's path only when it exists, so empty output means it is not
// installed.
bool has_secret_tool() { return run("command -v secret-tool") != ""; }

std::string attributes_of(const SecretKey& key) {
  // The id is single-quoted for the shell; check_key lets no quote into an id, and kinds hold only
  // a-z, 0-9 and "-".
  return "application quenvar kind " + key.kind + " id '" + key.id + "'";
}

// Locks the default collection as the desktop does on a timer or at
// suspend; unlocking it again takes a person at the prompt.
void lock_default_collection() {
  GError* error = nullptr;
  // Talks to the service over D-Bus directly: ReadAlias turns "default" into the collection's
  // object path, then Lock is called with it. "&o" borrows the path from `alias`, so `alias` is
  // released only after Lock.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr) << error->message;
  GVariant* alias = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
      "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
      -1, nullptr, &error);
  ASSERT_NE(alias, nullptr) << error->message;
  const gchar* collection = nullptr;
  g_variant_get(alias, "(&o)", &collection);
  const gchar* paths[] = {collection};
  GVariant* locked = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
      "Lock", g_variant_new("(@ao)", g_variant_new_objv(paths, 1)), nullptr, G_DBUS_CALL_FLAGS_NONE,
      -1, nullptr, &error);
  ASSERT_NE(locked, nullptr) << error->message;
  g_variant_unref(locked);
  g_variant_unref(alias);
  g_object_unref(bus);
}

class KeyringTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::getenv("QUENVAR_PRIVATE_KEYRING") == nullptr) {
      GTEST_SKIP() << "needs the private keyring that testing/with_private_keyring.sh starts "
                      "(ctest runs it so); run alone, this would change your own keyring";
    }
    // Each test connects afresh through connect_keyring, the same path the application takes.
    auto connected = connect_keyring(kProbeTimeout);
    ASSERT_TRUE(connected) << connected.error();
    keyring_ = std::move(*connected);
  }

  std::unique_ptr<SecretStore> keyring_;
};

TEST_F(KeyringTest, StoresReplacesAndForgetsSecrets) {
  EXPECT_EQ(keyring_->backend(), SecretBackend::kKeyring);
  EXPECT_EQ(keyring_->read(kOpenAi), kAbsent);
  ASSERT_TRUE(keyring_->write(kOpenAi, "sk-1"));
  // The second write must replace the first item, not add another.
  ASSERT_TRUE(keyring_->write(kOpenAi, "sk-2"));
  EXPECT_EQ(keyring_->read(kOpenAi), "sk-2");
  EXPECT_EQ(keyring_->read({.kind = "api-key", .id = "claude"}), kAbsent);

  // Multi-line JSON with a non-ASCII character checks that every byte comes back.
  const std::string tokens = "{\n  \"access_token\": \"ya29.é\"\n}";
  ASSERT_TRUE(keyring_->write(kGoogle, tokens));
  EXPECT_EQ(keyring_->read(kGoogle), tokens);
  // An empty value is stored and read back as "", not as absent.
  ASSERT_TRUE(keyring_->write({.kind = "api-key", .id = "empty"}, ""));
  EXPECT_EQ(keyring_->read({.kind = "api-key", .id = "empty"}), "");

  ASSERT_TRUE(keyring_->erase(kOpenAi));
  // Erasing a key that is already gone still succeeds.
  ASSERT_TRUE(keyring_->erase(kOpenAi));
  EXPECT_EQ(keyring_->read(kOpenAi), kAbsent);
  EXPECT_EQ(keyring_->read(kGoogle), tokens);
  ASSERT_TRUE(keyring_->erase(kGoogle));
}

TEST_F(KeyringTest, ItemsCarryTheirAttributesAndALabelTheUserKnows) {
  if (!has_secret_tool()) GTEST_SKIP() << "secret-tool is not installed (Debian: libsecret-tools)";
  const struct {
    SecretKey key;
    std::string label;
  } cases[] = {
      {kOpenAi, "Quenvar: OpenAI API key"},
      {{.kind = "api-key", .id = "my-llm"}, "Quenvar: API key (my-llm)"},
      {kGoogle, "Quenvar: Google account tokens"},
  };
  for (const auto& [key, label] : cases) {
    ASSERT_TRUE(keyring_->write(key, "value of " + key.id));
    ASSERT_TRUE(keyring_->write(key, "new value of " + key.id));
    const std::string found = run("secret-tool search --all " + attributes_of(key));
    EXPECT_NE(found.find("label = " + label + "\n"), std::string::npos) << found;
    // The first and last "label = " sit at the same place only when the search found exactly one
    // item.
    EXPECT_EQ(found.find("label = "), found.rfind("label = ")) << "one item only: " << found;
    EXPECT_NE(found.find("schema = com.orvadel.quenvar.Secret\n"), std::string::npos) << found;
    EXPECT_NE(found.find("attribute.application = quenvar\n"), std::string::npos) << found;
    EXPECT_NE(found.find("attribute.kind = " + key.kind + "\n"), std::string::npos) << found;
    EXPECT_NE(found.find("attribute.id = " + key.id + "\n"), std::string::npos) << found;
    // secret-tool lookup prints the value with nothing after it, so plain equality holds.
    EXPECT_EQ(run("secret-tool lookup " + attributes_of(key)), "new value of " + key.id);
    ASSERT_TRUE(keyring_->erase(key));
    EXPECT_EQ(run("secret-tool search --all " + attributes_of(key)), "");
  }
}

TEST_F(KeyringTest, TheStoreChoosesTheKeyringAndMovesTheFilesKeysIntoIt) {
  TempDir data;
  // The file is written first; opening the combined store should move both keys into the keyring
  // and remove secrets.json.
  ASSERT_TRUE(FileSecretStore(data.path()).write({.kind = "api-key", .id = "gemini"}, "AIza-1"));
  ASSERT_TRUE(FileSecretStore(data.path()).write(kGoogle, "tokens"));

  auto secrets = open_secret_store({.data_dir = data.path(), .probe_timeout = kProbeTimeout});
  EXPECT_EQ(secrets->backend(), SecretBackend::kKeyring);
  EXPECT_FALSE(fs::exists(data.path() / "secrets.json"));
  // Read through keyring_, a separate connection, to show the items are really in the keyring.
  EXPECT_EQ(keyring_->read({.kind = "api-key", .id = "gemini"}), "AIza-1");
  EXPECT_EQ(keyring_->read(kGoogle), "tokens");
  ASSERT_TRUE(secrets->write(kOpenAi, "sk-3"));
  EXPECT_EQ(keyring_->read(kOpenAi), "sk-3");
  EXPECT_FALSE(fs::exists(data.path() / "secrets.json"));

  // Removed again so later tests on this keyring start with these keys absent.
  for (const SecretKey& key : {SecretKey{"api-key", "gemini"}, kGoogle, kOpenAi}) {
    ASSERT_TRUE(secrets->erase(key));
  }
}

// Runs on its own keyring (see CMakeLists.txt): nothing undoes the lock.
class LockedKeyring : public KeyringTest {};

TEST_F(LockedKeyring, ADeclinedUnlockFailsEachCallAndSendsANewStoreToTheFile) {
  // Written before locking so a locked item exists to be read, replaced and erased.
  ASSERT_TRUE(keyring_->write(kOpenAi, "sk-before-lock"));
  lock_default_collection();

  // The service prompts; without a display the prompt fails, as when the
  // user dismisses it.
  const auto read = keyring_->read(kOpenAi);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), kLocked);
  // write fails too, because storing also asks the service to unlock first.
  EXPECT_EQ(keyring_->write(kOpenAi, "sk-new"), Result<>(fail(kLocked)));
  EXPECT_EQ(keyring_->erase(kOpenAi), Result<>(fail(kLocked)));

  TempDir data;
  // A new store's unlock_default_collection is declined as well, so it falls back to the file.
  auto secrets = open_secret_store({.data_dir = data.path(), .probe_timeout = kProbeTimeout});
  EXPECT_EQ(secrets->backend(), SecretBackend::kFile);
  ASSERT_TRUE(secrets->write(kOpenAi, "sk-in-file"));
  EXPECT_TRUE(fs::exists(data.path() / "secrets.json"));
}

}  // namespace
}  // namespace quenvar::secrets
