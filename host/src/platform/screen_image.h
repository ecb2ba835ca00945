// A captured screen as the platform hands it over: plain pixels, so that
// scaling and encoding stay out of the toolkit backends.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace quenvar::platform {

struct ScreenImage {
  PhysicalSize size;
  // 8-bit RGB, rows top to bottom, no padding: width * height * 3 bytes.
  std::vector<std::uint8_t> rgb;
};

// What a backend answers when it has no screen it can read (no display, or a
// Wayland session without XWayland, where other windows' pixels are private).
inline constexpr std::string_view kScreenCaptureUnavailable =
    "Screen capture is not available here: it needs an X11 session (or XWayland).";

}  // namespace quenvar::platform
