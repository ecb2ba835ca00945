// Finding each entry's text in an index laid out exactly as serialize_index
// writes it. Such an entry, unchanged, is written again byte for byte, so a
// change to one entry can copy the others instead of escaping every upload's
// text anew. The check is strict: the fixed layout, the nine keys in order,
// and every value in the one form the writer gives it (its escapes too).
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "file_storage/file_info.h"
#include "file_storage/index.h"

namespace quenvar::file_storage {

namespace {

class LayoutScanner {
 public:
  explicit LayoutScanner(std::string_view text) : text_(text) {}

  std::size_t pos() const { return pos_; }
  bool at_end() const { return pos_ == text_.size(); }

  bool literal(std::string_view expected) {
    if (text_.substr(pos_, expected.size()) != expected) return false;
    pos_ += expected.size();
    return true;
  }

  // A string with only the escapes the writer uses.
  bool string() {
    if (!literal("\"")) return false;
    while (true) {
      pos_ = next_quote_or_backslash(pos_);
      if (pos_ >= text_.size()) return false;
      if (text_[pos_++] == '"') return true;
      if (pos_ >= text_.size()) return false;
      const char escape = text_[pos_++];
      if (std::string_view("\"\\bfnrt").find(escape) != std::string_view::npos) continue;
      if (escape != 'u' || !control_escape()) return false;
    }
  }

  // Decimal digits without a leading zero (the parse has checked the range).
  bool digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start && (text_[start] != '0' || pos_ == start + 1);
  }

 private:
  // "00" and two lower-case hex digits of a control character that has no
  // short escape.
  bool control_escape() {
    if (text_.substr(pos_, 2) != "00" || text_.size() - pos_ < 4) return false;
    auto hex = [](char c) {
      return (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    };
    const int high = hex(text_[pos_ + 2]);
    const int low = hex(text_[pos_ + 3]);
    if (high < 0 || low < 0 || high > 1) return false;
    const int byte = high * 16 + low;
    if (byte == '\b' || byte == '\f' || byte == '\n' || byte == '\r' || byte == '\t') return false;
    pos_ += 4;
    return true;
  }

  // Eight bytes at a time: the uploads' text is most of the index.
  std::size_t next_quote_or_backslash(std::size_t pos) const {
    constexpr std::uint64_t kEachByte = 0x0101010101010101U;
    constexpr std::uint64_t kHighBits = 0x8080808080808080U;
    static_assert(std::endian::native == std::endian::little, "chunks read the first byte lowest");
    while (text_.size() - pos >= 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, text_.data() + pos, sizeof chunk);
      // A zero byte in either difference; the lowest mark is exact.
      const std::uint64_t quotes = chunk ^ (kEachByte * '"');
      const std::uint64_t backslashes = chunk ^ (kEachByte * '\\');
      const std::uint64_t marks = ((quotes - kEachByte) & ~quotes & kHighBits) |
                                  ((backslashes - kEachByte) & ~backslashes & kHighBits);
      if (marks != 0) return pos + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
      pos += 8;
    }
    while (pos < text_.size() && text_[pos] != '"' && text_[pos] != '\\') ++pos;
    return pos;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool entry_as_written(LayoutScanner& scan) {
  return scan.literal("  {\n    \"id\": ") && scan.string() && scan.literal(",\n    \"name\": ") &&
         scan.string() && scan.literal(",\n    \"file_type\": ") && scan.string() &&
         scan.literal(",\n    \"size\": ") && scan.digits() &&
         scan.literal(",\n    \"upload_date\": ") && scan.string() &&
         scan.literal(",\n    \"content\": ") && scan.string() &&
         scan.literal(",\n    \"is_context_enabled\": ") &&
         (scan.literal("true") || scan.literal("false")) && scan.literal(",\n    \"summary\": ") &&
         scan.string() && scan.literal(",\n    \"conversation_id\": ") &&
         (scan.literal("null") || scan.string()) && scan.literal("\n  }");
}

}  // namespace

std::optional<std::vector<std::string_view>> entry_texts_as_written(std::string_view text) {
  std::vector<std::string_view> entries;
  if (text == "[]") return entries;
  LayoutScanner scan(text);
  if (!scan.literal("[\n")) return std::nullopt;
  while (true) {
    const std::size_t start = scan.pos();
    if (!entry_as_written(scan)) return std::nullopt;
    entries.push_back(text.substr(start, scan.pos() - start));
    if (!scan.literal(",\n")) break;
  }
  if (!scan.literal("\n]") || !scan.at_end()) return std::nullopt;
  return entries;
}

}  // namespace quenvar::file_storage
