/*
 * Converts FileInfo records to and from JSON, and reads or writes a whole index as a JSON array of
 * them. Parsing goes through entry_from_json, which checks each key in turn and fails on the first
 * bad one, naming the entry's position. Strings are moved out of the parsed Json rather than
 * copied, so the input value is consumed. Writing builds each entry with to_json and dumps the
 * array.
 */
#include "file_storage/file_info.h"

#include <cstdio>

#include "file_storage/index.h"

namespace quenvar::file_storage {

namespace {

// Moving leaves an empty string behind in `entry`; `index` serves only the error texts.
Result<std::string> take_string(Json& entry, const char* key, std::size_t index) {
  auto it = entry.find(key);
  if (it == entry.end()) {
    return fail("index entry " + std::to_string(index) + " has no \"" + key + "\"");
  }
  if (!it->is_string()) {
    return fail("index entry " + std::to_string(index) + ": \"" + key + "\" is not a string");
  }
  return std::move(it->get_ref<std::string&>());
}

// Keys are checked in FileInfo's field order, so an entry with several faults reports the first
// one in that order.
Result<FileInfo> entry_from_json(Json& entry, std::size_t index) {
  if (!entry.is_object()) {
    return fail("index entry " + std::to_string(index) + " is not an object");
  }
  FileInfo info;
  for (auto [key, field] :
       {std::pair{"id", &info.id}, {"name", &info.name}, {"file_type", &info.file_type}}) {
    auto text = take_string(entry, key, index);
    if (!text) return fail(text.error());
    *field = std::move(*text);
  }
  auto size = entry.find("size");
  // Only a value parsed as an unsigned integer passes: -1, 12.5 and "12" all fail.
  if (size == entry.end() || !size->is_number_unsigned()) {
    return fail("index entry " + std::to_string(index) +
                ": \"size\" is missing or not an unsigned integer");
  }
  info.size = size->get<std::uint64_t>();
  for (auto [key, field] :
       {std::pair{"upload_date", &info.upload_date}, {"content", &info.content}}) {
    auto text = take_string(entry, key, index);
    if (!text) return fail(text.error());
    *field = std::move(*text);
  }
  auto enabled = entry.find("is_context_enabled");
  if (enabled == entry.end() || !enabled->is_boolean()) {
    return fail("index entry " + std::to_string(index) +
                ": \"is_context_enabled\" is missing or not a boolean");
  }
  info.is_context_enabled = enabled->get<bool>();
  // A missing or null summary keeps the default empty string.
  if (auto summary = entry.find("summary"); summary != entry.end() && !summary->is_null()) {
    if (!summary->is_string()) {
      return fail("index entry " + std::to_string(index) + ": \"summary\" is not a string");
    }
    info.summary = std::move(summary->get_ref<std::string&>());
  }
  if (auto link = entry.find("conversation_id"); link != entry.end() && !link->is_null()) {
    if (!link->is_string()) {
      return fail("index entry " + std::to_string(index) + ": \"conversation_id\" is not a string");
    }
    info.conversation_id = std::move(link->get_ref<std::string&>());
  }
  return info;
}

}  // namespace

Json to_json(const FileInfo& info) {
  Json value = Json::object();
  value["id"] = info.id;
  value["name"] = info.name;
  value["file_type"] = info.file_type;
  value["size"] = info.size;
  value["upload_date"] = info.upload_date;
  value["content"] = info.content;
  value["is_context_enabled"] = info.is_context_enabled;
  // The summary is always written as a string, even when empty.
  value["summary"] = info.summary;
  value["conversation_id"] = info.conversation_id ? Json(*info.conversation_id) : Json(nullptr);
  return value;
}

// Errors for a lone entry read as "index entry 0 ...".
Result<FileInfo> file_info_from_json(Json&& value) { return entry_from_json(value, 0); }

Result<std::string> serialize_index_detailed(const std::vector<FileInfo>& entries) {
  Json list = Json::array();
  for (const FileInfo& info : entries) list.push_back(to_json(info));
  try {
    // With an indent of 2, each key sits on its own line; dump throws on strings that are not
    // valid UTF-8.
    return list.dump(2);
  } catch (const Json::exception& error) {
    // Only text that is not valid UTF-8 can get here.
    return fail(std::string("Failed to serialize index: ") + error.what());
  }
}

Result<std::vector<FileInfo>> parse_index_detailed(std::string_view text) {
  // The JSON reader takes a NUL byte for the end of the text and would drop
  // whatever follows without a word; JSON text never holds one, so such an
  // index is damaged and must not be read (and later written back) as whole.
  if (text.find('\0') != std::string_view::npos) return fail("the index holds a NUL byte");
  Json list;
  try {
    list = Json::parse(text);
  } catch (const Json::exception& error) {
    return fail(error.what());
  }
  // An object or scalar at the top fails before any entry is looked at.
  if (!list.is_array()) return fail("the index is not a JSON array");
  std::vector<FileInfo> entries;
  entries.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The first bad entry ends the whole parse, so a partial list is never returned.
    auto info = entry_from_json(list[i], i);
    if (!info) return fail(info.error());
    entries.push_back(std::move(*info));
  }
  return entries;
}

}  // namespace quenvar::file_storage
