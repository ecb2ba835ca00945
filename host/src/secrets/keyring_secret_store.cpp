/*
 * Keeps each secret as one Secret Service item, reached through libsecret and found by three
 * string attributes (application, kind and id) under one fixed schema. connect_keyring probes the
 * bus within the timeout, opens the service and asks once to unlock the default collection, and
 * only then hands out a KeyringSecretStore that owns the service. read and erase go through
 * search, which builds the attribute table from the key and takes the returned items into a
 * vector. write stores straight into the default collection. One mutex serialises all three calls,
 * and keyring_error turns every GError into text, with the locked case mapped to one fixed
 * message.
 */
#include "secrets/keyring_secret_store.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "base/glib_ptr.h"
#include "secrets/secret_labels.h"
#include "secrets/secret_service_probe.h"

namespace quenvar::secrets {

namespace {

// Stored with every item and matched by every search: changing any of them
// would hide the items stored so far, so they stay as they are even if the
// product is renamed.
constexpr const char* kSchemaName = "com.orvadel.quenvar.Secret";
constexpr const char* kApplication = "quenvar";

constexpr const char* kLocked = "the keyring is locked and was not unlocked";

// A function-local static, so the schema is built once and its address stays valid for every
// libsecret call; the nullptr entry ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      .name = kSchemaName,
      .flags = SECRET_SCHEMA_NONE,
      .attributes = {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                     {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
                     {"id", SECRET_SCHEMA_ATTRIBUTE_STRING},
                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return &kSchema;
}

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

using Items = std::vector<GObjectPtr<SecretItem>>;

// Points into `key`, which must outlive the table.
HashTablePtr attributes_of(const SecretKey& key) {
  // Made without destroy functions, so dropping the table frees neither keys nor values; the
  // const_casts only fit GHashTable's void* slots.
  HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("application"),
                      const_cast<char*>(kApplication));
  g_hash_table_insert(table.get(), const_cast<char*>("kind"), const_cast<char*>(key.kind.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("id"), const_cast<char*>(key.id.c_str()));
  return table;
}

std::string keyring_error(GError* error) {
  // The locked error always reads as kLocked, whatever text the service gave, so callers and tests
  // can compare it for equality.
  if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
    g_error_free(error);
    return kLocked;
  }
  return error_text(error);
}

Items take_items(GList* list) {
  Items items;
  // Only the list cells are freed below; each item reference is handed to the GObjectPtr built
  // from it.
  for (GList* node = list; node != nullptr; node = node->next) {
    items.emplace_back(static_cast<SecretItem*>(node->data));
  }
  g_list_free(list);
  return items;
}

Result<std::string> secret_of(SecretItem* item) {
  // A locked item has no readable secret, so this fails before asking for one.
  if (secret_item_get_locked(item)) return fail(kLocked);
  SecretValuePtr value(secret_item_get_secret(item));
  // A search with SECRET_SEARCH_LOAD_SECRETS usually loaded the value already; otherwise it is
  // fetched with a blocking call and read again.
  if (!value) {
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(item, nullptr, &error)) return fail(keyring_error(error));
    value.reset(secret_item_get_secret(item));
  }
  if (!value) return fail("the keyring handed out no value");
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // Built from pointer and length rather than as a C string, so a stored empty value comes back as
  // "".
  return std::string(bytes, length);
}

bool is_locked(const GObjectPtr<SecretItem>& item) { return secret_item_get_locked(item.get()); }

class KeyringSecretStore final : public SecretStore {
 public:
  explicit KeyringSecretStore(GObjectPtr<SecretService> service) : service_(std::move(service)) {}

  Result<std::optional<std::string>> read(const SecretKey& key) override {
    std::scoped_lock lock(mutex_);
    auto items = search(
        key, static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS));
    if (!items) return fail(items.error());
    // No matching item is not an error: the key reads as absent.
    if (items->empty()) return std::nullopt;
    return secret_of(items->front().get());
  }

