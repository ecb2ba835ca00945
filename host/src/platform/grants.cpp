/*
 * Implements the per-window grant checks. Command permission is an exact name lookup in the
 * calling window's grant. URL permission matches the address against the grant's glob patterns
 * after lowering its scheme.
 */
#include "platform/grants.h"

#include <algorithm>
#include <cctype>

namespace quenvar::platform {

namespace {

bool glob_match(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    // A star tries every split of the remaining text, shortest first. For "a*c" against "abbc",
    // after the 'a' the star skips 0, 1 and then 2 characters until "c" matches "c".
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (glob_match(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() &&
         glob_match(pattern.substr(1), text.substr(1));
}

std::string lower_scheme(std::string_view address) {
  std::string result(address);
  // Only the text before the first colon is lowered, so "HTTPS:X" becomes "https:X". An address
  // without a colon is left as is.
  auto colon = result.find(':');
  if (colon == std::string::npos) return result;
  std::transform(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(colon),
                 result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

}  // namespace

bool is_granted(const AppConfig& config, std::string_view label, std::string_view command) {
  auto grant = config.grants.find(label);
  if (grant == config.grants.end()) return false;
  return grant->second.commands.contains(std::string(command));
}

bool opener_allows(const Grant& grant, std::string_view address) {
  std::string normalised = lower_scheme(address);
  return std::ranges::any_of(grant.opener_scope,
                             [&](const std::string& p) { return glob_match(p, normalised); });
}

std::string not_allowed_error(std::string_view command, std::string_view label) {
  return std::string(command) + " not allowed on window \"" + std::string(label) + "\"";
}

}  // namespace quenvar::platform
