// Placement and height of the overlay window: a strip centred horizontally on
// the primary monitor, its top edge a fixed distance below the screen's top.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "platform/application.h"

namespace quenvar::window {

// Top offset of the overlay, in physical pixels.
inline constexpr std::int32_t kOverlayTop = 54;
inline constexpr double kOverlayWidth = 700;

// x = (monitor width - window width) / 2 in signed 32-bit arithmetic,
// rounded towards zero; both widths in physical pixels.
std::int32_t centred_x(std::int32_t monitor_width, std::int32_t window_width);

// Moves the window's outer top-left corner to (centred x, top) in physical
// pixels within the primary monitor, offset by the monitor's own position.
// Without a primary monitor it does nothing.
Result<> position_window_top_center(platform::Application& app, platform::Window& window,
                                    std::int32_t top);

// Places the overlay ("main", else the first window) once at start-up.
// Fails with "No window found" when there is no window at all.
Result<> setup_main_window(platform::Application& app);

// Resizes the window to 700 x height logical pixels and re-centres it. A
// failed re-centring is reported on standard error; the resize still counts.
Result<> set_window_height(platform::Application& app, platform::Window& window,
                           std::uint32_t height);

}  // namespace quenvar::window
