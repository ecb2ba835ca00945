// A global shortcut registered with the desktop through the XDG GlobalShortcuts
// portal (org.freedesktop.portal.GlobalShortcuts): the way a Wayland session
// lets an application hear a key combination while another window has the
// focus. The desktop may show the user a dialog to confirm or change the
// combination; it stays bound for as long as the session this holds.
//
// Create, use and destroy on one thread, whose thread-default main context
// runs the callbacks (the UI thread in the app).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/portal/portal_request.h"

namespace quenvar::platform::portal {

struct ShortcutOptions {
  // The shortcut's id within the session, and the text the desktop shows
  // for it.
  std::string id;
  std::string description;
  // The combination suggested, in GTK's notation; the desktop may choose
  // another.
  std::string accelerator;
  // Registered with the host portal registry before the first call, so that
  // a desktop that keys shortcuts by application finds them; empty skips it.
  std::string app_id;
};

inline constexpr std::string_view kNoShortcutsPortal =
    "the desktop offers no GlobalShortcuts portal";
inline constexpr std::string_view kShortcutNotBound = "the desktop left the shortcut unbound";

class PortalShortcut {
 public:
  // `bound` is called once: with the desktop's description of the trigger
  // (empty when it gives none), or the error. `activated` is called each
  // time the shortcut is pressed, from then on.
  using Bound = std::function<void(Result<std::string> trigger)>;
  static std::unique_ptr<PortalShortcut> bind(GDBusConnection* bus, ShortcutOptions options,
                                              Bound bound, std::function<void()> activated);
  PortalShortcut(const PortalShortcut&) = delete;
  PortalShortcut& operator=(const PortalShortcut&) = delete;
  // Closes the session, which releases the shortcut.
  ~PortalShortcut();

 private:
  PortalShortcut(GDBusConnection* bus, ShortcutOptions options, Bound bound,
                 std::function<void()> activated);
  void check_portal();
  void create_session();
  void bind_shortcut();
  void report(Result<std::string> trigger);
  static void on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  ShortcutOptions options_;
  Bound bound_;
  std::function<void()> activated_;
  std::unique_ptr<PortalCall> call_;
  std::unique_ptr<PortalRequest> request_;
  std::string session_;
  guint subscription_ = 0;
};

}  // namespace quenvar::platform::portal
