/*
 * When WebKit starts a WebDriver automation session, tells the session the app's name and version,
 * and answers the session's requests for a new browsing context with the main window's web view.
 */
#include <cstdio>

#include "platform/gtk/gtk_desktop_app.h"

namespace quenvar::platform::gtk {

void GtkDesktopApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                          GtkDesktopApp* app) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  const AppIdentity& identity = app->options_.config.identity;
  webkit_application_info_set_name(info, identity.package_name.c_str());
  unsigned major = 0;
  unsigned minor = 0;
  unsigned micro = 0;
  // A version that is not three dot-separated numbers leaves the unread parts at zero: "1.4" gives
  // 1.4.0, and "beta" gives 0.0.0.
  std::sscanf(identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), app);
}

WebKitWebView* GtkDesktopApp::on_automation_create_view(WebKitAutomationSession*,
                                                        GtkDesktopApp* app) {
  // The driver's first browsing context is the overlay's page.
  auto main = std::static_pointer_cast<GtkDesktopWindow>(app->window("main"));
  return main ? main->web_view() : nullptr;
}

}  // namespace quenvar::platform::gtk