  Result<> write(const SecretKey& key, std::string_view value) override {
    std::scoped_lock lock(mutex_);
    const HashTablePtr attributes = attributes_of(key);
    const SecretValuePtr secret(
        secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
    const std::string label = secret_label(key);
    GError* error = nullptr;
    // Replaces the item with the same attributes; prompts to unlock first.
    if (!secret_service_store_sync(service_.get(), schema(), attributes.get(),
                                   SECRET_COLLECTION_DEFAULT, label.c_str(), secret.get(), nullptr,
                                   &error)) {
      return fail(keyring_error(error));
    }
    return {};
  }

  Result<> erase(const SecretKey& key) override {
    std::scoped_lock lock(mutex_);
    auto items =
        search(key, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK));
    if (!items) return fail(items.error());
    // All or none: a copy left in a locked collection would still be found.
    if (std::ranges::any_of(*items, is_locked)) return fail(kLocked);
    // A delete that fails midway leaves the earlier deletions done; a key with no items succeeds
    // without deleting anything.
    for (const auto& item : *items) {
      GError* error = nullptr;
      if (!secret_item_delete_sync(item.get(), nullptr, &error)) return fail(keyring_error(error));
    }
    return {};
  }

  SecretBackend backend() override { return SecretBackend::kKeyring; }

 private:
  // Locked matches are found too; with SECRET_SEARCH_UNLOCK the service is
  // asked to unlock them, and those the user leaves locked stay locked.
  Result<Items> search(const SecretKey& key, SecretSearchFlags flags) {
    const HashTablePtr attributes = attributes_of(key);
    GError* error = nullptr;
    GList* found = secret_service_search_sync(service_.get(), schema(), attributes.get(), flags,
                                              nullptr, &error);
    // Checked on `error`, not on `found`, because an empty result is also a nullptr list.
    if (error != nullptr) return fail(keyring_error(error));
    return take_items(found);
  }

  // Held by read, write and erase for their whole call, including any prompt.
  std::mutex mutex_;
  GObjectPtr<SecretService> service_;
};

// Asks once, up front, so that a keyring the user keeps locked sends the
// secrets to the file instead of failing every later call.
Result<> unlock_default_collection(SecretService* service) {
  GError* error = nullptr;
  GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  if (!collection) {
    // No default collection yet: the first write has the service make one.
    if (error == nullptr) return {};
    return fail("the keyring's default collection cannot be read (" + keyring_error(error) + ")");
  }
  if (!secret_collection_get_locked(collection.get())) return {};
  // A one-node list on the stack, so it is never freed; only `unlocked`, filled by the service, is
  // freed along with its references.
  GList objects{.data = collection.get(), .next = nullptr, .prev = nullptr};
  GList* unlocked = nullptr;
  const gint count = secret_service_unlock_sync(service, &objects, nullptr, &unlocked, &error);
  g_list_free_full(unlocked, g_object_unref);
  if (error != nullptr) return fail(keyring_error(error));
  // The count is the number of objects unlocked, so 0 with no error means the prompt was
  // dismissed.
  if (count < 1) return fail(kLocked);
  return {};
}

}  // namespace

Result<std::unique_ptr<SecretStore>> connect_keyring(std::chrono::milliseconds timeout) {
  // The probe's error is passed on unchanged, and the service is opened only after it succeeds.
  if (auto reached = probe_secret_service(timeout); !reached) return fail(reached.error());
  GError* error = nullptr;
  GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
  if (!service) return fail("the Secret Service cannot be opened (" + keyring_error(error) + ")");
  // A declined unlock fails the connection, so no store is handed out for a collection the user
  // keeps locked.
  if (auto usable = unlock_default_collection(service.get()); !usable) return fail(usable.error());
  return std::make_unique<KeyringSecretStore>(std::move(service));
}

}  // namespace quenvar::secrets
