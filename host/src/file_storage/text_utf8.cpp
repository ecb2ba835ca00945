#include "file_storage/text_utf8.h"

#include <simdjson.h>

#include <array>

#include "base/utf8.h"

namespace quenvar::file_storage {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How a byte starts a character, for the word scans: most text is ASCII, and
// only a few lead bytes can begin a non-ASCII space.
enum class Lead : unsigned char { kWord, kSpace, kMaybeSpace, kOther };

constexpr std::array<Lead, 256> kLeads = [] {
  std::array<Lead, 256> table{};
  for (int byte = 0x80; byte < 0x100; ++byte) table[byte] = Lead::kOther;
  for (int byte : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20}) table[byte] = Lead::kSpace;
  // U+0085 and U+00A0; U+1680; U+2000 to U+205F; U+3000.
  for (int byte : {0xC2, 0xE1, 0xE2, 0xE3}) table[byte] = Lead::kMaybeSpace;
  return table;
}();

// Length of the white-space character at `pos`, or 0 if it is not one.
std::size_t space_at(std::string_view text, std::size_t pos) {
  switch (kLeads[static_cast<unsigned char>(text[pos])]) {
    case Lead::kWord:
    case Lead::kOther:
      return 0;
    case Lead::kSpace:
      return 1;
    case Lead::kMaybeSpace:
      break;
  }
  char32_t code_point;
  std::size_t length = decode_utf8(text, pos, code_point);
  return length != 0 && is_unicode_space(code_point) ? length : 0;
}

// Length of the character at `pos`, treating a malformed byte as one unit.
std::size_t char_length_at(std::string_view text, std::size_t pos) {
  if (static_cast<unsigned char>(text[pos]) < 0x80) return 1;
  char32_t ignored;
  std::size_t length = decode_utf8(text, pos, ignored);
  return length == 0 ? 1 : length;
}

}  // namespace

bool is_valid_utf8_text(std::string_view text) {
  return simdjson::validate_utf8(text.data(), text.size());
}

std::size_t char_boundary_before(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  std::size_t pos = limit;
  // A character is at most four bytes long, so at most three steps back.
  while (pos > 0 && limit - pos < 3 && is_continuation(static_cast<unsigned char>(text[pos]))) {
    --pos;
  }
  return is_continuation(static_cast<unsigned char>(text[pos])) ? limit : pos;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = space_at(text, begin);
    if (length == 0) break;
    begin += length;
  }
  // From the back, one character at a time: find where the last one starts.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           is_continuation(static_cast<unsigned char>(text[start]))) {
      --start;
    }
    if (space_at(text, start) != end - start) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_on_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The white space before a word, then the word up to the next space.
    std::size_t space = space_at(text, pos);
    if (space != 0) {
      pos += space;
      continue;
    }
    const std::size_t start = pos;
    while (pos < text.size()) {
      const Lead lead = kLeads[static_cast<unsigned char>(text[pos])];
      if (lead == Lead::kWord) {
        ++pos;
      } else if (lead == Lead::kSpace || space_at(text, pos) != 0) {
        break;
      } else {
        pos += char_length_at(text, pos);
      }
    }
    words.push_back(text.substr(start, pos - start));
  }
  return words;
}

std::string join_with_spaces(const std::vector<std::string_view>& words, std::size_t begin,
                             std::size_t end) {
  std::size_t size = 0;
  for (std::size_t i = begin; i < end; ++i) size += words[i].size() + 1;
  std::string joined;
  joined.reserve(size);
  for (std::size_t i = begin; i < end; ++i) {
    if (i != begin) joined += ' ';
    joined += words[i];
  }
  return joined;
}

}  // namespace quenvar::file_storage
