/*
 * Turns the raw bytes of the browser's redirect into what the waiter needs. lossy_utf8 makes text
 * of the bytes, first_line cuts out the request line, request_target takes its second word, and
 * query_value finds and percent-decodes one query pair. redact_first_line rewrites the same line
 * for logging with the same word and query rules, so the values it blanks are the ones query_value
 * would read. Every function works on views into the caller's text and keeps no state.
 */
#include "google_oauth/redirect.h"

#include <utility>
#include <vector>

#include "base/glib_ptr.h"
#include "base/utf8.h"

namespace quenvar::google_oauth {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Where the second word of the line starts and how long it is.
std::optional<std::pair<std::size_t, std::size_t>> second_word(std::string_view line) {
  std::size_t i = 0;
  for (int word = 0; word < 2; ++word) {
    while (i < line.size() && is_space(line[i])) ++i;
    if (i == line.size()) return std::nullopt;
    std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    // For "GET /cb HTTP/1.1" the second pass starts at 4 and stops at the space at 7, giving {4,
    // 3}; a one-word line runs out during the second skip and gives nothing.
    if (word == 1) return std::pair{start, i - start};
  }
  return std::nullopt;
}

// The part of the target that holds the pairs: after the first "?", up to the
// next one. Nothing when the target has no "?".
std::optional<std::pair<std::size_t, std::size_t>> query_span(std::string_view target) {
  auto start = target.find('?');
  if (start == std::string_view::npos) return std::nullopt;
  ++start;
  auto end = target.find('?', start);
  if (end == std::string_view::npos) end = target.size();
  // For "/cb?a=1?b" start is 4 and end is 7, so the span is {4, 3}, which is "a=1".
  return std::pair{start, end - start};
}

// Every separator makes a cut, so "a&&b" gives "a", "", "b" and empty text gives one empty part;
// the last part is pushed when find returns npos.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::optional<std::string> percent_decode_utf8(std::string_view value) {
  GBytesPtr bytes(
      g_uri_unescape_bytes(value.data(), static_cast<gssize>(value.size()), nullptr, nullptr));
  // A malformed escape such as a lone "%" makes GLib return null, which counts as no value.
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  std::string decoded(data != nullptr ? data : "", size);
  // A NUL has no place in a code or a state, though UTF-8 allows it.
  if (decoded.find('\0') != std::string::npos || !is_valid_utf8(decoded)) return std::nullopt;
  return decoded;
}

}  // namespace

std::string lossy_utf8(std::span<const char> bytes) {
  // NUL bytes come out as U+FFFD too; they have no place in a request line.
  GCharPtr text(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  return text.get();
}

std::string_view first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string redact_first_line(std::string_view line) {
  auto target = second_word(line);
  if (!target) return std::string(line);
  std::string_view target_text = line.substr(target->first, target->second);
  auto query = query_span(target_text);
  if (!query) return std::string(line);

  std::string redacted;
  bool first = true;
  for (std::string_view pair : split(target_text.substr(query->first, query->second), '&')) {
    if (!std::exchange(first, false)) redacted += '&';
    auto eq = pair.find('=');
    std::string_view key = pair.substr(0, eq);
    // Only a pair with "=" loses its value; "code=" is kept so the logged line still shows which
    // keys came, and a bare "code" is copied whole.
    bool secret = eq != std::string_view::npos && (key == "code" || key == "state");
    redacted += secret ? pair.substr(0, eq + 1) : pair;
  }
  // The query's offset in the full line is the target's start plus the query's start: 4 + 4 = 8
  // for "GET /cb?state=...". Text before and after the query is copied unchanged.
  std::size_t query_start = target->first + query->first;
  return std::string(line.substr(0, query_start)) + redacted +
         std::string(line.substr(query_start + query->second));
}

std::optional<std::string_view> request_target(std::string_view line) {
  auto target = second_word(line);
  if (!target) return std::nullopt;
  return line.substr(target->first, target->second);
}

std::optional<std::string> query_value(std::string_view target, std::string_view key) {
  auto query = query_span(target);
  if (!query) return std::nullopt;
  for (std::string_view pair : split(target.substr(query->first, query->second), '&')) {
    auto eq = pair.find('=');
    if (pair.substr(0, eq) != key) continue;
    if (eq == std::string_view::npos) return std::string();
    // The first pair with the key decides: if its value fails to decode, later pairs with the same
    // key are not tried.
    return percent_decode_utf8(pair.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace quenvar::google_oauth
