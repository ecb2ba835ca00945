/*
 * Checks the configured endpoints in order. Each is fetched with a size cap, parsed as a JSON
 * object and asked for a version; the first that succeeds yields the answer, comparing its version
 * with the current one. compare_versions works on the dotted numbers that version_numbers
 * extracts. Failures only keep the latest error text for the final message.
 */
#include "platform/updater.h"

#include <charconv>
#include <vector>

#include "base/http.h"
#include "base/json.h"

namespace quenvar::platform {

namespace {

// A release record is a few kilobytes; anything much larger is not one.
constexpr std::size_t kMaxFeedBytes = std::size_t{1} << 20;

// Strips a leading v or V, cuts at the first '-' or '+', and splits on dots, so "v1.2.10-beta"
// gives [1, 2, 10]. A part that is not a number reads as 0, because from_chars leaves n untouched
// on failure; empty text gives no numbers.
std::vector<long> version_numbers(std::string_view version) {
  if (!version.empty() && (version.front() == 'v' || version.front() == 'V')) {
    version.remove_prefix(1);
  }
  version = version.substr(0, version.find_first_of("-+"));
  std::vector<long> numbers;
  while (!version.empty()) {
    auto dot = version.find('.');
    auto part = version.substr(0, dot);
    long n = 0;
    std::from_chars(part.data(), part.data() + part.size(), n);
    numbers.push_back(n);
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return numbers;
}

Result<std::string> fetch(const std::string& url) {
  // Follows redirects, allows 30 s in all with 10 s to connect, and caps the body at
  // kMaxFeedBytes; an oversized body gets its own message, and a status outside 200–299 fails.
  auto response = http_request({
      .url = url,
      .headers = {"Accept: application/json"},
      .timeout = std::chrono::seconds(30),
      .connect_timeout = std::chrono::seconds(10),
      .follow_redirects = true,
      .user_agent = "quenvar-updater",
      .max_body = kMaxFeedBytes,
  });
  if (!response) {
    if (response.error().body_too_large) return fail("the release feed is larger than 1 MiB");
    return fail(std::move(response.error().text));
  }
  if (response->status < 200 || response->status >= 300) {
    return fail("the server answered " + std::to_string(response->status));
  }
  return std::move(response->body);
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
  auto left = version_numbers(a);
  auto right = version_numbers(b);
  // A missing part counts as 0, so "1.0" equals "1"; the first differing part decides, as with
  // "1.0" against "0.9.9".
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    long l = i < left.size() ? left[i] : 0;
    long r = i < right.size() ? right[i] : 0;
    if (l != r) return l < r ? -1 : 1;
  }
  return 0;
}

Result<std::string> offered_version(const Json& record) {
  // "version" is preferred over "tag_name"; a key holding a non-string or an empty string is
  // passed over.
  for (const char* key : {"version", "tag_name"}) {
    auto it = record.find(key);
    if (it != record.end() && it->is_string() && !it->get<std::string>().empty()) {
      return it->get<std::string>();
    }
  }
  return fail("the release record names no version");
}

Result<Json> check_for_update(const UpdaterSettings& settings, std::string_view current_version) {
  if (settings.endpoints.empty()) return fail("Update check failed: no endpoint is configured");
  std::string last_error;
  for (const std::string& endpoint : settings.endpoints) {
    auto body = fetch(endpoint);
    if (!body) {
      last_error = body.error();
      continue;
    }
    // Parses without exceptions; invalid JSON comes back discarded instead of throwing.
    Json record = Json::parse(*body, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
      last_error = "the release record is not a JSON object";
      continue;
    }
    auto version = offered_version(record);
    if (!version) {
      last_error = version.error();
      continue;
    }
    Json answer;
    answer["available"] = compare_versions(*version, current_version) > 0;
    answer["currentVersion"] = std::string(current_version);
    answer["version"] = *version;
    return answer;
  }
  // Only the error of the last endpoint tried is reported.
  return fail("Update check failed: " + last_error);
}

}  // namespace quenvar::platform
