/*
 * Maps the page's secret commands onto SecretStore calls. Each body parses a SecretKey from the
 * arguments with key_from, checks it (and, for store_secret, the value), calls the store and turns
 * the result into Json. Argument errors come back prefixed with the action. Store errors go
 * through failed, which logs the key with the reason and returns only the reason. secret_commands
 * builds the four Command entries, each lambda holding its own copy of the shared store pointer,
 * so the store lives as long as any command does.
 */
#include "secrets/secret_commands.h"

#include <string>
#include <utility>

#include "base/json.h"
#include "base/log.h"

namespace quenvar::secrets {

namespace {

std::vector<ArgSpec> key_args() {
  return {{.key = "kind", .type = ArgType::kText},
          {.key = "id", .type = ArgType::kText, .optional = true}};
}

Result<SecretKey> key_from(const Args& args) {
  auto kind = args.text("kind");
  if (!kind) return fail(kind.error());
  auto id = args.text("id");  // left out: the kind's only secret
  SecretKey key{.kind = **kind, .id = id ? **id : ""};
  // The key is checked here, so no store and no log line sees one that check_key refuses.
  if (auto valid = check_key(key); !valid) return fail(valid.error());
  return key;
}

// The failure as the page sees it, and as the log keeps it. The key is
// checked by then, so it is safe to show.
std::unexpected<std::string> failed(const std::string& what, const SecretKey& key,
                                    const std::string& why) {
  // The log names kind and id but never the value; the page's text leaves the key out and keeps
  // the store's reason.
  log_error("[Secrets] Failed to " + what + " " + key.kind + "/" + key.id + ": " + why);
  return fail("Failed to " + what + " secret: " + why);
}

Result<Json> read_secret(SecretStore& store, const Args& args) {
  auto key = key_from(args);
  if (!key) return fail("Failed to read secret: " + key.error());
  auto value = store.read(*key);
  if (!value) return failed("read", *key, value.error());
  std::optional<std::string>& found = *value;
  // Absent becomes Json null, which the page can tell apart from a stored empty string.
  return found ? Json(std::move(*found)) : Json(nullptr);
}

Result<Json> store_secret(SecretStore& store, const Args& args) {
  auto key = key_from(args);
  if (!key) return fail("Failed to store secret: " + key.error());
  auto given = args.text("value");
  if (!given) return fail("Failed to store secret: " + given.error());
  const std::string& value = **given;
  if (auto valid = check_value(value); !valid)
    return fail("Failed to store secret: " + valid.error());
  if (auto stored = store.write(*key, value); !stored) return failed("store", *key, stored.error());
  // Only the value's size is logged.
  log_info("[Secrets] Stored " + key->kind + "/" + key->id + " (" + std::to_string(value.size()) +
           " bytes)");
  return Json(nullptr);
}

Result<Json> delete_secret(SecretStore& store, const Args& args) {
  auto key = key_from(args);
  if (!key) return fail("Failed to delete secret: " + key.error());
  if (auto erased = store.erase(*key); !erased) return failed("delete", *key, erased.error());
  log_info("[Secrets] Deleted " + key->kind + "/" + key->id);
  return Json(nullptr);
}

}  // namespace

std::vector<Command> secret_commands(const std::shared_ptr<SecretStore>& store) {
  // A copy of the key arguments with "value" appended, so store_secret takes kind, id and value.
  std::vector<ArgSpec> store_args = key_args();
  store_args.push_back({.key = "value", .type = ArgType::kText});
  return {
      {.name = "read_secret",
       .args = key_args(),
       .mode = RunMode::kTask,
       .body = [store](const Args& args, CommandContext&) { return read_secret(*store, args); },
       .needs_grant = true},
      {.name = "store_secret",
       .args = std::move(store_args),
       .mode = RunMode::kTask,
       .body = [store](const Args& args, CommandContext&) { return store_secret(*store, args); },
       .needs_grant = true},
      {.name = "delete_secret",
       .args = key_args(),
       .mode = RunMode::kTask,
       .body = [store](const Args& args, CommandContext&) { return delete_secret(*store, args); },
       .needs_grant = true},
      {.name = "secret_storage",
       .mode = RunMode::kTask,
       .body = [store](const Args&, CommandContext&) -> Result<Json> {
         // Answers from whichever backend the store was built on, through backend_name.
         return Json{{"backend", std::string(backend_name(store->backend()))}};
       },
       .needs_grant = true},
  };
}

}  // namespace quenvar::secrets
