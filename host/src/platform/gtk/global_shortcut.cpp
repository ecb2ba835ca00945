/*
 * Grabs a key combination across the X11 desktop through keybinder and releases it in the
 * destructor; each press runs the owner's callback inside run_noexcept.
 */
#include "platform/gtk/global_shortcut.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include "platform/gtk/ui_thread.h"

namespace quenvar::platform::gtk {

Result<std::unique_ptr<GlobalShortcut>> GlobalShortcut::bind(const std::string& accelerator,
                                                             std::function<void()> pressed) {
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    return fail("global shortcuts need the X11 backend");
  }
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
  // gtk_accelerator_parse leaves key at zero for a string it cannot parse.
  if (key == 0) return fail("\"" + accelerator + "\" is not a key combination");
  // keybinder_init runs once per process, on the first bind that gets this far.
  static const bool initialised = [] {
    keybinder_init();
    return true;
  }();
  (void)initialised;
  std::unique_ptr<GlobalShortcut> shortcut(new GlobalShortcut(accelerator, std::move(pressed)));
  // The grab's user data is the raw object, so the destructor must unbind it before the object is
  // freed.
  if (keybinder_bind(accelerator.c_str(), &GlobalShortcut::on_key, shortcut.get()) == FALSE) {
    return fail("\"" + accelerator + "\" is taken by another application");
  }
  return shortcut;
}

GlobalShortcut::~GlobalShortcut() {
  keybinder_unbind(accelerator_.c_str(), &GlobalShortcut::on_key);
}

void GlobalShortcut::on_key(const char*, void* self) {
  run_noexcept("global shortcut", [self] { static_cast<GlobalShortcut*>(self)->pressed_(); });
}

}  // namespace quenvar::platform::gtk
