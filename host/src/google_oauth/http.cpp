/*
 * Both public requests go through send, which sets kHttpTimeout on the request and reduces a
 * failed base-level request to its error text.
 */
#include "google_oauth/http.h"

#include "google_oauth/settings.h"

namespace quenvar::google_oauth {

namespace {

Result<HttpResponse> send(HttpRequest request) {
  // Set here rather than by callers, so every request made through this file carries the same
  // bound.
  request.timeout = kHttpTimeout;
  auto response = http_request(request);
  if (!response) return fail(std::move(response.error().text));
  return std::move(*response);
}

}  // namespace

Result<HttpResponse> post_form(const std::string& url, const FormFields& fields) {
  return send({.url = url,
               .headers = {"Content-Type: application/x-www-form-urlencoded"},
               .post_body = form_encode(fields)});
}

Result<HttpResponse> get_with_bearer(const std::string& url, const std::string& token) {
  return send({.url = url, .headers = {"Authorization: Bearer " + token}});
}

}  // namespace quenvar::google_oauth
