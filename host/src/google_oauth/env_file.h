// ".env" files: KEY=VALUE lines that fill in environment variables the
// process does not already have.
//
// Format: blank lines and "#" comments are skipped; "export " before a key is
// allowed; a value is unquoted (trimmed, ended by " #"), 'single-quoted'
// (literal) or "double-quoted" (\n \r \t \" \\ \$ escapes); quoted values may
// span lines. "${VAR}" is kept as written.
//
// Thread-safety: loading sets process environment variables.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.h"

namespace quenvar::google_oauth {

using EnvEntries = std::vector<std::pair<std::string, std::string>>;

// The entries in file order; an error names the first malformed line.
Result<EnvEntries> parse_env_text(std::string_view text);

// Sets every entry of the file whose variable is not yet set. An unreadable
// or malformed file sets nothing.
Result<> load_env_file(const std::filesystem::path& file);

// ".env" in `dir` or the nearest ancestor that has one.
std::optional<std::filesystem::path> find_env_upwards(const std::filesystem::path& dir);

// Loads the nearest ".env" from the working directory upwards (silently),
// then ".env" in the host source folder, in its parent, and in the folder of
// the same name reached through the parent, logging each one loaded.
void load_env_files(const std::filesystem::path& host_source_dir);

}  // namespace quenvar::google_oauth
