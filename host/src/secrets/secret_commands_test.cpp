/*
 * Runs the secret commands against a FileSecretStore in a temporary directory, invoking each body
 * as the dispatcher would once Registry::read_args has checked the arguments. The tests cover
 * every command's mode and grant flag, the store, read and delete round trip with missing and null
 * ids and a value of the largest allowed size, the exact refusal texts for bad keys and values,
 * and a store failure whose error keeps the file store's reason.
 */
#include "secrets/secret_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/json.h"
#include "platform/fake/fake_application.h"
#include "secrets/file_secret_store.h"
#include "testing/temp_dir.h"

namespace quenvar::secrets {
namespace {

namespace fs = std::filesystem;

class SecretCommandsTest : public testing::Test {
 protected:
  // Runs `name` as the dispatcher would: arguments read and checked first.
  Result<Json> call(const std::string& name, const Json& args) {
    // Looks the command up by its name field through a projection.
    const auto found = std::ranges::find(commands_, name, &Command::name);
    if (found == commands_.end()) return fail("no command " + name);
    // Argument errors end the call here, as they would before the dispatcher ran the body.
    auto checked = Registry::read_args(*found, args);
    if (!checked) return fail(checked.error());
    // The window given to every body is "settings".
    CommandContext context{app_, "settings"};
    return found->body(*checked, context);
  }

  fs::path file() const { return temp_.path() / "secrets.json"; }

  test_support::TempDir temp_;
  // Declared after temp_, so the directory exists when the store is built on its path.
  std::vector<Command> commands_ = secret_commands(std::make_shared<FileSecretStore>(temp_.path()));
  platform::FakeApplication app_;
};

TEST_F(SecretCommandsTest, AllRunAsTasksForGrantedWindowsOnly) {
  std::set<std::string> names;
  for (const Command& command : commands_) {
    names.insert(command.name);
    EXPECT_EQ(command.mode, RunMode::kTask) << command.name;
    EXPECT_TRUE(command.needs_grant) << command.name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"read_secret", "store_secret", "delete_secret",
                                          "secret_storage"}));
}

TEST_F(SecretCommandsTest, StoreReadAndDeleteAnswerThePage) {
  const Json openai = {{"kind", "api-key"}, {"id", "openai"}};
  EXPECT_EQ(call("read_secret", openai), Json(nullptr));
  EXPECT_EQ(call("store_secret", {{"kind", "api-key"}, {"id", "openai"}, {"value", "sk-1"}}),
            Json(nullptr));
  EXPECT_EQ(call("read_secret", openai), Json("sk-1"));

  // No id and a null id are both the empty one.
  EXPECT_EQ(call("store_secret", {{"kind", "google-tokens"}, {"value", "{}"}}), Json(nullptr));
  // Stored with no id, then read with a null id: both mean the empty id, so the value is found.
  EXPECT_EQ(call("read_secret", {{"kind", "google-tokens"}, {"id", nullptr}}), Json("{}"));

  // The largest value allowed goes in whole.
  const std::string largest(kMaxValueBytes, 'k');
  // The id uses every punctuation character an id may hold.
  EXPECT_EQ(call("store_secret", {{"kind", "api-key"}, {"id", "x.y_z:1@a-b"}, {"value", largest}}),
            Json(nullptr));
  EXPECT_EQ(call("read_secret", {{"kind", "api-key"}, {"id", "x.y_z:1@a-b"}}), Json(largest));

  EXPECT_EQ(call("delete_secret", openai), Json(nullptr));
  // A second delete of the same key still answers null.
  EXPECT_EQ(call("delete_secret", openai), Json(nullptr));
  EXPECT_EQ(call("read_secret", openai), Json(nullptr));
  EXPECT_EQ(call("secret_storage", Json::object()), (Json{{"backend", "file"}}));
}

TEST_F(SecretCommandsTest, RefusesBadKeysAndValuesWithoutRepeatingThem) {
  // Compared by equality below, so these must match check_key's texts character for character.
  const std::string kind_rule = "the secret's kind must be 1 to 64 of a-z, 0-9 and \"-\"";
  const std::string id_rule = "the secret's id must be at most 128 of A-Z, a-z, 0-9 and \"-_.:@\"";
  const struct {
    std::string kind;
    std::string id;
    std::string value;
    std::string why;
  } cases[] = {
      {"", "openai", "v", kind_rule},
      {"API-KEY", "openai", "v", kind_rule},
      {"api key", "openai", "v", kind_rule},
      {std::string(65, 'k'), "openai", "v", kind_rule},
      {"api-key", "../sk-looks-secret", "v", id_rule},
      {"api-key", "with space", "v", id_rule},
      {"api-key", std::string(129, 'i'), "v", id_rule},
      {"api-key", "openai", std::string(kMaxValueBytes + 1, 'k'),
       "the value is longer than 64 KiB"},
      {"api-key", "openai", std::string("sk-\0tail", 8), "the value contains a NUL character"},
      {"api-key", "openai", "sk-\xff", "the value is not valid UTF-8 text"},
  };
  for (const auto& c : cases) {
    const Json key = {{"kind", c.kind}, {"id", c.id}};
    Json with_value = key;
    with_value["value"] = c.value;
    EXPECT_EQ(call("store_secret", with_value),
              Result<Json>(fail("Failed to store secret: " + c.why)))
        << c.why;
    // Cases whose fault lies only in the value have a valid key, so read and delete are checked
    // just for the key cases.
    if (c.value == "v") {
      EXPECT_EQ(call("read_secret", key), Result<Json>(fail("Failed to read secret: " + c.why)));
      EXPECT_EQ(call("delete_secret", key),
                Result<Json>(fail("Failed to delete secret: " + c.why)));
    }
  }
  // No refused call may create the secrets file.
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SecretCommandsTest, AStoreFailureKeepsItsReasonAndNotTheValue) {
  // A symbolic link at secrets.json makes the file store refuse to write; the error must name the
  // path and not the value.
  fs::create_symlink(temp_.path() / "elsewhere", file());
  auto stored = call("store_secret", {{"kind", "api-key"}, {"id", "openai"}, {"value", "sk-9"}});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "Failed to store secret: \"" + file().native() +
                                "\" is a symbolic link; not following it");
}

}  // namespace
}  // namespace quenvar::secrets
