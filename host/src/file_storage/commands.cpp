/*
 * Builds the table of file-storage commands. Each command other than upload_file_from_path goes
 * through store_command, which opens a fresh FileStorage on the table's shared mutex, runs a body
 * that reads its arguments from Args, and puts the command's own prefix before any error of the
 * body. A store that fails to open gives "Failed to initialize file storage: …" without that
 * prefix. upload_from_path is built by hand because it logs each stage and opens the store before
 * checking its arguments.
 */
#include "file_storage/commands.h"

#include <memory>
#include <mutex>

#include "base/log.h"
#include "file_storage/context.h"
#include "file_storage/extraction.h"
#include "file_storage/file_io.h"
#include "file_storage/file_storage.h"
#include "file_storage/file_type.h"

namespace quenvar::file_storage {

namespace {

using Mutex = std::shared_ptr<std::mutex>;
using StoreBody = std::function<Result<Json>(const FileStorage&, const Args&)>;

Result<FileStorage> open_store(const Mutex& mutex) {
  auto store = FileStorage::open(mutex);
  if (!store) return fail("Failed to initialize file storage: " + store.error());
  return store;
}

// A task command that opens the store, runs `body` and prefixes its error.
Command store_command(const Mutex& mutex, std::string name, std::vector<ArgSpec> args,
                      std::string error_prefix, StoreBody body) {
  // The lambda holds its own copy of the shared_ptr, so the lock lives as long as any command of
  // the table.
  return Command{.name = std::move(name),
                 .args = std::move(args),
                 .mode = RunMode::kTask,
                 .body = [mutex, prefix = std::move(error_prefix), body = std::move(body)](
                             const Args& args, CommandContext&) -> Result<Json> {
                   auto store = open_store(mutex);
                   // A failure to open is passed on without the command's prefix, so every command
                   // reports it the same way.
                   if (!store) return fail(store.error());
                   auto result = body(*store, args);
                   // For example, a missing id in toggle_file_context gives "Failed to toggle file
                   // context: File not found: nope".
                   if (!result) return fail(prefix + result.error());
                   return result;
                 }};
}

// Runs `op` with the text argument `key`, or answers why there is none.
template <typename Op>
Result<Json> with_text(const Args& args, std::string_view key, Op op) {
  auto text = args.text(key);
  // A missing or mistyped argument ends here with its own text; store_command then puts the
  // command's prefix before it.
  if (!text) return fail(text.error());
  return op(**text);
}

Result<Json> upload_from_path(const Mutex& mutex, const Args& args) {
  auto path_arg = args.text("filePath");
  auto name_arg = args.text("filename");
  // When both arguments are wrong, the path's error is the one reported.
  if (!path_arg || !name_arg) return fail(!path_arg ? path_arg.error() : name_arg.error());
  const std::string& path = **path_arg;
  const std::string& name = **name_arg;
  // Logged before anything can fail, so every call leaves this line.
  log_info("[Backend] upload_file_from_path command called: path=" + path + ", filename=" + name);
  auto store = open_store(mutex);
  // The store is opened before the arguments are checked, so an unopenable store is reported even
  // for an empty path.
  if (!store) {
    log_error("[Backend] Error initializing storage: " + store.error());
    return fail(store.error());
  }
  if (path.empty()) return fail("File path is empty");
  if (name.empty()) return fail("File name is empty");
  // Only existence is checked here; a path that exists but cannot be copied, such as a folder,
  // fails in the copy below.
  if (!path_exists(path)) return fail("File does not exist: " + path);
  // The file type comes from the name the caller gave, not from the source path.
  auto record = store_file_from_path_robust(*store, path, name, file_type_of(name));
  if (!record) {
    log_error("[Backend] Upload failed: " + record.error());
    return fail("Failed to upload file: " + record.error());
  }
  log_info("[Backend] Upload successful: " + record->name + " (" + std::to_string(record->size) +
           " bytes)");
  return to_json(*record);
}

}  // namespace

std::vector<Command> file_storage_commands() {
  // One lock for every index update made through this table.
  auto mutex = std::make_shared<std::mutex>();
  // The same specs serve every command that takes that key.
  const ArgSpec file_id{"fileId", ArgType::kText};
  const ArgSpec conversation_id{"conversationId", ArgType::kText};

  std::vector<Command> commands;
  commands.push_back(store_command(
      mutex, "upload_file", {{"fileData", ArgType::kBytes}, {"filename", ArgType::kText}},
      "Failed to upload file: ", [](const FileStorage& store, const Args& args) {
        auto data = args.bytes("fileData");
        // The explicit Result<Json> gives both returns of the lambda one type, as fail alone
        // yields a std::unexpected.
        if (!data) return Result<Json>(fail(data.error()));
        return with_text(args, "filename", [&](const std::string& name) {
          return as_json(upload_file(store, **data, name));
        });
      }));
  // Built without store_command so that it can log a store that fails to open and order its own
  // checks; its mutex copy still shares the table's lock.
  commands.push_back(Command{.name = "upload_file_from_path",
                             .args = {{"filePath", ArgType::kText}, {"filename", ArgType::kText}},
                             .mode = RunMode::kTask,
                             .body = [mutex](const Args& args, CommandContext&) {
                               return upload_from_path(mutex, args);
                             }});
  commands.push_back(store_command(
      mutex, "list_uploaded_files", {}, "Failed to list files: ",
      [](const FileStorage& store, const Args&) { return as_json(store.list_files()); }));
  commands.push_back(store_command(
      mutex, "delete_uploaded_file", {file_id},
      "Failed to delete file: ", [](const FileStorage& store, const Args& args) {
        return with_text(args, "fileId",
                         [&](const std::string& id) { return as_json(store.delete_file(id)); });
      }));
  commands.push_back(store_command(
      mutex, "toggle_file_context", {file_id},
      "Failed to toggle file context: ", [](const FileStorage& store, const Args& args) {
        return with_text(args, "fileId",
                         [&](const std::string& id) { return as_json(store.toggle_context(id)); });
      }));
  commands.push_back(store_command(
      mutex, "extract_file_content", {file_id},
      "Failed to extract file content: ", [](const FileStorage& store, const Args& args) {
        return with_text(args, "fileId", [&](const std::string& id) {
          return as_json(extract_file_content(store, id));
        });
      }));
  commands.push_back(store_command(
      mutex, "get_file_context", {}, "Failed to get file context: ",
      [](const FileStorage& store, const Args&) { return as_json(get_context_content(store)); }));
  commands.push_back(store_command(
      mutex, "get_optimized_file_context", {}, "Failed to get optimized file context: ",
      [](const FileStorage& store, const Args&) { return as_json(get_optimized_context(store)); }));
  commands.push_back(store_command(
      mutex, "wipe_uploaded_files", {}, "Failed to wipe uploaded files: ",
      [](const FileStorage& store, const Args&) { return as_json(store.wipe_all()); }));
  commands.push_back(store_command(
      mutex, "delete_files_by_conversation", {conversation_id},
      "Failed to delete files for conversation: ", [](const FileStorage& store, const Args& args) {
        return with_text(args, "conversationId", [&](const std::string& id) {
          return as_json(store.delete_files_by_conversation(id));
        });
      }));
  commands.push_back(store_command(
      mutex, "count_files_by_conversation", {conversation_id},
      "Failed to count files for conversation: ", [](const FileStorage& store, const Args& args) {
        return with_text(args, "conversationId", [&](const std::string& id) {
          return as_json(store.count_files_by_conversation(id));
        });
      }));
  commands.push_back(store_command(
      mutex, "link_enabled_files_to_conversation", {conversation_id},
      "Failed to link files to conversation: ", [](const FileStorage& store, const Args& args) {
        return with_text(args, "conversationId", [&](const std::string& id) {
          return as_json(store.link_enabled_files_to_conversation(id));
        });
      }));
  return commands;
}

}  // namespace quenvar::file_storage
