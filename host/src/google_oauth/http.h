// The few HTTP requests made to Google. Every request is bounded by
// kHttpTimeout and follows no redirects.
//
// Thread-safety: safe from any thread.
#pragma once

#include <string>

#include "base/http.h"
#include "base/result.h"

namespace quenvar::google_oauth {

// POST of a form. The error is libcurl's description when no answer arrived.
Result<HttpResponse> post_form(const std::string& url, const FormFields& fields);

// GET with "Authorization: Bearer <token>".
Result<HttpResponse> get_with_bearer(const std::string& url, const std::string& token);

}  // namespace quenvar::google_oauth
