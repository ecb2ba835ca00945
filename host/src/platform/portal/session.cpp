/*
 * Tells whether the session is Wayland from two environment variables.
 */
#include "platform/portal/session.h"

#include "base/env.h"

namespace quenvar::platform::portal {

bool wayland_session() {
  return env_value("WAYLAND_DISPLAY").has_value() || env_value("XDG_SESSION_TYPE") == "wayland";
}

}  // namespace quenvar::platform::portal
