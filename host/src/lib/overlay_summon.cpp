/*
 * Brings the "main" window forward and tells its page why; requests from a later start are routed
 * through the same path.
 */
#include "lib/overlay_summon.h"

#include "base/json.h"
#include "base/log.h"

namespace quenvar {

void summon_overlay(platform::Application& app, Summon how) {
  platform::WindowPtr overlay = app.window("main");
  // Without a "main" window, nothing is shown and no event is delivered.
  if (!overlay) return;
  // An unknown visibility or focus counts as false. For example, a visible but unfocused overlay
  // gives was_active false, so it is shown and focused and "toggle" is false.
  const bool was_active =
      overlay->is_visible().value_or(false) && overlay->is_focused().value_or(false);
  if (!was_active) {
    // Failures to show or focus are only logged; the event is delivered either way.
    if (auto shown = overlay->show(); !shown)
      log_error("[overlay] Failed to show: " + shown.error());
    if (auto focused = overlay->set_focus(); !focused) {
      log_error("[overlay] Failed to focus: " + focused.error());
    }
  }
  app.deliver_event(
      "main", "overlay-summoned",
      Json{{"toggle", how == Summon::kToggle && was_active}, {"asked", how == Summon::kAsk}});
}

void answer_instance_request(platform::Application& app, const InstanceRequest& request,
                             AskedText& asked) {
  switch (request.kind) {
    case InstanceRequest::Kind::kActivate:
      summon_overlay(app, Summon::kActivate);
      return;
    case InstanceRequest::Kind::kToggle:
      summon_overlay(app, Summon::kToggle);
      return;
    case InstanceRequest::Kind::kAsk:
      // Kept until the page takes it: a page still loading asks on its own.
      asked.put(request.text);
      summon_overlay(app, Summon::kAsk);
      return;
  }
}

}  // namespace quenvar
