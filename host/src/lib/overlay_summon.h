// Bringing the overlay forward from outside the page: the global shortcut, or
// Quenvar started again while it runs.
#pragma once

#include "platform/application.h"

namespace quenvar {

// The default global shortcut; QUENVAR_GLOBAL_SHORTCUT (or the config file's
// "globalShortcut") replaces it.
inline constexpr const char* kDefaultGlobalShortcut = "<Ctrl><Alt>space";

// Shows and focuses the overlay unless it is already the active window, then
// tells its page ("overlay-summoned", {"toggle"}). "toggle" is true when the
// shortcut was pressed while the overlay was active: the page then hides the
// overlay if its question box has the focus (only the page knows where the
// focus is), and otherwise puts the focus there.
void summon_overlay(platform::Application& app, bool from_shortcut);

}  // namespace quenvar
