/*
 * Builds the settings object the pages read from environment variables, makes the sidecar token
 * and proof key from kernel randomness, and exposes all three as page commands. The secrets are
 * fixed when page_settings_commands is called, while runtime_settings reads the environment anew
 * on each call.
 */
#include "lib/page_settings.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/env.h"
#include "base/error_text.h"
#include "base/json.h"
#include "config/api_bases.h"

namespace quenvar {

namespace {

// Null when env_value gives no value; the registry test shows that an empty variable also ends up
// null.
Json env_or_null(const char* name) {
  auto value = env_value(name);
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json runtime_settings() {
  Json api_bases = Json::object();
  // One key per kApiBases entry, each read from its own variable.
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

namespace {

// 32 bytes from the kernel's generator, as hexadecimal.
Result<std::string> random_hex_secret(const std::string& what) {
  std::array<std::uint8_t, 32> bytes{};
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked for, so the loop resumes at `filled` until all 32
  // are set. EINTR retries; any other error fails with the errno text.
  while (filled < bytes.size()) {
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail("Failed to make the " + what + ": " + errno_text(errno));
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string secret;
  // High nibble first: byte 0xA7 gives "a7", so 32 bytes make 64 characters.
  for (std::uint8_t byte : bytes) {
    secret.push_back(kDigits[byte >> 4]);
    secret.push_back(kDigits[byte & 0x0F]);
  }
  return secret;
}

// A command that answers `value`, or null when it is empty.
Command secret_command(std::string name, std::string value) {
  // The value moves into the closure, so each command keeps its own copy; needs_grant limits it to
  // windows granted it.
  return {.name = std::move(name),
          .body = [value = std::move(value)](const Args&, CommandContext&) -> Result<Json> {
            // An empty value means there is no sidecar of this host, and it is answered as JSON
            // null rather than an empty string.
            if (value.empty()) return Json(nullptr);
            return Json(value);
          },
          .needs_grant = true};
}

}  // namespace

Result<std::string> new_sidecar_token() { return random_hex_secret("sidecar token"); }

Result<std::string> new_sidecar_proof_key() {
  // An environment value wins, so a sidecar started elsewhere can share the key; otherwise a fresh
  // random key is made.
  if (auto given = env_value("QUENVAR_SIDECAR_PROOF_KEY")) return *given;
  return random_hex_secret("sidecar proof key");
}

std::vector<Command> page_settings_commands(std::string sidecar_token,
                                            std::string sidecar_proof_key) {
  // get_runtime_settings sets no needs_grant flag, unlike the two secret commands.
  return {
      {.name = "get_runtime_settings",
       .body = [](const Args&, CommandContext&) -> Result<Json> { return runtime_settings(); }},
      secret_command("get_sidecar_token", std::move(sidecar_token)),
      secret_command("get_sidecar_proof_key", std::move(sidecar_proof_key)),
  };
}

}  // namespace quenvar
