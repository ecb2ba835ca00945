// Reading the index quickly. The index holds the full text of every upload
// and is read by every command, so it goes through simdjson (several hundred
// MB/s on this text-heavy JSON) rather than the general JSON library. Any
// text the quick reader does not take as a well-formed index is handed to the
// detailed reader (file_info.cpp), which decides the outcome and words the
// error, so both ways agree on what an index means.
#include <simdjson.h>

#include <optional>

#include "file_storage/file_info.h"

namespace quenvar::file_storage {

namespace {

namespace dom = simdjson::dom;

// Bits of the keys an entry must have.
enum Required : unsigned {
  kId = 1U << 0U,
  kName = 1U << 1U,
  kFileType = 1U << 2U,
  kSize = 1U << 3U,
  kUploadDate = 1U << 4U,
  kContent = 1U << 5U,
  kContextEnabled = 1U << 6U,
  kAllRequired = (1U << 7U) - 1,
};

bool take_text(dom::element value, std::string& into) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) return false;
  into.assign(text);
  return true;
}

// Takes one field into `info`; false when its value has the wrong type.
bool take_field(std::string_view key, dom::element value, IndexFields fields, FileInfo& info,
                unsigned& seen) {
  if (key == "id") {
    seen |= kId;
    return take_text(value, info.id);
  }
  if (key == "name") {
    seen |= kName;
    return take_text(value, info.name);
  }
  if (key == "file_type") {
    seen |= kFileType;
    return take_text(value, info.file_type);
  }
  if (key == "size") {
    seen |= kSize;
    // Integers below 2^63 come as signed ones; negative ones do not convert.
    const dom::element_type type = value.type();
    return (type == dom::element_type::UINT64 || type == dom::element_type::INT64) &&
           value.get_uint64().get(info.size) == simdjson::SUCCESS;
  }
  if (key == "upload_date") {
    seen |= kUploadDate;
    return take_text(value, info.upload_date);
  }
  if (key == "content") {
    seen |= kContent;
    return fields == IndexFields::kAll ? take_text(value, info.content) : value.is_string();
  }
  if (key == "is_context_enabled") {
    seen |= kContextEnabled;
    return value.get_bool().get(info.is_context_enabled) == simdjson::SUCCESS;
  }
  if (key == "summary") {
    if (!value.is_null()) return take_text(value, info.summary);
    info.summary.clear();
    return true;
  }
  if (key == "conversation_id") {
    if (!value.is_null()) return take_text(value, info.conversation_id.emplace());
    info.conversation_id.reset();
    return true;
  }
  return true;  // keys of other versions are ignored
}

// One entry, or nothing when the detailed reader must judge it. Fields are
// taken in the order they come, so a repeated key ends with its last value,
// as the detailed reader has it.
std::optional<FileInfo> quick_entry(dom::element element, IndexFields fields) {
  dom::object object;
  if (element.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  FileInfo info;
  unsigned seen = 0;
  for (dom::key_value_pair field : object) {
    if (!take_field(field.key, field.value, fields, info, seen)) return std::nullopt;
  }
  if (seen != kAllRequired) return std::nullopt;
  return info;
}

// `text` is followed by at least SIMDJSON_PADDING readable bytes when
// `padded`; otherwise the parser copies it first.
std::optional<std::vector<FileInfo>> quick_index(std::string_view text, bool padded,
                                                 IndexFields fields) {
  dom::parser parser;
  dom::element root;
  if (parser.parse(text.data(), text.size(), !padded).get(root) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  dom::array list;
  if (root.get_array().get(list) != simdjson::SUCCESS) return std::nullopt;
  std::vector<FileInfo> entries;
  entries.reserve(list.size());
  for (dom::element element : list) {
    auto info = quick_entry(element, fields);
    if (!info) return std::nullopt;
    entries.push_back(std::move(*info));
  }
  return entries;
}

Result<std::vector<FileInfo>> parse_index_text(std::string_view text, bool padded,
                                               IndexFields fields) {
  // The detailed reader's rule, checked first: JSON text never holds a NUL.
  if (text.find('\0') != std::string_view::npos) return parse_index_detailed(text);
  if (auto entries = quick_index(text, padded, fields)) return std::move(*entries);
  return parse_index_detailed(text);
}

}  // namespace

Result<std::vector<FileInfo>> parse_index(std::string_view text, IndexFields fields) {
  return parse_index_text(text, false, fields);
}

Result<std::vector<FileInfo>> parse_index_in_place(const std::string& text, IndexFields fields) {
  static_assert(kIndexParsePadding >= simdjson::SIMDJSON_PADDING);
  return parse_index_text(text, text.capacity() - text.size() >= kIndexParsePadding, fields);
}

}  // namespace quenvar::file_storage
