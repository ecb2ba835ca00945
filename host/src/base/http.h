// HTTP requests over libcurl, the one client of the host (the Google flow and
// the update check). Only http and https are spoken; every request has a
// total timeout.
//
// Thread-safety: each call uses its own handle; safe from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenvar {

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;      // "Name: value"
  std::optional<std::string> post_body;  // a POST with this body; else a GET
  std::chrono::seconds timeout{30};
  std::chrono::seconds connect_timeout{0};  // 0: within `timeout` only
  bool follow_redirects = false;
  std::string user_agent;
  std::size_t max_body = 0;  // 0: no limit
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct HttpError {
  // libcurl's description, with its detail when it gave one.
  std::string text;
  // The body grew past max_body and the transfer was stopped.
  bool body_too_large = false;
};

// Any status counts as an answer; only a transfer that did not complete fails.
std::expected<HttpResponse, HttpError> http_request(const HttpRequest& request);

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The fields percent-encoded, joined by "&", in the given order.
std::string form_encode(const FormFields& fields);

// The status code with its standard reason phrase: "200 OK".
std::string status_text(long status);

}  // namespace quenvar
