// UTF-8 validation and the white-space helpers that uploads' text and
// summaries go through. Validation is checked against GLib's validator; the
// helpers must never cut a character in two or leave white space where they
// promise none.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "check.h"
#include "file_storage/text_utf8.h"

using namespace quenvar;
using namespace quenvar::file_storage;

namespace {

// GLib refuses NUL, which UTF-8 allows, so each stretch between NULs is
// validated on its own.
bool glib_valid(std::string_view text) {
  // The bound is <= so the stretch after the last NUL is validated too, even when it is empty; for
  // "a\0b" the stretches are "a" and "b", after which start reaches 4 and the loop stops.
  std::size_t start = 0;
  while (start <= text.size()) {
    // find answers npos when no NUL follows, and the min turns that into the text's end.
    std::size_t end = std::min(text.find('\0', start), text.size());
    if (g_utf8_validate_len(text.data() + start, end - start, nullptr) == 0) return false;
    start = end + 1;
  }
  return true;
}

bool starts_with_space(std::string_view text) {
  char32_t code_point = 0;
  // A leading byte that does not decode counts as no space.
  return !text.empty() && decode_utf8(text, 0, code_point) != 0 && is_unicode_space(code_point);
}

bool ends_with_space(std::string_view text) {
  // Steps back at most four bytes, the longest UTF-8 character, and tests only the first start
  // whose decoded character ends exactly at the text's end.
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    char32_t code_point = 0;
    if (decode_utf8(text, text.size() - back, code_point) == back) {
      return is_unicode_space(code_point);
    }
  }
  return false;
}

bool has_space(std::string_view text) {
  // Every byte offset is tried, not only character starts, so a space is found wherever one
  // decodes, even in invalid text.
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    char32_t code_point = 0;
    if (decode_utf8(text, pos, code_point) != 0 && is_unicode_space(code_point)) return true;
  }
  return false;
}

bool within(std::string_view part, std::string_view whole) {
  // Compares addresses, so this holds only for a view into whole's own bytes, never for an equal
  // copy elsewhere.
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

void check_validation(std::string_view text) {
  const bool valid = is_valid_utf8(text);
  FUZZ_CHECK(valid == glib_valid(text));
  // Decoding character by character agrees with the whole-text answer.
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t code_point = 0;
    std::size_t length = decode_utf8(text, pos, code_point);
    // Stops at the first byte that does not decode, leaving pos at how far the text decoded.
    if (length == 0) break;
    FUZZ_CHECK(length <= 4 && code_point <= 0x10FFFF);
    pos += length;
  }
  FUZZ_CHECK(valid == (pos == text.size()));
}

void check_boundaries(std::string_view text, bool valid) {
  // Includes 0 and one past the end so that both edges of the range and the clamping are
  // exercised.
  for (std::size_t limit :
       {std::size_t{0}, text.size() / 3, text.size() / 2, text.size(), text.size() + 1}) {
    std::size_t cut = char_boundary_before(text, limit);
    FUZZ_CHECK(cut <= std::min(limit, text.size()));
    // Only for valid text, since a prefix of invalid input may stay invalid wherever it is cut.
    if (valid) FUZZ_CHECK(is_valid_utf8(text.substr(0, cut)));
  }
}

void check_spaces(std::string_view text, bool valid) {
  std::string_view trimmed = trim_space(text);
  FUZZ_CHECK(within(trimmed, text));
  FUZZ_CHECK(!starts_with_space(trimmed));
  FUZZ_CHECK(trim_space(trimmed) == trimmed);
  if (valid) FUZZ_CHECK(!ends_with_space(trimmed));

  auto words = split_on_space(text);
  for (std::string_view word : words) {
    FUZZ_CHECK(!word.empty() && within(word, text));
    if (valid) FUZZ_CHECK(!has_space(word));
  }
  // Splitting gives no words exactly when trimming leaves nothing.
  FUZZ_CHECK(words.empty() == trimmed.empty());
  if (valid) {
    std::string joined = join_with_spaces(words, 0, words.size());
    // Joining with single spaces and splitting again must give back the same words.
    FUZZ_CHECK(split_on_space(joined) == words);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  check_validation(text);
  const bool valid = is_valid_utf8(text);
  check_boundaries(text, valid);
  check_spaces(text, valid);
  return 0;
}
