#include "lib/conversation_export.h"

#include "base/env.h"
#include "base/log.h"
#include "base/private_folder.h"
#include "base/quoted.h"
#include "config/app_config.h"

namespace quenvar {

namespace {

namespace fs = std::filesystem;

bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// "memory" under `base`, made when missing (one level: the base must be
// there, unless it is the data folder). A failure to open the base is one
// to make "memory" in it.
FolderResult<PrivateFolder> memory_folder_under(const fs::path& base,
                                                PrivateFolder::Missing missing) {
  auto folder = PrivateFolder::open(base, missing);
  if (!folder) {
    FolderError error = folder.error();
    if (error.kind == FolderError::Kind::kOpen) error.kind = FolderError::Kind::kCreate;
    return std::unexpected(std::move(error));
  }
  return folder->sub_folder("memory");
}

std::string failure_text(const FolderError& error) {
  // A "memory" that is there but no folder fails as the file's write would.
  return (error.kind == FolderError::Kind::kOpen ? "Failed to write file: "
                                                 : "Failed to create memory directory: ") +
         error.text;
}

}  // namespace

fs::path export_base_dir() {
  if (auto dir = env_value("QUENVAR_EXPORT_DIR")) return *dir;
  std::error_code error;
  fs::path cwd = fs::current_path(error);
  return error ? fs::path(".") : cwd;
}

Result<> write_conversation_to_file(const fs::path& base, const std::string& conversation_data,
                                    const std::string& filename) {
  if (!is_plain_file_name(filename)) return fail("Invalid file name: " + filename);
  auto folder = memory_folder_under(base, PrivateFolder::Missing::kFail);
  if (!folder && folder.error().kind == FolderError::Kind::kRefused) {
    // The working folder may be a shared one, where another user could read
    // the conversations or plant links for them to be written through.
    const fs::path data_dir = config::app_data_dir();
    log_error("[export] " + folder.error().text + "; writing exports under " +
              debug_quoted(data_dir.native()) + " instead");
    folder = memory_folder_under(data_dir, PrivateFolder::Missing::kCreate);
  }
  if (!folder) return fail(failure_text(folder.error()));
  if (auto written = folder->write_file(filename, conversation_data); !written) {
    return fail("Failed to write file: " + written.error());
  }
  log_info("Conversation written to: " + debug_quoted((folder->path() / filename).native()));
  return {};
}

std::vector<Command> conversation_export_commands() {
  return {{.name = "write_conversation_to_file",
           .args = {{"conversationData", ArgType::kText}, {"filename", ArgType::kText}},
           .mode = RunMode::kImmediate,
           .body = [](const Args& args, CommandContext&) -> Result<Json> {
             auto data = args.text("conversationData");
             auto filename = args.text("filename");
             if (!data || !filename) return fail(!data ? data.error() : filename.error());
             auto written = write_conversation_to_file(export_base_dir(), **data, **filename);
             if (!written) return fail(written.error());
             return Json();
           }}};
}

}  // namespace quenvar
