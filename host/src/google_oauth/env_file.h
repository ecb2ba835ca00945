// ".env" files: KEY=VALUE lines read into a table of values. They never
// change the process environment: the caller picks the keys it takes.
//
// Format: blank lines and "#" comments are skipped; "export " before a key is
// allowed; a value is unquoted (trimmed, ended by " #"), 'single-quoted'
// (literal) or "double-quoted" (\n \r \t \" \\ \$ escapes); quoted values may
// span lines. "${VAR}" is kept as written.
//
// Thread-safety: reads files only; safe on any thread.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace quenvar::google_oauth {

using EnvEntries = std::vector<std::pair<std::string, std::string>>;
// Key to value; the first value found for a key wins.
using EnvValues = std::map<std::string, std::string, std::less<>>;

// The entries in file order; an error names the first malformed line.
Result<EnvEntries> parse_env_text(std::string_view text);

// Adds the file's entries whose keys `values` does not hold yet. An
// unreadable or malformed file adds nothing.
Result<> read_env_file(const std::filesystem::path& file, EnvValues& values);

// ".env" in `dir` or the nearest ancestor that has one.
std::optional<std::filesystem::path> find_env_upwards(const std::filesystem::path& dir);

// Reads the nearest ".env" from the working directory upwards (silently),
// then ".env" in the host source folder, in its parent, and in the folder of
// the same name reached through the parent, logging each one loaded.
EnvValues read_env_files(const std::filesystem::path& host_source_dir);

}  // namespace quenvar::google_oauth
