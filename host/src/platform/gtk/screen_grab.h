// Reading the screen under a window, with that window out of the picture:
// from the X11 root window in an X11 session, through the desktop's
// Screenshot portal in a Wayland session.
#pragma once

#include <memory>

#include "base/result.h"
#include "platform/gtk/gtk_window.h"
#include "platform/screen_image.h"

namespace quenvar::platform::gtk {

// Captures the monitor `window` is on (the primary monitor when `window` is
// null or closed) in physical pixels; in a Wayland session the whole screen
// as the portal pictures it. A mapped `window` is hidden for the
// capture and then shown again at its place, focused if it had the focus.
// Call from a worker thread: it waits for the X server and the compositor.
Result<ScreenImage> grab_screen(const std::shared_ptr<GtkDesktopWindow>& window);

}  // namespace quenvar::platform::gtk
