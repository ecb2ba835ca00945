// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
//
// Thread-safety: pure; safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace quenvar {

bool is_valid_utf8(std::string_view text);

// Decodes the character at `pos` (< text.size()) into `code_point`; answers
// its length in bytes, or 0 when the bytes there are not well-formed.
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& code_point);

}  // namespace quenvar
