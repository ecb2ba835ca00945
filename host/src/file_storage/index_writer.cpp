// Writing the index quickly. The general JSON library builds a document of
// every entry (copying each upload's text) and escapes byte by byte; this
// writer appends the fixed layout straight into one buffer and copies the
// runs of text between characters that need escaping whole. Its output is
// byte for byte what the library writes with an indent of two (the index
// format tests hold it to that).
#include <array>
#include <charconv>

#include "file_storage/file_info.h"
#include "file_storage/index.h"
#include "file_storage/text_utf8.h"

namespace quenvar::file_storage {

namespace {

// For each byte: 0 when it is written as it is, else the letter of its
// two-character escape, or 'u' for a \u00XX escape.
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char escape = kEscapes[static_cast<unsigned char>(text[i])];
    if (escape == 0) continue;
    out.append(text, run, i - run);
    run = i + 1;
    out += '\\';
    if (escape != 'u') {
      out += escape;
      continue;
    }
    constexpr std::string_view kHex = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(text[i]);
    out.append("u00");
    out += kHex[byte >> 4U];
    out += kHex[byte & 0xFU];
  }
  out.append(text, run);
  out += '"';
}

void append_field(std::string& out, std::string_view key, std::string_view text) {
  out.append("    \"").append(key).append("\": ");
  append_quoted(out, text);
  out.append(",\n");
}

void append_entry(std::string& out, const FileInfo& info) {
  out.append("  {\n");
  append_field(out, "id", info.id);
  append_field(out, "name", info.name);
  append_field(out, "file_type", info.file_type);
  std::array<char, 24> digits{};
  auto [end, error] = std::to_chars(digits.begin(), digits.end(), info.size);
  out.append("    \"size\": ").append(digits.begin(), end).append(",\n");
  append_field(out, "upload_date", info.upload_date);
  append_field(out, "content", info.content);
  out.append(info.is_context_enabled ? "    \"is_context_enabled\": true,\n"
                                     : "    \"is_context_enabled\": false,\n");
  append_field(out, "summary", info.summary);
  out.append("    \"conversation_id\": ");
  if (info.conversation_id) {
    append_quoted(out, *info.conversation_id);
  } else {
    out.append("null");
  }
  out.append("\n  }");
}

}  // namespace

Result<std::string> serialize_index(const std::vector<FileInfo>& entries) {
  return serialize_index_reusing(entries, {});
}

Result<std::string> serialize_index_reusing(const std::vector<FileInfo>& entries,
                                            const std::vector<std::string_view>& as_written) {
  if (entries.empty()) return std::string("[]");
  auto kept = [&](std::size_t i) {
    return i < as_written.size() ? as_written[i] : std::string_view();
  };
  std::size_t estimate = 2;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const FileInfo& info = entries[i];
    // The text itself, a few escapes and the fixed part of an entry.
    const std::size_t text = info.content.size() + info.summary.size() + info.name.size();
    estimate += kept(i).empty() ? text + text / 16 + 256 : kept(i).size() + 2;
  }
  std::string out;
  out.reserve(estimate);
  out.append("[\n");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i != 0) out.append(",\n");
    if (kept(i).empty()) {
      append_entry(out, entries[i]);
    } else {
      out.append(kept(i));
    }
  }
  out.append("\n]");
  // The written text is valid UTF-8 exactly when every field was; the JSON
  // library's writer names the bad byte.
  if (!is_valid_utf8_text(out)) return serialize_index_detailed(entries);
  return out;
}

}  // namespace quenvar::file_storage
