/*
 * Keeps secrets as one JSON object of kinds, each an object of ids to string values, in a file
 * inside a private folder. Every public call takes the mutex, then load opens the folder (creating
 * it if missing) and reads and checks the whole file into a Held, so each call starts from the
 * file as it is now. write and erase change that in-memory copy and save it back through the same
 * folder. A missing file reads as an empty record; a file that fails the check fails every call
 * except clear and is not rewritten.
 */
#include "secrets/file_secret_store.h"

#include <algorithm>
#include <utility>

#include "base/json.h"
#include "base/private_folder.h"
#include "base/quoted.h"

namespace quenvar::secrets {

namespace {

constexpr const char* kFileName = "secrets.json";

// The folder and what the file holds, read together so that a change is
// written to the folder it was read from.
struct Held {
  PrivateFolder folder;
  Json secrets;
};

Result<PrivateFolder> open_folder(const std::filesystem::path& path) {
  auto folder = PrivateFolder::open(path, PrivateFolder::Missing::kCreate);
  if (!folder) {
    // A refusal's text is returned as it is; any other folder error gets the quoted path put in
    // front of it.
    if (folder.error().kind == FolderError::Kind::kRefused) return fail(folder.error().text);
    return fail(debug_quoted(path.native()) + ": " + folder.error().text);
  }
  return std::move(*folder);
}

// Accepts only an object whose every value is an object of strings: {"api-key": {"x": 1}} fails on
// the number, while an empty object passes because all_of over nothing is true.
bool is_secrets_record(const Json& secrets) {
  const auto ids_are_texts = [](const Json& ids) {
    return ids.is_object() &&
           std::all_of(ids.begin(), ids.end(), [](const Json& value) { return value.is_string(); });
  };
  return secrets.is_object() && std::all_of(secrets.begin(), secrets.end(), ids_are_texts);
}

// The parser's own message would quote the bytes where it stopped, which
// may be part of a key; the error names the file only.
Result<Json> parse_secrets(const std::string& text, const PrivateFolder& folder) {
  // With exceptions off, a parse error gives a discarded value instead of throwing, which the next
  // line checks.
  Json secrets = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (secrets.is_discarded() || !is_secrets_record(secrets)) {
    return fail(debug_quoted((folder.path() / kFileName).native()) +
                " is not a secrets file this version can read; it is left as it is");
  }
  return secrets;
}

Result<Held> load(const std::filesystem::path& path) {
  auto folder = open_folder(path);
  if (!folder) return fail(folder.error());
  auto text = folder->read_file(kFileName);
  if (!text) return fail(text.error());
  const std::optional<std::string>& stored = *text;
  // No file yet reads as an empty record, so the first write starts from nothing.
  if (!stored) return Held{.folder = std::move(*folder), .secrets = Json::object()};
  auto secrets = parse_secrets(*stored, *folder);
  if (!secrets) return fail(secrets.error());
  return Held{.folder = std::move(*folder), .secrets = std::move(*secrets)};
}

Result<> save(const Held& held) {
  // An empty record, as erase leaves after the last secret, removes the file instead of writing
  // {}.
  if (held.secrets.empty()) return held.folder.remove_file(kFileName);
  // Runs on every save, so a folder whose mode was widened since the last save is narrowed again
  // before the file is replaced.
  if (auto closed = held.folder.close_to_others(); !closed) return closed;
  // Two-space indentation gives the exact layout the tests compare byte for byte.
  return held.folder.replace_file(kFileName, held.secrets.dump(2));
}

}  // namespace

FileSecretStore::FileSecretStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path FileSecretStore::file_path() const { return folder_ / kFileName; }

Result<std::optional<std::string>> FileSecretStore::read(const SecretKey& key) {
  std::scoped_lock lock(mutex_);
  auto held = load(folder_);
  if (!held) return fail(held.error());
  // A missing kind and a missing id both read as absent, not as errors; get<std::string> holds
  // because load checked every value.
  const auto kind = held->secrets.find(key.kind);
  if (kind == held->secrets.end()) return std::nullopt;
  const auto value = kind->find(key.id);
  if (value == kind->end()) return std::nullopt;
  return value->get<std::string>();
}

Result<> FileSecretStore::write(const SecretKey& key, std::string_view value) {
  std::scoped_lock lock(mutex_);
  auto held = load(folder_);
  if (!held) return fail(held.error());
  // operator[] creates the kind's object when it is absent and overwrites an existing id's value.
  held->secrets[key.kind][key.id] = value;
  return save(*held);
}

Result<> FileSecretStore::erase(const SecretKey& key) {
  std::scoped_lock lock(mutex_);
  auto held = load(folder_);
  if (!held) return fail(held.error());
  const auto kind = held->secrets.find(key.kind);
  // Erasing what is absent writes nothing and succeeds, so a repeated erase is harmless.
  if (kind == held->secrets.end() || !kind->contains(key.id)) return {};
  kind->erase(key.id);
  // An emptied kind is dropped, so erasing the last secret empties the record and save removes the
  // file.
  if (kind->empty()) held->secrets.erase(kind);
  return save(*held);
}

Result<std::vector<StoredSecret>> FileSecretStore::entries() {
  std::scoped_lock lock(mutex_);
  auto held = load(folder_);
  if (!held) return fail(held.error());
  std::vector<StoredSecret> found;
  for (const auto& [kind, ids] : held->secrets.items()) {
    for (const auto& [id, value] : ids.items()) {
      found.push_back({.key = {.kind = kind, .id = id}, .value = value.get<std::string>()});
    }
  }
  return found;
}

// Does not load or parse, so it removes even a file that load rejects; the folder's own refusals,
// such as a link at the name, still fail it.
Result<> FileSecretStore::clear() {
  std::scoped_lock lock(mutex_);
  auto folder = open_folder(folder_);
  if (!folder) return fail(folder.error());
  return folder->remove_file(kFileName);
}

}  // namespace quenvar::secrets
