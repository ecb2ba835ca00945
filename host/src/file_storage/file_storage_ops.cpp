// The changing operations of FileStorage: toggle, delete, conversation links
// and wipe. Each runs as one locked read-modify-write of the index.
#include <algorithm>
#include <system_error>

#include "base/log.h"
#include "base/quoted.h"
#include "file_storage/file_io.h"
#include "file_storage/file_storage.h"

namespace quenvar::file_storage {

namespace fs = std::filesystem;

// Finds the entry by id inside one locked update. A missing id makes the lambda fail, so update
// passes that error on; the tests show that no index file is created in that case.
Result<FileInfo> FileStorage::toggle_context(std::string_view id) const {
  FileInfo changed;
  auto updated = update([&](IndexUpdate& entries) -> Result<bool> {
    auto it = std::ranges::find(entries.entries(), id, &FileInfo::id);
    if (it == entries.entries().end()) return fail("File not found: " + std::string(id));
    // Editing through change(), not through entries(), is what marks this entry for rewriting. In
    // the tests it also fills in the entry's content when the index was read as a listing.
    FileInfo& info = entries.change(static_cast<std::size_t>(it - entries.entries().begin()));
    info.is_context_enabled = !info.is_context_enabled;
    // The record is copied while the update still holds it, so the caller gets the toggled state
    // that was saved.
    changed = info;
    return true;
  });
  if (!updated) return fail(updated.error());
  return changed;
}

// The stored copy is removed before the entry. If that removal fails, the lambda returns before
// remove(), so the entry stays and the file can still be deleted later. An id that stored_copy
// refuses fails the same way.
Result<> FileStorage::delete_file(std::string_view id) const {
  const std::string file_id(id);
  log_info("[FileStorage] Attempting to delete file: " + file_id);
  std::size_t remaining = 0;
  auto updated = update([&](IndexUpdate& update) -> Result<bool> {
    const std::vector<FileInfo>& entries = update.entries();
    log_info("[FileStorage] Current file count: " + std::to_string(entries.size()));
    auto it = std::ranges::find(entries, id, &FileInfo::id);
    if (it == entries.end()) {
      log_info("[FileStorage] Error: File with ID " + file_id + " not found in index");
      return fail("File not found: " + file_id);
    }
    log_info("[FileStorage] Found file at index: " + std::to_string(it - entries.begin()));
    auto stored = stored_copy(id);
    if (!stored) return fail(stored.error());
    const fs::path& copy = *stored;
    log_info("[FileStorage] Attempting to delete file at path: " + debug_quoted(copy.string()));
    // A copy that is already gone is only logged; the entry is still removed, and the index can
    // reach "[]".
    if (!path_exists(copy)) {
      log_info("[FileStorage] Warning: File not found on filesystem: " +
               debug_quoted(copy.string()));
    } else {
      std::error_code error;
      fs::remove(copy, error);
      if (error) return fail("Failed to remove file from filesystem: " + error.message());
      log_info("[FileStorage] Successfully removed file from filesystem");
    }
    // The position comes from the same list the search ran over. In the test, the second of two
    // uploads is at index 1.
    update.remove(static_cast<std::size_t>(it - entries.begin()));
    // entries refers to the update's own list, so after the removal its size is the new count: 2
    // before, 1 after.
    remaining = entries.size();
    return true;
  });
  if (!updated) return updated;
  log_info("[FileStorage] Successfully removed file from index. New count: " +
           std::to_string(remaining));
  return {};
}

// Unlike delete_file, a copy that cannot be removed is ignored here, and every linked entry is
// dropped whatever became of its file.
Result<std::size_t> FileStorage::delete_files_by_conversation(
    std::string_view conversation_id) const {
  std::size_t removed = 0;
  auto updated = update([&](IndexUpdate& entries) -> Result<bool> {
    auto linked = [&](const FileInfo& info) { return info.conversation_id == conversation_id; };
    for (const FileInfo& info : entries.entries()) {
      if (!linked(info)) continue;
      auto copy = stored_copy(info.id);  // a malformed id names no file to remove
      std::error_code ignored;
      if (copy && path_exists(*copy)) fs::remove(*copy, ignored);
    }
    // remove_if returns how many entries it dropped, so an entry whose copy was already missing is
    // still counted.
    removed = entries.remove_if(linked);
    return true;
  });
  if (!updated) return fail(updated.error());
  return removed;
}

// Reads the listing without taking the update path, so nothing is written.
Result<std::size_t> FileStorage::count_files_by_conversation(
    std::string_view conversation_id) const {
  auto entries = list_files();
  if (!entries) return fail(entries.error());
  return static_cast<std::size_t>(std::ranges::count_if(
      *entries, [&](const FileInfo& info) { return info.conversation_id == conversation_id; }));
}

Result<std::size_t> FileStorage::link_enabled_files_to_conversation(
    std::string_view conversation_id) const {
  std::size_t linked = 0;
  auto updated = update([&](IndexUpdate& entries) -> Result<bool> {
    for (std::size_t i = 0; i < entries.entries().size(); ++i) {
      const FileInfo& info = entries.entries()[i];
      // Entries already on this conversation are skipped, so a second call with the same id
      // changes nothing.
      if (info.is_context_enabled && info.conversation_id != conversation_id) {
        entries.change(i).conversation_id = std::string(conversation_id);
        ++linked;
      }
    }
    // The returned bool tells update whether anything changed. The tests show that 0 linked leaves
    // the index file untouched, with the same inode.
    return linked > 0;
  });
  if (!updated) return fail(updated.error());
  return linked;
}

// Takes the lock itself instead of going through update, so an unreadable index is replaced rather
// than failing the wipe. Subfolders, non-regular entries and index.json are skipped.
Result<> FileStorage::wipe_all() const {
  log_info("[FileStorage] Starting wipe_all operation");
  auto held = lock();
  if (!held) return fail(held.error());
  if (path_exists(uploads_dir_)) {
    wait_for_background_removals();  // a replaced index is not a file to count
    std::size_t deleted = 0;
    std::error_code error;
    fs::directory_iterator it(uploads_dir_, error);
    if (error) return fail(error.message());
    for (; it != fs::directory_iterator(); it.increment(error)) {
      std::error_code kind_error;
      // If the entry's kind cannot be read, is_regular_file yields false and the entry is skipped.
      if (!it->is_regular_file(kind_error) || it->path().filename() == "index.json") continue;
      std::error_code remove_error;
      fs::remove(it->path(), remove_error);
      // A file that cannot be removed is logged and left in place; the wipe goes on.
      if (remove_error) {
        log_error("[FileStorage] Failed to delete file " + debug_quoted(it->path().string()) +
                  ": " + remove_error.message());
      } else {
        ++deleted;
        log_info("[FileStorage] Deleted file: " + debug_quoted(it->path().string()));
      }
    }
    // An error while walking the folder, unlike a failed removal, stops the wipe before the index
    // is cleared.
    if (error) return fail(error.message());
    log_info("[FileStorage] Deleted " + std::to_string(deleted) + " files from filesystem");
  }
  // Writes the empty list, which the tests read back as "[]".
  if (auto saved = write_entries({}); !saved) return saved;
  log_info("[FileStorage] Cleared file index");
  return {};
}

}  // namespace quenvar::file_storage
