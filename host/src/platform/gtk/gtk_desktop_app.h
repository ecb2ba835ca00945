// The GTK 3 + WebKitGTK backend of DesktopApp, shared by the files that
// implement it: gtk_desktop_app.cpp (windows, tasks, events, the run),
// gtk_signal_handlers.cpp (what the toolkit's and the process's signals do)
// and automation_session.cpp (a WebDriver driving the app). Internal to
// platform/gtk.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/glib_ptr.h"
#include "platform/desktop.h"
#include "platform/gtk/desktop_shortcut.h"
#include "platform/gtk/gtk_window.h"

namespace quenvar::platform::gtk {

// Declared early because Binding points back to the app.
class GtkDesktopApp;

// What a window's signal handlers need; owned by the app, freed with the window.
struct Binding {
  // Not owned; the app owns the binding through bindings_, so the app outlives it.
  GtkDesktopApp* app;
  // Shared, so a window found through window() stays usable after forget() drops the binding.
  std::shared_ptr<GtkDesktopWindow> window;
  int reloads_after_crash = 0;  // UI thread only
};

// Windows are created and wired on the UI thread. Other threads read the window list under
// windows_mutex_ and hand work to the UI thread through run_on_ui_thread or post_to_ui_thread.
class GtkDesktopApp final : public DesktopApp {
 public:
  explicit GtkDesktopApp(DesktopOptions options);
  ~GtkDesktopApp() override = default;

  WindowPtr window(std::string_view label) override;
  std::vector<WindowPtr> windows() override;
  Result<WindowPtr> create_window(const WindowOptions& options) override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<std::vector<Monitor>> monitors() override;
  void run_task(std::function<void()> work, std::function<void()> done) override;
  void deliver_event(std::string_view label, std::string_view event, const Json& payload) override;
  Result<> open_in_default_handler(const std::string& address) override;
  Result<bool> confirm(const std::string& parent_label, const std::string& title,
                       const std::string& message) override;
  Result<ScreenImage> capture_screen(const std::string& hidden_label) override;
  std::string framework_version() const override;

  void set_dispatcher(const Dispatcher* dispatcher) override { dispatcher_ = dispatcher; }
  EventHub& events() override { return events_; }
  Result<> bind_global_shortcut(const std::string& accelerator,
                                std::function<void()> pressed) override;
  Result<> run(DesktopHooks hooks) override;

 private:
  // Must run on the UI thread; create_window and run both call it there.
  Result<WindowPtr> create_on_ui(const WindowOptions& options);
  GtkWindow* new_toplevel(const WindowOptions& options);
  WebKitUserContentManager* new_bridged_content_manager();
  WebKitWebView* any_live_web_view();
  WebKitWebView* new_web_view(WebKitUserContentManager* content, bool transparent);
  Binding* remember(std::shared_ptr<GtkDesktopWindow> window);
  void connect_signals(Binding* binding, WebKitUserContentManager* content);
  std::string page_address(const std::string& page) const;
  bool is_app_address(std::string_view uri) const;
  void open_externally(std::string_view uri);
  // Removes the binding from bindings_ and the label's events; an unknown binding is ignored.
  void forget(Binding* binding);

  // SIGTERM, SIGINT and SIGHUP reach hooks_.end_requested on the UI thread.
  void watch_end_signals();
  // One instantiation per signal number, so each handler knows which signal arrived without extra
  // data.
  template <int Signal>
  static gboolean on_end_signal(gpointer app);
  // The static handlers take the Binding as user data, so each call finds its app and window
  // without a lookup.
  static gboolean on_delete(GtkWidget*, GdkEvent*, Binding* binding);
  static void on_view_close(WebKitWebView*, Binding* binding);
  static void on_destroy(GtkWidget*, Binding* binding);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, Binding* binding);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, Binding* binding);
  static void handle_message(JSCValue* message, WebKitScriptMessageReply* reply, Binding* binding);
  static gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                            WebKitPolicyDecisionType type, Binding* binding);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, Binding* binding);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, Binding* binding);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, Binding*);
  static void on_web_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                   Binding* binding);
  // Connected only when options_.automation is set.
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    GtkDesktopApp* app);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, GtkDesktopApp* app);

  DesktopOptions options_;
  // Only the first view names this context; later views relate to a live view that already uses
  // it.
  GObjectPtr<WebKitWebContext> context_;
  // Not owned; stored by set_dispatcher.
  const Dispatcher* dispatcher_ = nullptr;
  DesktopHooks hooks_;
  EventHub events_;  // UI thread only
  // Locked by window(), windows(), any_live_web_view(), remember() and forget() around each use of
  // bindings_.
  std::mutex windows_mutex_;
  std::vector<std::unique_ptr<Binding>> bindings_;  // guarded by windows_mutex_
  // Written on the UI thread by run's posted setup, read after gtk_main returns.
  Result<> setup_result_;
  // Declared last, so the shortcuts are released before the other members are destroyed.
  std::vector<std::unique_ptr<DesktopShortcut>> shortcuts_;
};

}  // namespace quenvar::platform::gtk
