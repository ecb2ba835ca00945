// Meeting records and their notes on disk. Each meeting is one JSON file,
// "meetings/<meeting id>.json" in the application data folder (the folder
// 0700, the file 0600), replaced whole on each save so that a crash leaves
// the old record or the new one. The host keeps no meaning of its own in a
// record beyond its id; the page owns its fields.
//
// Exported notes go to a folder the user names (by default "Quenvar" in the
// user's documents folder) as a Markdown file written beside its final name
// and renamed once complete, never over an existing file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "registry/registry.h"

namespace quenvar {

// Whether `id` is a meeting id as the page makes them ("meet_<ms>_<base36>"),
// the only names a record's file may have.
bool is_meeting_id(std::string_view id);

// The records under `data_dir`, each opened afresh.
class MeetingRecords {
 public:
  explicit MeetingRecords(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

  Result<> save(const std::string& id, const Json& record) const;
  // The record, or nothing when there is none.
  Result<std::optional<Json>> load(const std::string& id) const;
  // Every readable record without its "lines", which can be long, and with
  // "lineCount" instead; oldest first by "startedAt". A file that cannot be
  // read is logged and left out.
  Result<std::vector<Json>> list() const;
  Result<> remove(const std::string& id) const;

 private:
  std::filesystem::path data_dir_;
};

// The user's documents folder ($XDG_DOCUMENTS_DIR, else the one named in
// user-dirs.dirs, else ~/Documents) with "Quenvar" in it.
std::filesystem::path default_notes_folder();

// Writes `markdown` as `file_name` (a plain name ending in ".md") in
// `folder`, made 0700 with its missing parents. A name already taken gets
// " (2)", " (3)", ... before its extension. Answers the path written.
Result<std::filesystem::path> export_notes(const std::filesystem::path& folder,
                                           const std::string& file_name, std::string_view markdown);

std::vector<Command> meeting_record_commands();

}  // namespace quenvar
