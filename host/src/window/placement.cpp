#include "window/placement.h"

#include "base/log.h"

namespace quenvar::window {

std::int32_t centred_x(std::int32_t monitor_width, std::int32_t window_width) {
  // Signed integer division truncates towards zero, as required for an odd or
  // negative difference.
  return (monitor_width - window_width) / 2;
}

Result<> position_window_top_center(platform::Application& app, platform::Window& window,
                                    std::int32_t top) {
  auto monitor = app.primary_monitor();
  if (!monitor) return fail(monitor.error());
  const std::optional<platform::Monitor>& found = *monitor;
  if (!found) return {};
  auto size = window.outer_size();
  if (!size) return fail(size.error());
  // The primary monitor need not sit at the origin of the screen space (on
  // X11 it may be right of or below another one): place within it.
  const platform::Monitor& primary = *found;
  return window.set_outer_position(
      {primary.position.x + centred_x(primary.size.width, size->width), primary.position.y + top});
}

Result<> setup_main_window(platform::Application& app) {
  platform::WindowPtr window = app.window("main");
  if (!window) {
    auto all = app.windows();
    if (all.empty()) return fail("No window found");
    window = all.front();
  }
  return position_window_top_center(app, *window, kOverlayTop);
}

Result<> set_window_height(platform::Application& app, platform::Window& window,
                           std::uint32_t height) {
  auto resized = window.set_inner_size({kOverlayWidth, static_cast<double>(height)});
  if (!resized) return fail("Failed to resize window: " + resized.error());
  auto placed = position_window_top_center(app, window, kOverlayTop);
  if (!placed) log_error("Failed to reposition window: " + placed.error());
  return {};
}

}  // namespace quenvar::window
