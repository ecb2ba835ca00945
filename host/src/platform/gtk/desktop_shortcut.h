// The overlay's global shortcut in whatever session the app runs: an X11 key
// grab in an X11 session; in a Wayland session the desktop's GlobalShortcuts
// portal, and where the desktop has none, the X11 grab through XWayland
// (which hears the keys only while a Quenvar window has the focus), said once
// in the log with what to do instead. Create and destroy on the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/gtk/global_shortcut.h"
#include "platform/portal/global_shortcuts.h"

namespace quenvar::platform::gtk {

class DesktopShortcut {
 public:
  // Fails when the combination can be bound in no way; in a Wayland session
  // the portal's answer comes later, and is logged.
  static Result<std::unique_ptr<DesktopShortcut>> bind(const std::string& accelerator,
                                                       std::function<void()> pressed);
  DesktopShortcut(const DesktopShortcut&) = delete;
  DesktopShortcut& operator=(const DesktopShortcut&) = delete;
  ~DesktopShortcut() = default;

 private:
  DesktopShortcut(std::string accelerator, std::function<void()> pressed)
      : accelerator_(std::move(accelerator)), pressed_(std::move(pressed)) {}
  void portal_answered(Result<std::string> trigger);

  std::string accelerator_;
  std::function<void()> pressed_;
  std::unique_ptr<GlobalShortcut> x11_;
  std::string x11_problem_;
  std::unique_ptr<portal::PortalShortcut> portal_;
};

}  // namespace quenvar::platform::gtk
