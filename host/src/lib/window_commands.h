// The sign-in ("auth") and settings windows, opened on demand by their
// commands. Opening is idempotent: an existing window is shown and focused.
#pragma once

#include <vector>

#include "platform/application.h"
#include "registry/registry.h"

namespace quenvar {

// Log lines and error prefixes of one on-demand window.
struct WindowTexts {
  const char* already_open;
  const char* hidden;
  const char* stale;
  const char* creating;
  const char* centring_failed;
  const char* created;
  const char* focus_error;
  const char* show_error;
  const char* create_error;
  const char* close_error;
};

extern const WindowTexts kAuthWindowTexts;
extern const WindowTexts kSettingsWindowTexts;

Result<> open_window(platform::Application& app, const platform::WindowOptions& options,
                     const WindowTexts& texts);
Result<> close_window(platform::Application& app, std::string_view label, const WindowTexts& texts);

// `open_auth_window`, `close_auth_window`, `open_settings_window`,
// `close_settings_window`, and `show_confirm_dialog` (a native yes/no dialog
// over the calling window; true when confirmed).
std::vector<Command> window_commands();

}  // namespace quenvar
