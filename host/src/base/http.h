// The few HTTP requests made to Google, over libcurl. Every request is bounded
// by kHttpTimeout, follows no redirects and speaks only http and https.
//
// Thread-safety: each call uses its own handle; safe from any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lib/result.h"

namespace quenvar::google_oauth {

struct HttpResponse {
  long status = 0;
  std::string body;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The fields percent-encoded, joined by "&", in the given order.
std::string form_encode(const FormFields& fields);

// POST of a form. The error is libcurl's description when no answer arrived.
Result<HttpResponse> post_form(const std::string& url, const FormFields& fields);

// GET with "Authorization: Bearer <token>".
Result<HttpResponse> get_with_bearer(const std::string& url, const std::string& token);

// The status code with its standard reason phrase: "200 OK".
std::string status_text(long status);

}  // namespace quenvar::google_oauth
