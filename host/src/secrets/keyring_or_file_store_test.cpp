/*
 * Tests KeyringOrFileStore with a fake keyring whose contents live in a shared KeyringState that
 * the test keeps, and a real FileSecretStore in a temporary folder. The store helper counts
 * connect attempts and fails to connect when given a null state, so a test can check that the
 * choice is made lazily and once. Secrets are seeded through a separate FileSecretStore over the
 * same folder before the store under test is built, so any move into the keyring happens on its
 * first call.
 */
#include "secrets/keyring_or_file_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <utility>

#include "secrets/testing/keys.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quenvar::secrets {
namespace {

namespace fs = std::filesystem;
using test_support::file_text;
using test_support::TempDir;

using testing_support::kGoogle;
using testing_support::kOpenAi;

// What the fake keyring holds, kept by the test after the store takes the
// keyring over.
struct KeyringState {
  // Keyed by the pair of kind and id, the two parts of a SecretKey.
  std::map<std::pair<std::string, std::string>, std::string> items;
  // Writes after this many succeed fail as a declined unlock would.
  std::size_t writes_allowed = SIZE_MAX;
};

class FakeKeyring final : public SecretStore {
 public:
  explicit FakeKeyring(std::shared_ptr<KeyringState> state) : state_(std::move(state)) {}

  Result<std::optional<std::string>> read(const SecretKey& key) override {
    auto found = state_->items.find({key.kind, key.id});
    if (found == state_->items.end()) return std::nullopt;
    return found->second;
  }
  Result<> write(const SecretKey& key, std::string_view value) override {
    // Once the count reaches zero every later write fails; writes_allowed = 1 lets exactly one
    // secret through.
    if (state_->writes_allowed == 0) return fail("the keyring is locked and was not unlocked");
    --state_->writes_allowed;
    state_->items[{key.kind, key.id}] = value;
    return {};
  }
  Result<> erase(const SecretKey& key) override {
    state_->items.erase({key.kind, key.id});
    return {};
  }
  SecretBackend backend() override { return SecretBackend::kKeyring; }

 private:
  std::shared_ptr<KeyringState> state_;
};

class KeyringOrFileStoreTest : public testing::Test {
 protected:
  fs::path file() const { return temp_.path() / "secrets.json"; }

  // A store whose keyring is the fake, or none when `state` is null.
  KeyringOrFileStore store(const std::shared_ptr<KeyringState>& state) {
    // Captures state by value, so each connect makes a new FakeKeyring over the same shared state,
    // and captures this to count the attempts in connects_.
    return {[this, state]() -> Result<std::unique_ptr<SecretStore>> {
              ++connects_;
              if (!state) return fail("no D-Bus session bus");
              return std::make_unique<FakeKeyring>(state);
            },
            std::make_unique<FileSecretStore>(temp_.path())};
  }

  void put_in_file(const SecretKey& key, const std::string& value) {
    // A separate store over the same folder writes the file directly, with no keyring choice
    // involved.
    ASSERT_TRUE(FileSecretStore(temp_.path()).write(key, value));
  }

  TempDir temp_;
  int connects_ = 0;
};

TEST_F(KeyringOrFileStoreTest, WithoutAKeyringUsesTheFileAndAsksOnlyOnce) {
  auto secrets = store(nullptr);
  // Building the store connects to nothing; the first backend() call makes the choice.
  EXPECT_EQ(connects_, 0) << "nothing is asked before the first use";
  EXPECT_EQ(secrets.backend(), SecretBackend::kFile);
  ASSERT_TRUE(secrets.write(kOpenAi, "sk-open"));
  EXPECT_EQ(secrets.read(kOpenAi), "sk-open");
  EXPECT_TRUE(fs::exists(file()));
  // Three calls and one connect: the choice is made once and kept.
  EXPECT_EQ(connects_, 1);
}

TEST_F(KeyringOrFileStoreTest, MovesTheFilesSecretsIntoTheKeyringThenRemovesTheFile) {
  put_in_file(kOpenAi, "sk-open");
  put_in_file(kGoogle, "{\"access_token\": \"ya29\"}");
  auto state = std::make_shared<KeyringState>();
  auto secrets = store(state);

  EXPECT_EQ(secrets.backend(), SecretBackend::kKeyring);
  // Both file secrets reached the keyring before the file was removed.
  EXPECT_EQ(state->items.size(), 2u);
  EXPECT_EQ(secrets.read(kOpenAi), "sk-open");
  EXPECT_EQ(secrets.read(kGoogle), "{\"access_token\": \"ya29\"}");
  EXPECT_FALSE(fs::exists(file()));
  // Later writes go to the keyring only, and the file is not made again.
  ASSERT_TRUE(secrets.write(kOpenAi, "sk-new"));
  EXPECT_EQ(state->items.at(std::make_pair("api-key", "openai")), "sk-new");
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(KeyringOrFileStoreTest, AKeyringThatRefusesAnyOfThemLeavesTheFileWholeAndInUse) {
  put_in_file(kOpenAi, "sk-open");
  put_in_file(kGoogle, "tokens");
  const std::string before = file_text(file());
  // The first of the two moves succeeds and the second fails, so the file must stay whole and
  // remain the store in use.
  auto state = std::make_shared<KeyringState>(KeyringState{.writes_allowed = 1});
  auto secrets = store(state);

  EXPECT_EQ(secrets.backend(), SecretBackend::kFile);
  // The copy already in the keyring does not matter: the file is byte for byte the same as before.
  EXPECT_EQ(file_text(file()), before);
  EXPECT_EQ(secrets.read(kOpenAi), "sk-open");
  EXPECT_EQ(secrets.read(kGoogle), "tokens");
}

TEST_F(KeyringOrFileStoreTest, AFileItCannotReadIsLeftAsItIsAndTheKeyringIsUsed) {
  // Cut-short JSON, so entries() fails and no move is tried.
  std::ofstream(file()) << R"({"api-key": )";
  auto state = std::make_shared<KeyringState>();
  auto secrets = store(state);

  EXPECT_EQ(secrets.backend(), SecretBackend::kKeyring);
  ASSERT_TRUE(secrets.write(kOpenAi, "sk-open"));
  // The unreadable file is untouched even after a write through the keyring.
  EXPECT_EQ(file_text(file()), R"({"api-key": )");
}

}  // namespace
}  // namespace quenvar::secrets
