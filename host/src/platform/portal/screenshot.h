// The screen through the XDG Screenshot portal (org.freedesktop.portal.Screenshot):
// under Wayland the compositor alone sees every window, so an application
// asks it for the picture. The portal writes an image file and answers its
// address; this reads the file into plain pixels and removes it, so captures
// do not pile up in the user's pictures.
//
// Waits for the portal (it may ask the user first): call it from a worker
// thread, never the UI thread.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/screen_image.h"

namespace quenvar::platform::portal {

inline constexpr std::string_view kNoScreenshotPortal =
    "Screen capture is not available here: the desktop offers no Screenshot portal.";

// The whole screen as the desktop pictures it. `parent_window` names the
// window a dialog of the portal belongs to ("x11:<hex id>", or empty).
Result<ScreenImage> take_portal_screenshot(const std::string& parent_window,
                                           std::chrono::milliseconds timeout);

}  // namespace quenvar::platform::portal
