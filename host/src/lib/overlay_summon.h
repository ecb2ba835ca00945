// Bringing the overlay forward from outside the page: the global shortcut, or
// a later start of Quenvar (plain, `quenvar toggle`, `quenvar ask TEXT`)
// while it runs.
#pragma once

#include "lib/asked_text.h"
#include "lib/instance_request.h"
#include "platform/application.h"

namespace quenvar {

// The default global shortcut; QUENVAR_GLOBAL_SHORTCUT (or the config file's
// "globalShortcut") replaces it.
inline constexpr const char* kDefaultGlobalShortcut = "<Ctrl><Alt>space";

enum class Summon {
  // A second start: the overlay comes forward, never goes.
  kActivate,
  // The shortcut or `quenvar toggle`: pressed while the overlay is active, it
  // goes away.
  kToggle,
  // `quenvar ask`: the overlay comes forward and its page takes the asked text.
  kAsk,
};

// Shows and focuses the overlay unless it is already the active window, then
// tells its page ("overlay-summoned", {"toggle", "asked"}). "toggle" is true
// for kToggle while the overlay was active: the page then hides the overlay
// if its question box has the focus (only the page knows where the focus is),
// and otherwise puts the focus there. "asked" tells the page to take the
// asked text (take_asked_text) into its question box.
void summon_overlay(platform::Application& app, Summon how);

// Carries out a later start's request; an asked text waits in `asked` for the
// page.
void answer_instance_request(platform::Application& app, const InstanceRequest& request,
                             AskedText& asked);

}  // namespace quenvar
