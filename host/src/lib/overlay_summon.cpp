#include "lib/overlay_summon.h"

#include "base/json.h"
#include "base/log.h"

namespace quenvar {

void summon_overlay(platform::Application& app, bool from_shortcut) {
  platform::WindowPtr overlay = app.window("main");
  if (!overlay) return;
  const bool was_active =
      overlay->is_visible().value_or(false) && overlay->is_focused().value_or(false);
  if (!was_active) {
    if (auto shown = overlay->show(); !shown)
      log_error("[overlay] Failed to show: " + shown.error());
    if (auto focused = overlay->set_focus(); !focused) {
      log_error("[overlay] Failed to focus: " + focused.error());
    }
  }
  app.deliver_event("main", "overlay-summoned", Json{{"toggle", from_shortcut && was_active}});
}

}  // namespace quenvar
