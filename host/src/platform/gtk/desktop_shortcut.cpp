/*
 * Binds the overlay's toggle shortcut as an X11 grab and then, in a Wayland session, also through
 * the GlobalShortcuts portal. The portal's later answer either drops the X11 grab or logs which
 * fallback is left. Both routes call the same press wrapper, which runs the caller's callback
 * through run_noexcept.
 */
#include "platform/gtk/desktop_shortcut.h"

#include <gio/gio.h>

#include "base/error_text.h"
#include "base/log.h"
#include "platform/gtk/ui_thread.h"
#include "platform/portal/session.h"

namespace quenvar::platform::gtk {

namespace {

constexpr const char* kShortcutId = "toggle-overlay";
constexpr const char* kShortcutDescription = "Show or hide the Quenvar overlay";
constexpr const char* kAppId = "com.orvadel.quenvar";

}  // namespace

Result<std::unique_ptr<DesktopShortcut>> DesktopShortcut::bind(const std::string& accelerator,
                                                               std::function<void()> pressed) {
  std::unique_ptr<DesktopShortcut> shortcut(new DesktopShortcut(accelerator, std::move(pressed)));
  DesktopShortcut* self = shortcut.get();
  // The callbacks capture the raw pointer and are handed only to x11_ and portal_, which this
  // object owns.
  auto press = [self] { run_noexcept("global shortcut", [self] { self->pressed_(); }); };
  auto grabbed = GlobalShortcut::bind(accelerator, press);
  if (grabbed) {
    shortcut->x11_ = std::move(*grabbed);
  } else {
    // The X11 failure is kept so the log can name it if the portal also fails.
    shortcut->x11_problem_ = grabbed.error();
  }
  // Outside Wayland the X11 grab is the only route, so its failure fails the whole bind.
  if (!portal::wayland_session()) {
    if (!grabbed) return fail(grabbed.error());
    return shortcut;
  }
  // The X11 grab serves until the portal answers, and stays if it has none.
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    // With no session bus the portal's failure is handled at once, so the log line comes out
    // during bind itself.
    shortcut->portal_answered(fail("no D-Bus session bus (" + error_text(error) + ")"));
  } else {
    shortcut->portal_ = portal::PortalShortcut::bind(
        bus.get(),
        {.id = kShortcutId,
         .description = kShortcutDescription,
         .accelerator = accelerator,
         .app_id = kAppId},
        [self](Result<std::string> trigger) { self->portal_answered(std::move(trigger)); }, press);
  }
  return shortcut;
}

void DesktopShortcut::portal_answered(Result<std::string> trigger) {
  if (trigger) {
    // Both would fire while a Quenvar window has the focus.
    x11_.reset();
    log_info("[shortcut] The desktop's GlobalShortcuts portal bound the overlay's shortcut" +
             (trigger->empty() ? std::string() : " (" + *trigger + ")") + ".");
    return;
  }
  const std::string advice =
      "bind \"quenvar toggle\" as a custom shortcut in the desktop's keyboard settings (see the "
      "README)";
  if (x11_) {
    log_info("[shortcut] Wayland session without a usable GlobalShortcuts portal (" +
             trigger.error() + "): " + accelerator_ +
             " works only while a Quenvar window has the focus; " + advice + ".");
  } else {
    log_error("[shortcut] No global shortcut: the GlobalShortcuts portal failed (" +
              trigger.error() + ") and so did the X11 grab (" + x11_problem_ + "); " + advice +
              ".");
  }
}

}  // namespace quenvar::platform::gtk
