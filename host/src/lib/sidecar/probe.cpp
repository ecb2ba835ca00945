#include "lib/sidecar/probe.h"

#include "base/http.h"
#include "base/json.h"

namespace quenvar {

SidecarAnswer probe_sidecar(int port, const std::string& token, std::chrono::seconds timeout) {
  HttpRequest request{.url = "http://127.0.0.1:" + std::to_string(port) + "/health",
                      .timeout = timeout,
                      .max_body = 4096};
  if (!token.empty()) request.headers.push_back("X-Quenvar-Token: " + token);
  auto response = http_request(request);
  if (!response) return SidecarAnswer::kNoAnswer;
  if (response->status != 200) return SidecarAnswer::kRefused;
  // Parsing does not throw, so a body that is not a JSON object, or has no "ok" equal to true,
  // counts as kRefused.
  Json body = Json::parse(response->body, nullptr, /*allow_exceptions=*/false);
  auto ok = body.is_object() ? body.find("ok") : body.end();
  return ok != body.end() && *ok == true ? SidecarAnswer::kOurs : SidecarAnswer::kRefused;
}

}  // namespace quenvar
