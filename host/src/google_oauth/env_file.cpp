/*
 * Parses dotenv-style text and collects its values from .env files near the working folder and the
 * host source folder. EnvParser walks the text once with a position and a line counter. It yields
 * key/value pairs in file order, or the first error together with its line number. read_env_file
 * keeps the first value seen for each key. So when read_env_files reads several files, the
 * earliest file read wins: first the nearest .env above the working folder, then the candidates
 * beside the source folder.
 */
#include "google_oauth/env_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "base/log.h"
#include "base/quoted.h"

namespace quenvar::google_oauth {

namespace {

// Keys are made of letters, digits, "_" and "."; any other character ends the key.
bool is_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

// Carriage returns count as blanks, so CRLF lines parse the same as LF lines.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

class EnvParser {
 public:
  explicit EnvParser(std::string_view text) : text_(text) {}

  // Blank lines, and lines whose first non-blank character is "#", are skipped; every other line
  // must be one entry.
  Result<EnvEntries> parse() {
    EnvEntries entries;
    while (pos_ < text_.size()) {
      skip_blanks();
      if (at_end_of_line()) {
        skip_line();
        continue;
      }
      if (peek() == '#') {
        skip_line();
        continue;
      }
      auto entry = parse_entry();
      if (!entry) return fail(entry.error());
      entries.push_back(std::move(*entry));
    }
    return entries;
  }

 private:
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool at_end_of_line() const { return pos_ >= text_.size() || text_[pos_] == '\n'; }
  void skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }
  void skip_line() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size()) ++pos_;
    // line_ starts at 1 and rises with each newline passed, so errors name the line being read.
    ++line_;
  }
  std::unexpected<std::string> error() const {
    return fail("Error parsing line " + std::to_string(line_));
  }

  Result<std::pair<std::string, std::string>> parse_entry() {
    // An "export " prefix is dropped: "export A.b = x" yields key "A.b" and value "x".
    if (text_.substr(pos_).starts_with("export ")) {
      pos_ += 7;
      skip_blanks();
    }
    std::size_t key_start = pos_;
    while (pos_ < text_.size() && is_key_char(text_[pos_])) ++pos_;
    std::string key(text_.substr(key_start, pos_ - key_start));
    skip_blanks();
    // Fails on an empty key, or on anything other than blanks between the key and "=", as in
    // "A-B=1".
    if (key.empty() || peek() != '=') return error();
    ++pos_;
    skip_blanks();

    Result<std::string> value = peek() == '\''  ? quoted_value('\'')
                                : peek() == '"' ? quoted_value('"')
                                                : unquoted_value();
    if (!value) return fail(value.error());
    skip_blanks();
    // After a value only blanks and an optional "#" comment may follow, so any text after a
    // closing quote is an error.
    if (!at_end_of_line() && peek() != '#') return error();
    skip_line();
    return std::pair{std::move(key), std::move(*value)};
  }

  Result<std::string> quoted_value(char quote) {
    // A quoted value may span lines; the error for a missing closing quote names the line where
    // the quote opened.
    std::size_t start_line = line_;
    ++pos_;
    std::string value;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == quote) return value;
      if (c == '\n') ++line_;
      // Only double quotes process escapes; inside single quotes a backslash is kept as it is.
      if (quote == '"' && c == '\\' && pos_ < text_.size()) {
        char escaped = text_[pos_++];
        switch (escaped) {
          case 'n':
            value.push_back('\n');
            break;
          case 'r':
            value.push_back('\r');
            break;
          case 't':
            value.push_back('\t');
            break;
          case '"':
          case '\\':
          case '$':
          case '\'':
            value.push_back(escaped);
            break;
          default:
            // Unknown escapes keep their backslash, so "a\qb" stays a\qb.
            value.push_back('\\');
            value.push_back(escaped);
        }
        continue;
      }
      value.push_back(c);
    }
    return fail("Error parsing line " + std::to_string(start_line) + ": unterminated quote");
  }

  Result<std::string> unquoted_value() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\n') {
      // A "#" starts a comment only after a blank, so "K=a#b # c" gives "a#b".
      if (text_[pos_] == '#' && pos_ > start && is_blank(text_[pos_ - 1])) break;
      ++pos_;
    }
    // Trailing blanks are trimmed here; leading blanks were skipped before the value started.
    std::string_view value = text_.substr(start, pos_ - start);
    while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
    return std::string(value);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

Result<EnvEntries> parse_env_text(std::string_view text) { return EnvParser(text).parse(); }

Result<> read_env_file(const std::filesystem::path& file, EnvValues& values) {
  std::ifstream in(file, std::ios::binary);
  // An unreadable file is an error, and values is left unchanged.
  if (!in) return fail("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  auto entries = parse_env_text(text.str());
  if (!entries) return fail(entries.error());
  for (const auto& [key, value] : *entries) {
    // Values containing NUL are dropped, and try_emplace keeps any value already stored for the
    // key.
    if (value.find('\0') != std::string::npos) continue;
    values.try_emplace(key, value);
  }
  return {};
}

std::optional<std::filesystem::path> find_env_upwards(const std::filesystem::path& dir) {
  std::error_code error;
  // Climbs from dir toward the root. The empty check ends the walk for a relative path whose
  // parents run out, and an error from is_regular_file counts as not found.
  for (std::filesystem::path at = dir;; at = at.parent_path()) {
    std::filesystem::path candidate = at / ".env";
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    if (at == at.parent_path() || at.empty()) return std::nullopt;
  }
}

EnvValues read_env_files(const std::filesystem::path& host_source_dir) {
  EnvValues values;
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (!error) {
    // Errors from the nearest .env are ignored and not logged.
    if (auto nearest = find_env_upwards(cwd)) (void)read_env_file(*nearest, values);
  }

  std::filesystem::path source = host_source_dir;
  if (!source.has_filename()) source = source.parent_path();  // a trailing "/"
  std::filesystem::path parent = source.parent_path();
  // These are read after the working-folder file, so their keys only fill gaps. Reading the same
  // path twice adds nothing, because existing keys are kept.
  const std::filesystem::path candidates[] = {
      source / ".env",
      parent / ".env",
      parent / source.filename() / ".env",
  };
  for (const auto& file : candidates) {
    if (!std::filesystem::exists(file, error)) continue;
    // Only successful reads are logged; failed ones are skipped silently.
    if (read_env_file(file, values)) {
      log_info("[OAuth][Connect] Loaded env from " + debug_quoted(file.native()));
    }
  }
  return values;
}

}  // namespace quenvar::google_oauth
