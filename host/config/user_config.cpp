#include "config/user_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "base/env.h"
#include "base/error_text.h"
#include "base/fd.h"
#include "base/json.h"
#include "base/log.h"
#include "config/content_policy.h"

namespace quenvar::config {

namespace {

// A key of the file, the variable it stands for, and the sidecar's own
// variable for the same address (with the path its client library expects).
// Whether a key holds an address, which everything that reads it (the
// pages, the content policy, the sidecar) takes only as http(s).
enum class Kind { kAddress, kText };

struct KeyBinding {
  const char* pointer;  // JSON pointer into the file
  const char* variable;
  Kind kind = Kind::kAddress;
  const char* sidecar_variable = nullptr;
  const char* sidecar_suffix = "";
};

constexpr KeyBinding kKeys[] = {
    {"/apiBases/openai", "QUENVAR_OPENAI_API_BASE", Kind::kAddress, "OPENAI_BASE_URL", "/v1"},
    {"/apiBases/anthropic", "QUENVAR_ANTHROPIC_API_BASE", Kind::kAddress, "ANTHROPIC_BASE_URL"},
    {"/apiBases/xai", "QUENVAR_XAI_API_BASE", Kind::kAddress, "XAI_BASE_URL", "/v1"},
    {"/apiBases/gemini", "QUENVAR_GEMINI_API_BASE", Kind::kAddress, "GOOGLE_GEMINI_BASE_URL"},
    {"/transcriptionApiBase", "QUENVAR_TRANSCRIPTION_API_BASE"},
    {"/voiceAssetBase", "QUENVAR_VOICE_ASSET_BASE"},
    {"/accounts/url", "QUENVAR_ACCOUNTS_URL"},
    {"/accounts/confirmationUrl", "QUENVAR_ACCOUNTS_CONFIRMATION_URL"},
    {"/accounts/key", "QUENVAR_ACCOUNTS_KEY", Kind::kText},
    {"/updateFeed", "QUENVAR_UPDATE_ENDPOINT"},
    {"/productSiteUrl", "QUENVAR_PRODUCT_SITE_URL"},
    {"/sourceUrl", "QUENVAR_SOURCE_URL"},
    {"/globalShortcut", "QUENVAR_GLOBAL_SHORTCUT", Kind::kText},
};

// Why the value cannot be used for the key; nothing when it can.
std::optional<std::string> why_unusable(const Json& value, Kind kind) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
    return "must be a non-empty string";
  }
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() > kMaxConfigValueBytes) {
    return "is longer than " + std::to_string(kMaxConfigValueBytes) + " bytes";
  }
  // A NUL would silently cut the variable short.
  if (text.find('\0') != std::string::npos) return "must not contain a NUL character";
  if (kind == Kind::kAddress && origin_of(text).empty()) {
    return "must be an http or https address";
  }
  return std::nullopt;
}

// The file's text; nothing when there is no file. Anything but a regular
// file is refused before it is read (a FIFO would block, a device never
// end), and so is a file over the limit.
Result<std::optional<std::string>> read_config_text(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return fail(errno_text(errno));
  }
  if (!S_ISREG(info.st_mode)) return fail("it is not a regular file");
  const std::string too_large =
      "it is larger than " + std::to_string(kMaxConfigFileBytes / (1024UL * 1024)) + " MiB";
  // O_NONBLOCK: should a FIFO be swapped in after the check, opening it does
  // not wait for a writer; fstat then refuses it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return fail(errno_text(errno));
  if (::fstat(fd.get(), &info) != 0) return fail(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return fail("it is not a regular file");  // swapped meanwhile
  if (static_cast<std::size_t>(info.st_size) > kMaxConfigFileBytes) return fail(too_large);
  std::string text(kMaxConfigFileBytes + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = ::read(fd.get(), text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(errno_text(errno));
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  if (size > kMaxConfigFileBytes) return fail(too_large);  // it grew meanwhile
  text.resize(size);
  return text;
}

std::string without_trailing_slashes(std::string text) {
  while (text.ends_with('/')) text.pop_back();
  return text;
}

}  // namespace

std::filesystem::path user_config_path() {
  // Without any home the root's place still keeps the path absolute, never
  // one under the working folder.
  return xdg_config_home().value_or("/.config") / "quenvar" / "config.json";
}

Result<UserSettings> user_settings_from_text(std::string_view text) {
  Json document;
  try {
    document = Json::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/true);
  } catch (const Json::parse_error& error) {
    return fail(error.what());  // the parser's own message: where and why
  }
  if (!document.is_object()) return fail("the file must hold one JSON object");
  UserSettings result;
  for (const KeyBinding& key : kKeys) {
    Json::json_pointer pointer(key.pointer);
    // A key under a section that is not an object is simply absent.
    const Json* value = nullptr;
    try {
      if (document.contains(pointer)) value = &document.at(pointer);
    } catch (const Json::exception&) {
    }
    if (value == nullptr || value->is_null()) continue;
    std::string name = std::string(key.pointer + 1);
    std::ranges::replace(name, '/', '.');
    if (auto why = why_unusable(*value, key.kind)) {
      result.skipped.push_back({std::move(name), std::move(*why)});
      continue;
    }
    const auto& text_value = value->get_ref<const std::string&>();
    result.settings.push_back({key.variable, text_value});
    if (key.sidecar_variable != nullptr) {
      result.settings.push_back(
          {key.sidecar_variable, without_trailing_slashes(text_value) + key.sidecar_suffix});
    }
  }
  return result;
}

void apply_user_config() {
  const std::filesystem::path path = user_config_path();
  auto text = read_config_text(path);
  if (!text) {
    log_error("[config] Could not read " + path.string() + ": " + text.error() +
              "; using the defaults.");
    return;
  }
  const std::optional<std::string>& content = *text;
  if (!content) return;  // no file: every default stands
  auto settings = user_settings_from_text(*content);
  if (!settings) {
    log_error("[config] " + path.string() + " is not valid: " + settings.error() +
              "; using the defaults.");
    return;
  }
  const std::string prefix = "[config] " + path.string() + ": \"";
  for (const auto& [key, why] : settings->skipped) {
    std::string line = prefix;
    line.append(key).append("\" ").append(why).append("; ignoring it.");
    log_error(line);
  }
  for (const EnvSetting& setting : settings->settings) {
    ::setenv(setting.variable.c_str(), setting.value.c_str(), /*overwrite=*/0);
  }
}

}  // namespace quenvar::config
