/*
 * Decodes one UTF-8 character at a time and checks whole texts by stepping through them.
 * decode_utf8 reads the length from the lead byte, checks that each following byte is a
 * continuation byte, and rejects overlong forms, surrogates and values above U+10FFFF by range
 * after decoding.
 */
#include "base/utf8.h"

namespace quenvar {

std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& code_point) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const std::size_t left = text.size() - pos;
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t min = 0;
  // 0xC0 and 0xC1 are left out because their two-byte forms could only encode values below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, code_point = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, code_point = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, code_point = lead & 0x07U;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed.
  if (left < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80) return 0;
    code_point = (code_point << 6U) | (byte(i) & 0x3FU);
  }
  // E0 80 80 decodes to 0, below 0x800, so it is refused as overlong; ED A0 80 decodes to 0xD800,
  // a surrogate.
  if (code_point < min || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ASCII bytes are skipped without calling the decoder.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t ignored = 0;
    const std::size_t length = decode_utf8(text, pos, ignored);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

}  // namespace quenvar
