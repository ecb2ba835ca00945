#include "file_storage/file_storage.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <unordered_set>

#include "base/log.h"
#include "base/private_folder.h"
#include "base/quoted.h"
#include "file_storage/clock_ids.h"
#include "file_storage/file_io.h"
#include "file_storage/index.h"
#include "file_storage/project_root.h"
#include "file_storage/summary.h"

namespace quenvar::file_storage {

namespace fs = std::filesystem;

namespace {

bool needs_backfill(const std::vector<FileInfo>& entries) {
  return std::ranges::any_of(entries, [](const FileInfo& info) { return is_blank(info.summary); });
}

// Fills in blank summaries, as an older index lacks them; true if any was.
bool backfill_summaries(IndexUpdate& update) {
  bool filled = false;
  for (std::size_t i = 0; i < update.entries().size(); ++i) {
    if (!is_blank(update.entries()[i].summary)) continue;
    FileInfo& info = update.change(i);
    info.summary = summarize(info.name, info.file_type, info.size, info.content);
    log_info("[uploads] Backfilled summary for id=" + info.id + " name='" + info.name + "' => '" +
             info.summary + "'");
    filled = true;
  }
  return filled;
}

}  // namespace

FileStorage::FileStorage(fs::path uploads_dir, std::shared_ptr<std::mutex> update_mutex)
    : uploads_dir_(std::move(uploads_dir)),
      index_path_(uploads_dir_ / "index.json"),
      update_mutex_(update_mutex ? std::move(update_mutex) : std::make_shared<std::mutex>()) {}

Result<FileStorage> FileStorage::open(std::shared_ptr<std::mutex> update_mutex) {
  return open_at(find_project_root(RootSearch::from_process()), std::move(update_mutex));
}

Result<FileStorage> FileStorage::open_at(const fs::path& root,
                                         std::shared_ptr<std::mutex> update_mutex) {
  auto root_folder = PrivateFolder::open(root, PrivateFolder::Missing::kCreate);
  if (!root_folder) return fail(root_folder.error().text);
  auto uploads = root_folder->sub_folder("uploads");
  if (!uploads) return fail(uploads.error().text);
  // The uploads' text is the user's alone, also in a folder an earlier
  // version left open.
  if (auto closed = uploads->close_to_others(); !closed) return fail(closed.error());
  return FileStorage(root / "uploads", std::move(update_mutex));
}

Result<fs::path> FileStorage::stored_copy(std::string_view id) const {
  if (!is_file_id(id)) return fail("Invalid file id: " + debug_quoted(id));
  return uploads_dir_ / id;
}

Result<std::string> FileStorage::read_index_text() const {
  if (!path_exists(index_path_)) return std::string("[]");
  return read_whole_file(index_path_, kIndexParsePadding);
}

Result<std::vector<FileInfo>> FileStorage::read_entries(IndexFields fields) const {
  auto text = read_index_text();
  if (!text) return fail(text.error());
  return parse_index_file(*text, fields);
}

Result<> FileStorage::write_entries(const std::vector<FileInfo>& entries) const {
  auto text = serialize_index(entries);
  if (!text) return fail(text.error());
  return replace_file_atomically(index_path_, *text);
}

Result<IndexLock> FileStorage::lock() const {
  return IndexLock::acquire(*update_mutex_, uploads_dir_);
}

Result<std::vector<FileInfo>> FileStorage::list_files() const {
  auto entries = read_entries(IndexFields::kAll);
  if (!entries || !needs_backfill(*entries)) return entries;
  // Fill in under the lock, from a fresh read, so no concurrent change is
  // written over.
  std::vector<FileInfo> listed;
  auto updated = update([&](IndexUpdate& current) -> Result<bool> {
    listed = current.entries_with_content();
    return false;
  });
  if (!updated) return fail(updated.error());
  return listed;
}

Result<std::vector<FileInfo>> FileStorage::list_files_without_content() const {
  auto entries = read_entries(IndexFields::kWithoutContent);
  if (!entries || !needs_backfill(*entries)) return entries;
  // Filling in a summary takes the text; the full listing does it.
  return list_files();
}

Result<> FileStorage::save_index(const std::vector<FileInfo>& entries) const {
  auto held = lock();
  if (!held) return fail(held.error());
  sweep_leftovers(nullptr);
  return write_entries(entries);
}

void FileStorage::sweep_leftovers(const std::vector<FileInfo>* entries) const {
  // Not this process's own replaced index, still being removed.
  wait_for_background_removals();
  std::unordered_set<std::string_view> named;
  if (entries != nullptr) {
    for (const FileInfo& info : *entries) named.insert(info.id);
  }
  std::error_code error;
  fs::directory_iterator it(uploads_dir_, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Every writer holds the lock, so whatever a write leaves behind while
    // the lock is ours belongs to a writer that died.
    bool temporary = name.starts_with(index_path_.filename().string() + kTemporaryInfix);
    bool orphan = entries != nullptr && is_file_id(name) && !named.contains(name);
    std::error_code kind_error;
    if ((!temporary && !orphan) || !it->is_regular_file(kind_error)) continue;
    std::error_code remove_error;
    if (fs::remove(it->path(), remove_error)) {
      log_info("[FileStorage] Removed leftover file " + debug_quoted(it->path().string()));
    }
  }
}

Result<> FileStorage::update(const Change& change, UnreadableIndex unreadable) const {
  auto held = lock();
  if (!held) return fail(held.error());
  // The text stays for the write, which copies unchanged entries from it.
  auto text = read_index_text();
  // Laid out as written, the entries' texts need not be read until they are
  // asked for: those left alone are copied as they are.
  std::optional<std::vector<std::string_view>> as_read;
  if (text) as_read = entry_texts_as_written(*text);
  if (as_read) {
    auto listing = parse_index_listing(*text);
    if (listing && listing->entries.size() == as_read->size()) {
      sweep_leftovers(&listing->entries);
      return update_entries(IndexUpdate(std::move(listing->entries), std::move(*as_read),
                                        std::move(listing->content_tokens)),
                            change);
    }
  }
  Result<std::vector<FileInfo>> entries =
      text ? parse_index_file(*text) : Result<std::vector<FileInfo>>(fail(text.error()));
  std::vector<std::string_view> as_written;
  if (!entries) {
    if (unreadable == UnreadableIndex::kFail) return fail(entries.error());
    entries = keep_unreadable_index(entries.error());
    if (!entries) return fail(entries.error());
    sweep_leftovers(nullptr);  // no entries to tell orphan copies by
  } else {
    sweep_leftovers(&*entries);
    if (as_read) as_written = std::move(*as_read);
  }
  return update_entries(IndexUpdate(std::move(*entries), std::move(as_written)), change);
}

Result<> FileStorage::update_entries(IndexUpdate current, const Change& change) const {
  // A filled-in summary is saved on its own first, as a plain listing would,
  // so it is kept even when the change then fails.
  if (backfill_summaries(current)) {
    if (auto saved = write_update(current); !saved) return saved;
  }
  auto changed = change(current);
  if (!changed) return fail(changed.error());
  if (*changed) return write_update(current);
  return {};
}

Result<> FileStorage::write_update(const IndexUpdate& update) const {
  auto text = update.serialize();
  if (!text) return fail(text.error());
  return replace_file_atomically(index_path_, *text);
}

Result<std::vector<FileInfo>> FileStorage::keep_unreadable_index(const std::string& why) const {
  fs::path copy =
      uploads_dir_ / ("index.json.unreadable-" + compact_utc(std::chrono::system_clock::now()));
  std::error_code error;
  fs::copy_file(index_path_, copy, fs::copy_options::none, error);
  if (!error) fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, error);
  if (error) {
    return fail("Failed to keep a copy of the unreadable index (" + why + "): " + error.message());
  }
  log_error("[FileStorage] Index could not be read (" + why + "); kept it as " +
            debug_quoted(copy.string()) + " and started a new index");
  return std::vector<FileInfo>{};
}

Result<> FileStorage::append_entry(FileInfo entry, UnreadableIndex unreadable) const {
  return update(
      [&](IndexUpdate& entries) -> Result<bool> {
        entries.append(std::move(entry));
        return true;
      },
      unreadable);
}

Result<> FileStorage::add_upload(FileInfo& entry, const CopyWriter& write_copy,
                                 UnreadableIndex unreadable) const {
  auto copy = stored_copy(entry.id);
  if (!copy) return fail(copy.error());
  bool written = false;
  auto added = update(
      [&](IndexUpdate& entries) -> Result<bool> {
        written = true;
        if (auto ok = write_copy(*copy, entry); !ok) return fail(ok.error());
        entries.append(entry);
        return true;
      },
      unreadable);
  if (!added && written) {
    std::error_code ignored;
    fs::remove(*copy, ignored);  // a partial copy, e.g. on a full disk
  }
  return added;
}

}  // namespace quenvar::file_storage
