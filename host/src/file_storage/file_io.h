// Whole-file reads and writes with errors as values, and the atomic
// replacement the index relies on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quenvar::file_storage {

// Reads straight into the string. `spare` bytes of capacity are left after
// the data, for readers that look past the end (the index's JSON reader
// needs that padding).
Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t spare = 0);

// read_utf8_file's error for a file that is not valid UTF-8.
inline constexpr std::string_view kNotUtf8Text = "the file is not valid UTF-8 text";

// Reads the file and checks that it is valid UTF-8 (kNotUtf8Text if not).
Result<std::string> read_utf8_file(const std::filesystem::path& path, std::size_t spare = 0);

// Creates (0600) or truncates the file and writes every byte; a link in its
// place is refused.
Result<> write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Replaces `path` so that readers, and a crash at any point, see either the
// old content or the new one, never a part: the data goes to a new 0600 file
// in the same folder, which is flushed to disk and renamed over `path`; the
// folder is flushed too. On failure the temporary file is removed and `path`
// is unchanged. The old file's blocks are freed afterwards, by a removal in
// the background (see wait_for_background_removals). Every file it creates
// beside `path` is named `path`'s file name, kTemporaryInfix and more; one
// left by a writer that died can be removed once no writer is running.
Result<> replace_file_atomically(const std::filesystem::path& path, std::string_view data);
inline constexpr char kTemporaryInfix[] = ".tmp-";

// Removes a file on a thread of its own; errors are ignored.
void remove_in_background(const std::filesystem::path& path);
// Returns once every removal remove_in_background started in this process
// has finished: before a folder's files are looked through, or removed.
void wait_for_background_removals();

// True when a metadata query (following links) succeeds.
bool path_exists(const std::filesystem::path& path);

}  // namespace quenvar::file_storage
