// FileInfo, one upload as the index stores it and the commands return it,
// and its JSON form (the index file's format is in index.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace quenvar::file_storage {

struct FileInfo {
  std::string id = {};         // random v4 UUID, also the stored copy's file name
  std::string name = {};       // as supplied at upload, extension included
  std::string file_type = {};  // see file_type_of
  std::uint64_t size = 0;
  std::string upload_date = {};  // RFC 3339, UTC
  std::string content = {};      // text taken at upload; may be empty
  bool is_context_enabled = true;
  std::string summary = {};
  std::optional<std::string> conversation_id = {};

  bool operator==(const FileInfo&) const = default;
};

// The nine keys in their fixed order; "conversation_id" is null when unset.
Json to_json(const FileInfo& info);
// The same for nlohmann's conversions: Json(info), Json(std::vector<FileInfo>).
inline void to_json(Json& json, const FileInfo& info) { json = to_json(info); }

// Reads one entry. The first seven keys are required; a missing (or null)
// "summary" reads as empty, a missing or null "conversation_id" as none, and
// unknown keys are ignored. Strings are moved out of `value`.
Result<FileInfo> file_info_from_json(Json&& value);

}  // namespace quenvar::file_storage
