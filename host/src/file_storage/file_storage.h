// FileStorage: the uploads folder under the project root, its index file
// ("index.json", a JSON array of FileInfo) and one stored copy per upload,
// named by the upload's id.
//
// Each command opens a fresh store; the index file is the only state. Every
// read-modify-write of the index runs under IndexLock, so concurrent commands,
// in this process or another, never lose each other's changes. Reads take no
// lock: the index is only ever replaced whole and atomically.
//
// Thread-safety: a store may be used from several threads at once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "file_storage/file_info.h"
#include "file_storage/index.h"
#include "file_storage/index_lock.h"
#include "file_storage/index_update.h"

namespace quenvar::file_storage {

class FileStorage {
 public:
  // Locates the project root (see project_root.h) and creates root/uploads
  // with its missing parents, each 0700. Fails when the root or its uploads
  // is not the user's own (see base/private_folder.h); an uploads folder of
  // the user's that others may read is closed to them. Stored files are 0600.
  // `update_mutex` is shared by the stores of one process; without one the
  // store uses its own (the folder lock still holds).
  static Result<FileStorage> open(std::shared_ptr<std::mutex> update_mutex = nullptr);
  static Result<FileStorage> open_at(const std::filesystem::path& root,
                                     std::shared_ptr<std::mutex> update_mutex = nullptr);

  const std::filesystem::path& uploads_dir() const { return uploads_dir_; }
  const std::filesystem::path& index_path() const { return index_path_; }
  // Where the copy of upload `id` is kept; "Invalid file id: <id>" for an id
  // that does not have the store's form (see is_file_id).
  Result<std::filesystem::path> stored_copy(std::string_view id) const;

  // The entries in index order; empty, and nothing written, when there is no
  // index yet. Blank summaries are filled in (and logged) and the index saved.
  Result<std::vector<FileInfo>> list_files() const;
  // The same, but "content" may be left empty: for callers that read the
  // stored copies instead, skipping nearly all of the index's text.
  Result<std::vector<FileInfo>> list_files_without_content() const;
  // Replaces the whole index.
  Result<> save_index(const std::vector<FileInfo>& entries) const;

  // Inverts "is_context_enabled" and returns the changed entry.
  Result<FileInfo> toggle_context(std::string_view id) const;
  // Removes the stored copy (a missing one is only warned about), then the
  // entry. A copy that cannot be removed keeps the entry.
  Result<> delete_file(std::string_view id) const;
  // Removes every entry linked to the conversation and its copy; the number
  // removed.
  Result<std::size_t> delete_files_by_conversation(std::string_view conversation_id) const;
  Result<std::size_t> count_files_by_conversation(std::string_view conversation_id) const;
  // Links every enabled entry to the conversation; the number changed.
  Result<std::size_t> link_enabled_files_to_conversation(std::string_view conversation_id) const;
  // Removes every regular file of the folder except the index (sub-folders
  // stay) and saves an empty index.
  Result<> wipe_all() const;

  // What appending does with an index that cannot be read or parsed.
  enum class UnreadableIndex {
    kFail,
    // Copy it aside as "index.json.unreadable-<UTC time>", log that, and
    // start a new index holding only the new entry.
    kKeepCopyAndReplace,
  };
  Result<> append_entry(FileInfo entry, UnreadableIndex unreadable) const;

  // Writes a new upload's copy (`write_copy` may fill in the entry from it)
  // and appends the entry, both under the lock, so that a concurrent wipe
  // never leaves an entry without its copy. When either fails, the copy is
  // removed again.
  using CopyWriter = std::function<Result<>(const std::filesystem::path& copy, FileInfo& entry)>;
  Result<> add_upload(FileInfo& entry, const CopyWriter& write_copy,
                      UnreadableIndex unreadable) const;

 private:
  FileStorage(std::filesystem::path uploads_dir, std::shared_ptr<std::mutex> update_mutex);

  // `change` edits the entries and says whether they need saving.
  using Change = std::function<Result<bool>(IndexUpdate&)>;
  // Under the lock: read (with backfill), change, save when needed.
  Result<> update(const Change& change, UnreadableIndex unreadable = UnreadableIndex::kFail) const;
  // The rest of update, on the entries as read.
  Result<> update_entries(IndexUpdate current, const Change& change) const;
  Result<std::vector<FileInfo>> read_entries(IndexFields fields) const;
  // The index file's text, padded for the reader and not yet checked to be
  // UTF-8 (parse_index_file checks it); "[]" while there is no index (which
  // lists as empty).
  Result<std::string> read_index_text() const;
  Result<> write_entries(const std::vector<FileInfo>& entries) const;
  Result<> write_update(const IndexUpdate& update) const;
  Result<std::vector<FileInfo>> keep_unreadable_index(const std::string& why) const;
  Result<IndexLock> lock() const;
  // Under the lock: removes what killed writers left, temporaries of the
  // index and (given the index's entries) copies that no entry names.
  void sweep_leftovers(const std::vector<FileInfo>* entries) const;

  std::filesystem::path uploads_dir_;
  std::filesystem::path index_path_;
  std::shared_ptr<std::mutex> update_mutex_;
};

}  // namespace quenvar::file_storage
