/*
 * Runs one blocking libcurl transfer per call on a fresh easy handle. The request's options,
 * headers and optional POST body are set, and the response body is gathered through append_body
 * into a Body capped at max_body. A failed transfer becomes an HttpError with libcurl's text plus
 * its error-buffer detail. form_encode and status_text are separate helpers for building form
 * bodies and showing status codes.
 */
#include "base/http.h"

#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <memory>

namespace quenvar {

namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// The collected body and its cap; too_large records that the cap, not the network, ended the
// transfer.
struct Body {
  std::string text;
  std::size_t max = 0;
  bool too_large = false;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
  auto* body = static_cast<Body*>(target);
  const std::size_t length = size * count;
  // With max 10 and 8 bytes held, a 5-byte chunk makes 13, so the transfer stops and nothing of
  // that chunk is kept.
  if (body->max != 0 && body->text.size() + length > body->max) {
    body->too_large = true;
    return 0;  // stops the transfer with CURLE_WRITE_ERROR
  }
  body->text.append(data, length);
  return length;
}

}  // namespace

std::expected<HttpResponse, HttpError> http_request(const HttpRequest& request) {
  CurlPtr handle(curl_easy_init());
  if (!handle) return std::unexpected(HttpError{.text = "Failed to create an HTTP client"});
  CURL* h = handle.get();
  // Zeroed so that an empty buffer after a failure means libcurl gave no detail.
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  Body body{.max = request.max_body};
  SlistPtr headers;
  for (const std::string& header : request.headers) {
    // curl_slist_append answers the list's head, so ownership is handed over and taken back for
    // each header.
    headers.reset(curl_slist_append(headers.release(), header.c_str()));
  }
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // Timeouts then use no signals, which a handle running on any thread needs.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are held to the same two protocols as the first URL.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(request.timeout.count()));
  if (request.connect_timeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
  }
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  if (!request.user_agent.empty()) {
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
  }
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (request.post_body) {
    // libcurl does not copy this body, so it must outlive curl_easy_perform, which it does within
    // this call.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.post_body->c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.post_body->size()));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer.data());

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (error_buffer[0] != '\0') text += std::string(": ") + error_buffer.data();
    return std::unexpected(HttpError{.text = std::move(text), .body_too_large = body.too_large});
  }
  HttpResponse response{.body = std::move(body.text)};
  // Read only after a completed transfer, so a failure carries no status.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

std::string form_encode(const FormFields& fields) {
  auto encode = [](const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      // Letters, digits and -._~ pass through; every other byte, space included, becomes % and two
      // upper-case hex digits, so "a b&" gives "a%20b%26".
      bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
      if (unreserved) {
        out.push_back(static_cast<char>(c));
      } else {
        // Room for '%', two hex digits and the terminating NUL.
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
  // Codes missing from the table come back as the number alone, e.g. "418".
  std::string text = std::to_string(status);
  for (const Reason& reason : kReasons) {
    if (reason.code == status) return text + " " + reason.text;
  }
  return text;
}

}  // namespace quenvar
