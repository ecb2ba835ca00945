// Which kind of desktop session this is. Under Wayland the app still runs on
// XWayland, but an X11 key grab there only hears keys while an X11 window
// has the focus and the X11 root reads black: the portals do those jobs.
#pragma once

namespace quenvar::platform::portal {

// True when WAYLAND_DISPLAY is set or XDG_SESSION_TYPE says "wayland".
bool wayland_session();

}  // namespace quenvar::platform::portal
