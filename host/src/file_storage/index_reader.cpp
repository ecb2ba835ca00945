// Reading the index quickly. The index holds the full text of every upload
// and is read by every command, so it goes through simdjson (several hundred
// MB/s on this text-heavy JSON) rather than the general JSON library. Any
// text the quick reader does not take as a well-formed index is handed to the
// detailed reader (file_info.cpp), which decides the outcome and words the
// error, so both ways agree on what an index means.
//
// A listing without the uploads' text goes through simdjson's on-demand
// reader first, which leaves those strings where they are instead of
// unescaping ten megabytes it would throw away. That reader checks only
// what it visits, so it takes nothing it is unsure of (keys it does not know,
// escapes it does not check itself) and hands such text on to the reader
// that parses the whole document, as any other text is handed on.
#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "file_storage/file_info.h"
#include "file_storage/file_io.h"
#include "file_storage/index.h"
#include "file_storage/text_utf8.h"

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

// `Value` is a value of either of simdjson's readers: the whole-document one
// (dom::element) or the on-demand one (ondemand::value).
template <typename Value>
bool take_text(Value value, std::string& into) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) return false;
  into.assign(text);
  return true;
}

// The fields both readers take alike: the required texts and the flag.
// Nothing when `key` is none of them; else false when its value has the
// wrong type.
template <typename Value>
std::optional<bool> take_plain_field(std::string_view key, Value value, FileInfo& info,
                                     unsigned& seen) {
  struct TextField {
    std::string_view key;
    Required bit;
    std::string FileInfo::*member;
  };
  static constexpr TextField kTextFields[] = {
      {"id", kId, &FileInfo::id},
      {"name", kName, &FileInfo::name},
      {"file_type", kFileType, &FileInfo::file_type},
      {"upload_date", kUploadDate, &FileInfo::upload_date},
  };
  for (const TextField& field : kTextFields) {
    if (key != field.key) continue;
    seen |= field.bit;
    return take_text(value, info.*field.member);
  }
  if (key == "is_context_enabled") {
    seen |= kContextEnabled;
    return value.get_bool().get(info.is_context_enabled) == simdjson::SUCCESS;
  }
  return std::nullopt;
}

// Takes one field into `info`; false when its value has the wrong type.
bool take_field(std::string_view key, dom::element value, IndexFields fields, FileInfo& info,
                unsigned& seen) {
  if (auto taken = take_plain_field(key, value, info, seen)) return *taken;
  if (key == "size") {
    seen |= kSize;
    // Integers below 2^63 come as signed ones; negative ones do not convert.
    const dom::element_type type = value.type();
    return (type == dom::element_type::UINT64 || type == dom::element_type::INT64) &&
           value.get_uint64().get(info.size) == simdjson::SUCCESS;
  }
  if (key == "content") {
    seen |= kContent;
    return fields == IndexFields::kAll ? take_text(value, info.content) : value.is_string();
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

// --- The on-demand listing -------------------------------------------------

namespace ondemand = simdjson::ondemand;

std::string_view trim_json_space(std::string_view token) {
  while (!token.empty() &&
         std::string_view(" \t\n\r").find(token.back()) != std::string_view::npos) {
    token.remove_suffix(1);
  }
  return token;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Where the next backslash is at or after `from`, or `size`. Sixteen bytes
// at a time, without a call per escape: the uploads' text has a line feed's
// escape every line. May read up to 15 bytes past `size`, which the padded
// text has.
std::size_t next_backslash(const char* data, std::size_t size, std::size_t from) {
#if defined(__SSE2__)
  const __m128i backslash = _mm_set1_epi8('\\');
  for (; from < size; from += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    const auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash)));
    if (marks != 0) return std::min(size, from + static_cast<std::size_t>(std::countr_zero(marks)));
  }
  return size;
#else
  const void* at = std::memchr(data + from, '\\', size - from);
  return at == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(at) - data);
#endif
}

// True when every escape of a string token (quotes included) is one that
// simdjson unescapes without complaint. Stricter than simdjson where that is
// simpler: an escaped surrogate half is left to the full parse. Unescaped
// control characters, invalid UTF-8 and the string's extent are the
// structural pass's to check, and it has. The token lies in padded text.
bool escapes_valid(std::string_view token) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
  const std::string_view inside = token.substr(1, token.size() - 2);
  std::size_t at = 0;
  while ((at = next_backslash(inside.data(), inside.size(), at)) < inside.size()) {
    if (at + 1 >= inside.size()) return false;
    const char escape = inside[at + 1];
    switch (escape) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        at += 2;
        continue;
      case 'u':
        break;
      default:
        return false;
    }
    if (inside.size() - at < 6) return false;
    const std::string_view hex = inside.substr(at + 2, 4);
    if (!std::ranges::all_of(hex, is_hex)) return false;
    const bool surrogate = (hex[0] == 'd' || hex[0] == 'D') && (hex[1] < '0' || hex[1] > '7');
    if (surrogate) return false;
    at += 6;
  }
  return true;
}

// A string (into `into`) or null (`null` set); false for anything else.
bool take_text_or_null(ondemand::value value, std::string& into, bool& null) {
  ondemand::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) return false;
  if (type != ondemand::json_type::null) {
    null = false;
    return type == ondemand::json_type::string && take_text(value, into);
  }
  return value.is_null().get(null) == simdjson::SUCCESS && null;
}

