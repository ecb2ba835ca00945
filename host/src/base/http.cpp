#include "google_oauth/http.h"

#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <memory>

#include "google_oauth/settings.h"

namespace quenvar::google_oauth {

namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// A handle with the options every request shares.
CurlPtr new_handle(const std::string& url, std::string* body) {
  CurlPtr handle(curl_easy_init());
  if (!handle) return handle;
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(kHttpTimeout.count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, body);
  return handle;
}

Result<HttpResponse> perform(CURL* handle, HttpResponse& response, const char* error_buffer) {
  CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (error_buffer[0] != '\0') text += std::string(": ") + error_buffer;
    return fail(text);
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  return std::move(response);
}

}  // namespace

std::string form_encode(const FormFields& fields) {
  auto encode = [](const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
      if (unreserved) {
        out.push_back(static_cast<char>(c));
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  };
  std::string body;
  for (const auto& [key, value] : fields) {
    if (!body.empty()) body.push_back('&');
    body += encode(key) + "=" + encode(value);
  }
  return body;
}

Result<HttpResponse> post_form(const std::string& url, const FormFields& fields) {
  HttpResponse response;
  CurlPtr handle = new_handle(url, &response.body);
  if (!handle) return fail("Failed to create an HTTP client");
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, error_buffer.data());

  std::string body = form_encode(fields);
  SlistPtr headers(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
  curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  return perform(handle.get(), response, error_buffer.data());
}

Result<HttpResponse> get_with_bearer(const std::string& url, const std::string& token) {
  HttpResponse response;
  CurlPtr handle = new_handle(url, &response.body);
  if (!handle) return fail("Failed to create an HTTP client");
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, error_buffer.data());

  std::string authorization = "Authorization: Bearer " + token;
  SlistPtr headers(curl_slist_append(nullptr, authorization.c_str()));
  curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle.get(), CURLOPT_HTTPGET, 1L);
  return perform(handle.get(), response, error_buffer.data());
}

std::string status_text(long status) {
  struct Reason {
    long code;
    const char* text;
  };
  static constexpr Reason kReasons[] = {
      {100, "Continue"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {204, "No Content"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {413, "Payload Too Large"},
      {415, "Unsupported Media Type"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  std::string text = std::to_string(status);
  for (const Reason& reason : kReasons) {
    if (reason.code == status) return text + " " + reason.text;
  }
  return text;
}

}  // namespace quenvar::google_oauth
