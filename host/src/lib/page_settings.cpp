#include "lib/page_settings.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "base/error_text.h"
#include "base/json.h"
#include "config/api_bases.h"

namespace quenvar {

namespace {

Json env_or_null(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return nullptr;
  return value;
}

}  // namespace

Json runtime_settings() {
  Json api_bases = Json::object();
  for (const config::ApiBase& base : config::kApiBases) {
    api_bases[base.key] = env_or_null(base.variable);
  }
  return Json{{"apiBases", std::move(api_bases)},
              {"productSiteUrl", env_or_null("QUENVAR_PRODUCT_SITE_URL")},
              {"sourceUrl", env_or_null("QUENVAR_SOURCE_URL")},
              {"accounts",
               {{"url", env_or_null("QUENVAR_ACCOUNTS_URL")},
                {"key", env_or_null("QUENVAR_ACCOUNTS_KEY")}}},
              {"accountsConfirmationUrl", env_or_null("QUENVAR_ACCOUNTS_CONFIRMATION_URL")},
              {"transcriptionApiBase", env_or_null("QUENVAR_TRANSCRIPTION_API_BASE")},
              {"voiceAssetBase", env_or_null("QUENVAR_VOICE_ASSET_BASE")}};
}

Result<std::string> new_sidecar_token() {
  std::array<std::uint8_t, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail("Failed to make the sidecar token: " + errno_text(errno));
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (std::uint8_t byte : bytes) {
    token.push_back(kDigits[byte >> 4]);
    token.push_back(kDigits[byte & 0x0F]);
  }
  return token;
}

std::vector<Command> page_settings_commands(std::string sidecar_token) {
  return {
      {.name = "get_runtime_settings",
       .body = [](const Args&, CommandContext&) -> Result<Json> { return runtime_settings(); }},
      {.name = "get_sidecar_token",
       .body = [token = std::move(sidecar_token)](const Args&, CommandContext&) -> Result<Json> {
         if (token.empty()) return Json(nullptr);
         return Json(token);
       },
       .needs_grant = true},
  };
}

}  // namespace quenvar
