#include "lib/conversation_export.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "base/error_text.h"
#include "base/log.h"
#include "base/quoted.h"

namespace quenvar {

namespace {

namespace fs = std::filesystem;

bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace

fs::path export_base_dir() {
  if (const char* dir = std::getenv("QUENVAR_EXPORT_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  std::error_code error;
  fs::path cwd = fs::current_path(error);
  return error ? fs::path(".") : cwd;
}

Result<> write_conversation_to_file(const fs::path& base, const std::string& conversation_data,
                                    const std::string& filename) {
  if (!is_plain_file_name(filename)) return fail("Invalid file name: " + filename);
  fs::path dir = base / "memory";
  std::error_code error;
  if (!fs::exists(dir, error)) {
    // One level only: the base must already exist.
    if (!fs::create_directory(dir, error) && error) {
      return fail("Failed to create memory directory: " + error.message());
    }
  }
  fs::path file = dir / filename;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return fail("Failed to write file: " + errno_text(errno));
  out.write(conversation_data.data(), static_cast<std::streamsize>(conversation_data.size()));
  out.close();
  if (!out) return fail("Failed to write file: " + errno_text(errno));
  log_info("Conversation written to: " + debug_quoted(file.native()));
  return {};
}

std::vector<Command> conversation_export_commands() {
  return {{.name = "write_conversation_to_file",
           .args = {{"conversationData", ArgType::kText}, {"filename", ArgType::kText}},
           .mode = RunMode::kImmediate,
           .body = [](const Args& args, CommandContext&) -> Result<Json> {
             auto written = write_conversation_to_file(
                 export_base_dir(), args.text("conversationData"), args.text("filename"));
             if (!written) return fail(written.error());
             return Json();
           }}};
}

}  // namespace quenvar
