// UTF-8 helpers for the text the store keeps: cuts that fall on character
// boundaries, and white space as Unicode defines it (validity: base/utf8.h).
//
// Every function is pure and thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace quenvar::file_storage {

// Well-formed UTF-8, as is_valid_utf8 of base/utf8.h has it, checked many
// bytes at a time (whole uploads and the index go through it).
bool is_valid_utf8_text(std::string_view text);

// The largest position <= limit that does not fall inside a multi-byte
// character, so that text.substr(0, result) stays valid UTF-8. Never fails.
std::size_t char_boundary_before(std::string_view text, std::size_t limit);

// True for a code point with the Unicode White_Space property.
bool is_unicode_space(char32_t code_point);

// Drops white space at both ends. Bytes that do not decode are not space.
std::string_view trim_space(std::string_view text);

// The pieces between runs of white space; none for blank text.
std::vector<std::string_view> split_on_space(std::string_view text);

// The number of words in a text and where some of them begin: word 0,
// word `every` (> 0), word 2 × `every`, and so on; without taking every
// word apart, for texts where only a few word positions matter.
struct WordMarks {
  std::size_t count = 0;
  std::vector<std::size_t> starts = {};
};
WordMarks mark_words(std::string_view text, std::size_t every);

// Appends the words of `text` joined by single spaces: what joining
// split_on_space's words gives, without taking the words apart first.
void append_words(std::string& out, std::string_view text);

std::string join_with_spaces(const std::vector<std::string_view>& words, std::size_t begin,
                             std::size_t end);

}  // namespace quenvar::file_storage
