#include "config/user_config.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/json.h"
#include "base/log.h"

namespace quenvar::config {

namespace {

// A key of the file, the variable it stands for, and the sidecar's own
// variable for the same address (with the path its client library expects).
struct KeyBinding {
  const char* pointer;  // JSON pointer into the file
  const char* variable;
  const char* sidecar_variable = nullptr;
  const char* sidecar_suffix = "";
};

constexpr KeyBinding kKeys[] = {
    {"/apiBases/openai", "QUENVAR_OPENAI_API_BASE", "OPENAI_BASE_URL", "/v1"},
    {"/apiBases/anthropic", "QUENVAR_ANTHROPIC_API_BASE", "ANTHROPIC_BASE_URL"},
    {"/apiBases/xai", "QUENVAR_XAI_API_BASE", "XAI_BASE_URL", "/v1"},
    {"/apiBases/gemini", "QUENVAR_GEMINI_API_BASE", "GOOGLE_GEMINI_BASE_URL"},
    {"/transcriptionApiBase", "QUENVAR_TRANSCRIPTION_API_BASE"},
    {"/voiceAssetBase", "QUENVAR_VOICE_ASSET_BASE"},
    {"/accounts/url", "QUENVAR_ACCOUNTS_URL"},
    {"/accounts/key", "QUENVAR_ACCOUNTS_KEY"},
    {"/updateFeed", "QUENVAR_UPDATE_ENDPOINT"},
    {"/productSiteUrl", "QUENVAR_PRODUCT_SITE_URL"},
    {"/sourceUrl", "QUENVAR_SOURCE_URL"},
    {"/globalShortcut", "QUENVAR_GLOBAL_SHORTCUT"},
};

std::string without_trailing_slashes(std::string text) {
  while (text.ends_with('/')) text.pop_back();
  return text;
}

}  // namespace

std::filesystem::path user_config_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : "") / ".config";
  }
  return base / "quenvar" / "config.json";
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
    if (!value->is_string() || value->get_ref<const std::string&>().empty()) {
      result.ignored_keys.push_back(std::move(name));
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
  std::ifstream file(path, std::ios::binary);
  if (!file) return;  // no file: every default stands
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    log_error("[config] Could not read " + path.string() + "; using the defaults.");
    return;
  }
  auto settings = user_settings_from_text(text.str());
  if (!settings) {
    log_error("[config] " + path.string() + " is not valid: " + settings.error() +
              "; using the defaults.");
    return;
  }
  for (const std::string& key : settings->ignored_keys) {
    log_error("[config] " + path.string() + ": \"" + key +
              "\" must be a non-empty string; ignoring it.");
  }
  for (const EnvSetting& setting : settings->settings) {
    ::setenv(setting.variable.c_str(), setting.value.c_str(), /*overwrite=*/0);
  }
}

}  // namespace quenvar::config