// Like take_field, but false also for whatever the on-demand reader would
// not check: then the whole text goes to the full parse.
bool take_field_on_demand(std::string_view key, ondemand::value value, FileInfo& info,
                          unsigned& seen, std::string_view& content) {
  if (auto taken = take_plain_field(key, value, info, seen)) return *taken;
  if (key == "size") {
    seen |= kSize;
    // Plain digits only: what both readers take as a non-negative integer.
    const std::string_view token = trim_json_space(value.raw_json_token());
    return !token.empty() &&
           std::ranges::all_of(token, [](char c) { return c >= '0' && c <= '9'; }) &&
           value.get_uint64().get(info.size) == simdjson::SUCCESS;
  }
  if (key == "content") {
    seen |= kContent;
    ondemand::json_type type;
    content = trim_json_space(value.raw_json_token());
    return value.type().get(type) == simdjson::SUCCESS && type == ondemand::json_type::string &&
           escapes_valid(content);
  }
  if (key == "summary") {
    bool null = false;
    if (!take_text_or_null(value, info.summary, null)) return false;
    if (null) info.summary.clear();
    return true;
  }
  if (key == "conversation_id") {
    std::string link;
    bool null = false;
    if (!take_text_or_null(value, link, null)) return false;
    if (null) {
      info.conversation_id.reset();
    } else {
      info.conversation_id = std::move(link);
    }
    return true;
  }
  return false;  // its value would be skipped unchecked
}

// `content_tokens`, when given, gets each entry's "content" token.
std::optional<std::vector<FileInfo>> listing_on_demand(
    simdjson::padded_string_view text, std::vector<std::string_view>* content_tokens = nullptr) {
  ondemand::parser parser;
  ondemand::document document;
  if (parser.iterate(text).get(document) != simdjson::SUCCESS) return std::nullopt;
  ondemand::array list;
  if (document.get_array().get(list) != simdjson::SUCCESS) return std::nullopt;
  std::vector<FileInfo> entries;
  for (auto element : list) {
    ondemand::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
    FileInfo info;
    unsigned seen = 0;
    std::string_view content;
    for (auto member : object) {
      ondemand::field field;
      std::string_view key;
      if (std::move(member).get(field) != simdjson::SUCCESS ||
          field.unescaped_key().get(key) != simdjson::SUCCESS ||
          !take_field_on_demand(key, field.value(), info, seen, content)) {
        return std::nullopt;
      }
    }
    if (seen != kAllRequired) return std::nullopt;
    entries.push_back(std::move(info));
    if (content_tokens != nullptr) content_tokens->push_back(content);
  }
  // Iterating stops at the array's end; anything after it is not an index.
  if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return std::nullopt;
  return entries;
}

// `text` as the padded text it lies in (see parse_index_in_place).
simdjson::padded_string_view padded_view(std::string_view text) {
  return simdjson::padded_string_view(text.data(), text.size(), text.size() + kIndexParsePadding);
}

std::optional<std::vector<FileInfo>> quick_listing(std::string_view text, bool padded) {
  if (padded) return listing_on_demand(padded_view(text));
  const simdjson::padded_string copy(text);
  return listing_on_demand(copy);
}

// Nothing when the quick readers do not take the text (it may not be UTF-8).
std::optional<std::vector<FileInfo>> quick_entries(std::string_view text, bool padded,
                                                   IndexFields fields) {
  // The on-demand listing takes no text with a NUL without this check: one
  // in a string is a control character, one elsewhere is a token of its own
  // or ends one, and either is refused as what it is not.
  if (fields == IndexFields::kWithoutContent) {
    if (auto entries = quick_listing(text, padded)) return entries;
  }
  // The detailed reader's rule, checked first: JSON text never holds a NUL.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return quick_index(text, padded, fields);
}

Result<std::vector<FileInfo>> parse_index_text(std::string_view text, bool padded,
                                               IndexFields fields) {
  if (auto entries = quick_entries(text, padded, fields)) return std::move(*entries);
  return parse_index_detailed(text);
}

bool has_padding(const std::string& text) {
  return text.capacity() - text.size() >= kIndexParsePadding;
}

}  // namespace

Result<std::vector<FileInfo>> parse_index(std::string_view text, IndexFields fields) {
  return parse_index_text(text, false, fields);
}

Result<std::vector<FileInfo>> parse_index_in_place(const std::string& text, IndexFields fields) {
  static_assert(kIndexParsePadding >= simdjson::SIMDJSON_PADDING);
  return parse_index_text(text, has_padding(text), fields);
}

Result<std::vector<FileInfo>> parse_index_file(const std::string& text, IndexFields fields) {
  // The quick readers check UTF-8 as they go, so only text they leave is
  // checked here, before the detailed reader words its own error.
  if (auto entries = quick_entries(text, has_padding(text), fields)) return std::move(*entries);
  if (!is_valid_utf8_text(text)) return fail(std::string(kNotUtf8Text));
  return parse_index_detailed(text);
}

std::optional<IndexListing> parse_index_listing(const std::string& text) {
  if (!has_padding(text)) return std::nullopt;
  IndexListing listing;
  auto entries = listing_on_demand(padded_view(text), &listing.content_tokens);
  if (!entries) return std::nullopt;
  listing.entries = std::move(*entries);
  return listing;
}

std::string read_content_token(std::string_view token) {
  // Checked when the listing was read, so it parses; the general library is
  // quick enough for the few entries an update changes.
  return Json::parse(token).get<std::string>();
}

}  // namespace quenvar::file_storage
