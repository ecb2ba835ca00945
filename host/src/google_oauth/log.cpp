#include "google_oauth/log.h"

#include <cstdio>

namespace quenvar::google_oauth {

namespace {

void write_line(std::FILE* stream, std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void log_info(std::string_view line) { write_line(stdout, line); }

void log_error(std::string_view line) { write_line(stderr, line); }

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string debug_quoted(const std::filesystem::path& path) {
  return debug_quoted(std::string_view(path.native()));
}

}  // namespace quenvar::google_oauth
