#include "platform/updater.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <vector>

namespace quenvar::platform {

namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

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

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* out) {
  static constexpr std::size_t kMaxBody = 1 << 20;
  auto* body = static_cast<std::string*>(out);
  if (body->size() + size * count > kMaxBody) return 0;
  body->append(data, size * count);
  return size * count;
}

Result<std::string> fetch(const std::string& url) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return fail("could not start an HTTP client");
  std::unique_ptr<curl_slist, SlistDeleter> headers(
      curl_slist_append(nullptr, "Accept: application/json"));
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "quenvar-updater");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) return fail(curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) return fail("the server answered " + std::to_string(status));
  return body;
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
  auto left = version_numbers(a);
  auto right = version_numbers(b);
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    long l = i < left.size() ? left[i] : 0;
    long r = i < right.size() ? right[i] : 0;
    if (l != r) return l < r ? -1 : 1;
  }
  return 0;
}

Result<std::string> offered_version(const Json& record) {
  for (const char* key : {"version", "tag_name"}) {
    auto it = record.find(key);
    if (it != record.end() && it->is_string() && !it->get<std::string>().empty()) {
      return it->get<std::string>();
    }
  }
  return fail("the release record names no version");
}

Result<Json> check_for_update(const config::UpdaterSettings& settings,
                              std::string_view current_version) {
  if (settings.endpoints.empty()) return fail("Update check failed: no endpoint is configured");
  std::string last_error;
  for (const std::string& endpoint : settings.endpoints) {
    auto body = fetch(endpoint);
    if (!body) {
      last_error = body.error();
      continue;
    }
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
  return fail("Update check failed: " + last_error);
}

}  // namespace quenvar::platform
