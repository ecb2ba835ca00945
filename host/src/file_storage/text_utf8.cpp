#include "file_storage/text_utf8.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

constexpr std::uint64_t kEachByte = 0x0101010101010101U;
constexpr std::uint64_t kHighBits = 0x8080808080808080U;
// The high bit of the lowest byte: in the scans below, "the character before
// these eight bytes was white space (or there was none)".
constexpr std::uint64_t kAfterSpace = 0x80U;

// The high bit of each byte of `chunk` (eight plain ASCII bytes, first byte
// lowest) that is a tab, line feed, vertical tab, form feed or carriage
// return. With no byte above 0x7F, adding never carries into the next byte:
// b + 0x77 reaches 0x80 from b = 0x09 on, b + 0x72 from 0x0E on.
std::uint64_t control_space_bits(std::uint64_t chunk) {
  return (chunk + kEachByte * 0x77U) & ~(chunk + kEachByte * 0x72U) & kHighBits;
}

// The same for every ASCII white-space byte: those and ' ' (0x20).
std::uint64_t space_bits(std::uint64_t chunk) {
  return control_space_bits(chunk) |
         ((chunk + kEachByte * 0x60U) & ~(chunk + kEachByte * 0x5FU) & kHighBits);
}

// Walks `text` in order: eight plain ASCII bytes at a time go to
// `ascii8(pos, chunk)` (the bytes as one number, the first lowest, to be
// tested all at once), and every character of other stretches goes to
// `character(pos, length, is_space)`. Most text is plain ASCII.
template <typename Ascii8, typename Character>
void walk_text(std::string_view text, Ascii8&& ascii8, Character&& character) {
  static_assert(std::endian::native == std::endian::little, "chunks read the first byte lowest");
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text.size() - pos >= 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, text.data() + pos, sizeof chunk);
      if ((chunk & kHighBits) == 0) {
        ascii8(pos, chunk);
        pos += 8;
        continue;
      }
    }
    const std::size_t stop = std::min(pos + 8, text.size());
    while (pos < stop) {
      const std::size_t space = space_at(text, pos);
      const std::size_t length = space != 0 ? space : char_length_at(text, pos);
      character(pos, length, space != 0);
      pos += length;
    }
  }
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
    if (std::size_t space = space_at(text, pos); space != 0) {
      pos += space;
      continue;
    }
    const std::size_t start = pos;
    while (pos < text.size() && space_at(text, pos) == 0) pos += char_length_at(text, pos);
    words.push_back(text.substr(start, pos - start));
  }
  return words;
}

WordMarks mark_words(std::string_view text, std::size_t every) {
  // Plain locals: the count then stays in a register, where a field of the
  // result, which push_back can see, would go through memory at every byte.
  std::size_t count = 0;
  std::vector<std::size_t> starts;
  std::size_t next_mark = 0;                // the number of the next word whose start is kept
  std::uint64_t after_space = kAfterSpace;  // a word at the very start counts
  auto word_starts = [&](std::size_t pos) {
    if (count++ == next_mark) {
      starts.push_back(pos);
      next_mark += every;
    }
  };
  walk_text(
      text,
      [&](std::size_t pos, std::uint64_t chunk) {
        const std::uint64_t spaces = space_bits(chunk);
        // A word starts at a byte that is no space and follows one.
        std::uint64_t begins = ~spaces & ((spaces << 8U) | after_space) & kHighBits;
        after_space = spaces >> 56U;
        // One bit per byte, summed into the top byte by the multiplication
        // (std::popcount would be a library call on plain x86-64).
        const auto found = static_cast<std::size_t>(((begins >> 7U) * kEachByte) >> 56U);
        if (count + found <= next_mark) {
          count += found;
          return;
        }
        for (; begins != 0; begins &= begins - 1) {
          word_starts(pos + static_cast<std::size_t>(std::countr_zero(begins)) / 8);
        }
      },
      [&](std::size_t pos, std::size_t, bool space) {
        if (!space && after_space != 0) word_starts(pos);
        after_space = space ? kAfterSpace : 0;
      });
  return WordMarks{.count = count, .starts = std::move(starts)};
}

void append_words(std::string& out, std::string_view text) {
  const std::size_t base = out.size();
  const char* const from = text.data();
  // Collapsing never makes the text longer.
  out.resize_and_overwrite(base + text.size(), [&](char* data, std::size_t) {
    char* end = data + base;
    std::uint64_t after_space = kAfterSpace;  // white space at the start goes
    auto put_ascii = [&](char byte, bool space) {
      // The first of a run of white space becomes ' ', the rest nothing.
      *end = space ? ' ' : byte;
      end += static_cast<std::size_t>(!space || after_space == 0);
      after_space = space ? kAfterSpace : 0;
    };
    walk_text(
        text,
        [&](std::size_t pos, std::uint64_t chunk) {
          const std::uint64_t spaces = space_bits(chunk);
          // Where no white space follows white space (or the start), each
          // is a single separator between words: it becomes ' ' in place
          // and the eight bytes are copied as they are.
          if ((spaces & ((spaces << 8U) | after_space)) == 0) {
            const std::uint64_t controls = (control_space_bits(chunk) >> 7U) * 0xFFU;
            chunk = (chunk & ~controls) | (kEachByte * ' ' & controls);
            std::memcpy(end, &chunk, sizeof chunk);
            end += sizeof chunk;
            after_space = spaces >> 56U;
            return;
          }
          for (std::size_t i = 0; i < 8; ++i) {
            put_ascii(from[pos + i], ((spaces >> (8 * i + 7)) & 1U) != 0);
          }
        },
        [&](std::size_t pos, std::size_t length, bool space) {
          if (length == 1) {
            put_ascii(from[pos], space);
            return;
          }
          if (!space) {
            std::memcpy(end, from + pos, length);
            end += length;
          } else if (after_space == 0) {
            *end++ = ' ';
          }
          after_space = space ? kAfterSpace : 0;
        });
    // White space at the end left one ' ', which goes too.
    if (after_space != 0 && end != data + base) --end;
    return static_cast<std::size_t>(end - data);
  });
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
