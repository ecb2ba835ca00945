// The GTK 3 + WebKitGTK backend of DesktopApp: windows, tasks, events and
// the run (see gtk_desktop_app.h for the rest).
#include "platform/gtk/gtk_desktop_app.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <future>
#include <mutex>

#include "base/log.h"
#include "base/private_folder.h"
#include "base/quoted.h"
#include "platform/browser.h"
#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/page_bridge.h"
#include "platform/gtk/screen_grab.h"
#include "platform/gtk/startup_trace.h"
#include "platform/gtk/ui_thread.h"

namespace quenvar::platform::gtk {

namespace {

bool is_openable_scheme(std::string_view uri) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http:", "https:", "mailto:", "tel:"};
  return std::ranges::any_of(kSchemes, [uri](std::string_view scheme) {
    return uri.size() >= scheme.size() &&
           g_ascii_strncasecmp(uri.data(), scheme.data(), scheme.size()) == 0;
  });
}

// GDK reports monitors in logical pixels; the rest of the host works in
// physical ones.
Monitor physical_monitor(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  // A 1920x1080 logical monitor at (1920, 0) with scale 2 becomes 3840x2160 at (3840, 0), keeping
  // 2.0 as its scale.
  return {{area.x * scale, area.y * scale},
          {area.width * scale, area.height * scale},
          static_cast<double>(scale)};
}

// Geometry hints for the options' minimum and maximum sizes, if any.
void set_size_limits(GtkWindow* gtk_window, const WindowOptions& options) {
  GdkGeometry hints{};
  int hint_flags = 0;
  // Each limit is set only when given, and its flag tells GTK which fields of hints to read.
  if (options.min_size) {
    hints.min_width = static_cast<int>(options.min_size->width);
    hints.min_height = static_cast<int>(options.min_size->height);
    hint_flags |= GDK_HINT_MIN_SIZE;
  }
  if (options.max_size) {
    hints.max_width = static_cast<int>(options.max_size->width);
    hints.max_height = static_cast<int>(options.max_size->height);
    hint_flags |= GDK_HINT_MAX_SIZE;
  }
  // With no limit the window gets no geometry hints call at all.
  if (hint_flags != 0) {
    gtk_window_set_geometry_hints(gtk_window, nullptr, &hints,
                                  static_cast<GdkWindowHints>(hint_flags));
  }
}

}  // namespace

GtkDesktopApp::GtkDesktopApp(DesktopOptions options) : options_(std::move(options)) {
  // Website data and cache live under the app's data folder, as <data_dir>/webview and
  // <data_dir>/webview-cache.
  std::string data_dir = (options_.data_dir / "webview").string();
  std::string cache_dir = (options_.data_dir / "webview-cache").string();
  // Local storage holds the API keys: the folders are made private before
  // WebKit would make them readable by all (it keeps an existing folder's
  // mode).
  for (const std::string& dir : {data_dir, cache_dir}) {
    auto folder = PrivateFolder::open(dir, PrivateFolder::Missing::kCreate);
    // A folder that cannot be made private is logged, and startup goes on.
    if (!folder) log_error("[platform] " + debug_quoted(dir) + ": " + folder.error().text);
  }
  // data is released at the end of the constructor; the web context keeps its own reference to the
  // manager.
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  // The scheme is registered before any view exists, since page_address points every page at it
  // unless a dev server is set.
  register_asset_scheme(context_.get(), options_.content_security_policy);
  // One app of a few pages, no back and forward: no page cache, small caches.
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  GList* icons = nullptr;
  // Icons missing from the resource bundle are skipped; GTK gets whichever ones loaded.
  for (const char* name : {"32x32.png", "128x128.png", "128x128@2x.png"}) {
    std::string path = std::string("/com/orvadel/quenvar/icons/") + name;
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) {
      icons = g_list_append(icons, icon);
    }
  }
  // GTK keeps its own references to the pixbufs, so the list and its references are released right
  // after.
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
  // Automation is opt-in: only then may a WebDriver session start and reach on_automation_started.
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }
  trace_startup("web context ready");
}

std::string GtkDesktopApp::framework_version() const {
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

// Linear search under the lock; labels are unique because create_on_ui refuses a repeat.
WindowPtr GtkDesktopApp::window(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  for (const auto& binding : bindings_) {
    if (binding->window->label() == label) return binding->window;
  }
  return nullptr;
}

// Copies the shared pointers so callers can use the windows after the lock is released.
std::vector<WindowPtr> GtkDesktopApp::windows() {
  std::lock_guard lock(windows_mutex_);
  std::vector<WindowPtr> all;
  all.reserve(bindings_.size());
  for (const auto& binding : bindings_) all.push_back(binding->window);
  return all;
}

Result<WindowPtr> GtkDesktopApp::create_window(const WindowOptions& options) {
  // run_on_ui_thread hands back create_on_ui's result, so this thread waits and the captured
  // reference to options stays valid.
  return run_on_ui_thread([&] { return create_on_ui(options); });
}

std::string GtkDesktopApp::page_address(const std::string& page) const {
  std::string base = options_.dev_server.empty() ? kAppOrigin : options_.dev_server;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + (page.starts_with('/') ? page : "/" + page);
}

bool GtkDesktopApp::is_app_address(std::string_view uri) const {
  auto same_origin = [&](std::string_view origin) {
    return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/' ||
                                       uri[origin.size()] == '?' || uri[origin.size()] == '#');
  };
  if (same_origin(kAppOrigin)) return true;
  return !options_.dev_server.empty() && same_origin(options_.dev_server);
}

void GtkDesktopApp::open_externally(std::string_view uri) {
  // Any other scheme, file: among them, is dropped without a log line.
  if (!is_openable_scheme(uri)) return;
  if (auto opened = open_in_default_handler(std::string(uri)); !opened) {
    log_error("Failed to open " + std::string(uri) + ": " + opened.error());
  }
}

// Skips windows whose views are gone, so a new view never relates to a destroyed one.
WebKitWebView* GtkDesktopApp::any_live_web_view() {
  std::lock_guard lock(windows_mutex_);
  for (const auto& binding : bindings_) {
    if (binding->window->alive()) return binding->window->web_view();
  }
  return nullptr;
}

WebKitWebView* GtkDesktopApp::new_web_view(WebKitUserContentManager* content, bool transparent) {
  // Every window shows the same app: one web process serves them all (a
  // second process would cost nearly as much memory as the first). Each view
  // keeps its own content manager, so each window's calls stay its own.
  WebKitWebView* related = any_live_web_view();
  // Only the first view names the context and the automation flag; a related view shares the web
  // context and process of the view it relates to.
  WebKitWebView* view = WEBKIT_WEB_VIEW(
      related != nullptr
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                         content, nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                         "user-content-manager", content, "is-controlled-by-automation",
                         options_.automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // QUENVAR_DEVTOOLS being set at all, whatever its value, turns on the inspector and console
  // output.
  const bool devtools = g_getenv("QUENVAR_DEVTOOLS") != nullptr;
  webkit_settings_set_enable_developer_extras(settings, devtools);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, devtools);
  // QUENVAR_MOCK_CAPTURE swaps real capture devices for WebKit's mock ones.
  if (g_getenv("QUENVAR_MOCK_CAPTURE") != nullptr) {
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  }
  // A clear view background only shows through when new_toplevel gave the window an RGBA visual.
  if (transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  return view;
}

Result<WindowPtr> GtkDesktopApp::create_on_ui(const WindowOptions& options) {
  // window() takes windows_mutex_ itself, so no lock is held here.
  if (window(options.label)) {
    return fail("a window with the label `" + options.label + "` already exists");
  }
  GtkWindow* gtk_window = new_toplevel(options);
  // content is released when this function returns; the view keeps its own reference.
  GObjectPtr<WebKitUserContentManager> content(new_bridged_content_manager());
  WebKitWebView* view = new_web_view(content.get(), options.transparent);
  gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(view));

  auto created = std::make_shared<GtkDesktopWindow>(gtk_window, view, options);
  // A window the user cannot resize keeps GTK-level resizing so that
  // set_inner_size can shrink it; the pinned hints stop the user instead.
  if (!options.resizable) {
    created->pin_size(static_cast<int>(options.size.width), static_cast<int>(options.size.height));
  }
  // Signals are connected only after the binding is stored, and bindings_ owns the binding, so the
  // pointer the handlers get stays valid.
  connect_signals(remember(created), content.get());

  // The page is requested before anything is shown, so a window created hidden still loads its
  // page.
  webkit_web_view_load_uri(view, page_address(options.page).c_str());
  trace_startup("window " + options.label + " created, its page requested");
  gtk_widget_show(GTK_WIDGET(view));
  if (options.visible) gtk_widget_show(GTK_WIDGET(gtk_window));
  return WindowPtr(created);
}

GtkWindow* GtkDesktopApp::new_toplevel(const WindowOptions& options) {
  GtkWindow* gtk_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(gtk_window, options.title.c_str());
  gtk_window_set_default_size(gtk_window, static_cast<int>(options.size.width),
                              static_cast<int>(options.size.height));
  gtk_window_set_decorated(gtk_window, options.decorations ? TRUE : FALSE);
  gtk_window_set_keep_above(gtk_window, options.always_on_top ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(gtk_window, options.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_focus_on_map(gtk_window, options.focus_on_create ? TRUE : FALSE);
  // A window that takes no focus when mapped can still take it later, for instance on a click.
  if (!options.focus_on_create) gtk_window_set_accept_focus(gtk_window, TRUE);
  if (options.visible_on_all_workspaces) gtk_window_stick(gtk_window);
  if (options.center) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
  set_size_limits(gtk_window, options);
  if (options.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(gtk_window));
    // With no RGBA visual the window stays opaque, though it is still marked app-paintable.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(gtk_window), visual);
    }
    gtk_widget_set_app_paintable(GTK_WIDGET(gtk_window), TRUE);
  }
  return gtk_window;
}

// One content manager per web view: the message signal does not say which
// view sent a call, and each window's grant must be checked.
WebKitUserContentManager* GtkDesktopApp::new_bridged_content_manager() {
  // The caller owns the returned manager's reference.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // The handler is registered with reply support, so each call from the page can be answered.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                         nullptr);
  return content;
}

Binding* GtkDesktopApp::remember(std::shared_ptr<GtkDesktopWindow> window) {
  std::lock_guard lock(windows_mutex_);
  // Each Binding lives on the heap, so its address stays fixed as the vector grows; the signal
  // handlers rely on that.
  bindings_.push_back(std::make_unique<Binding>(Binding{this, std::move(window)}));
  return bindings_.back().get();
}

Result<std::optional<Monitor>> GtkDesktopApp::primary_monitor() {
  return run_on_ui_thread([]() -> Result<std::optional<Monitor>> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return fail("no display");
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Without a primary monitor the first one is used; with none at all the answer is empty rather
    // than an error.
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return std::optional<Monitor>{};
    return std::optional<Monitor>{physical_monitor(monitor)};
  });
}

Result<std::vector<Monitor>> GtkDesktopApp::monitors() {
  return run_on_ui_thread([]() -> Result<std::vector<Monitor>> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return fail("no display");
    std::vector<Monitor> all;
    // Monitors are listed in GDK's order, each converted by physical_monitor.
    all.reserve(static_cast<std::size_t>(gdk_display_get_n_monitors(display)));
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      all.push_back(physical_monitor(gdk_display_get_monitor(display, i)));
    }
    return all;
  });
}

void GtkDesktopApp::run_task(std::function<void()> work, std::function<void()> done) {
  struct Job {
    std::function<void()> work, done;
  };
  // done is delivered through the main context that is thread-default where run_task is called;
  // with none pushed, that is the GTK main loop.
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
        run_noexcept("a task's answer", job->done);
      },
      nullptr);
  // The task's destroy notify frees the Job once the task is finalised, after both work and done
  // have run.
  g_task_set_task_data(task, new Job{std::move(work), std::move(done)},
                       [](gpointer job) { delete static_cast<Job*>(job); });
  g_task_run_in_thread(task, [](GTask* self, gpointer, gpointer data, GCancellable*) {
    run_noexcept("a task", static_cast<Job*>(data)->work);
    // The boolean carries nothing; returning it is what schedules the completion callback.
    g_task_return_boolean(self, TRUE);
  });
  // Dropping this reference is allowed because the running task holds its own until completion.
  g_object_unref(task);
}

void GtkDesktopApp::deliver_event(std::string_view label, std::string_view event,
                                  const Json& payload) {
  // The window is looked up on the caller's thread; a label with no window drops the event.
  auto target = std::static_pointer_cast<GtkDesktopWindow>(window(label));
  if (!target) return;
  std::string script = event_delivery_script(event, payload);
  post_to_ui_thread([target, script] {
    // The window may close between posting and running, so liveness is checked again on the UI
    // thread.
    if (!target->alive()) return;
    webkit_web_view_evaluate_javascript(target->web_view(), script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

Result<> GtkDesktopApp::open_in_default_handler(const std::string& address) {
  return open_in_browser(address);
}

Result<bool> GtkDesktopApp::confirm(const std::string& parent_label, const std::string& title,
                                    const std::string& message) {
  // confirm blocks until the user answers; on the UI thread that wait would stop the loop that has
  // to show the dialog.
  if (on_ui_thread()) return fail("a confirmation cannot wait on the UI thread");
  // The dialog answers through its "response" signal rather than a nested
  // main loop, so the windows keep painting and answering while it is open.
  auto answer = std::make_shared<std::promise<bool>>();
  auto parent = std::static_pointer_cast<GtkDesktopWindow>(window(parent_label));
  post_to_ui_thread([answer, parent, title, message] {
    // A missing or closed parent gives an unowned dialog rather than a failure.
    GtkWindow* owner = parent && parent->alive() ? parent->gtk_window() : nullptr;
    GtkWidget* dialog = gtk_message_dialog_new(
        owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_WARNING, GTK_BUTTONS_OK_CANCEL, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // This heap copy of the shared pointer keeps the promise alive while the signal is connected;
    // the closure's destroy notify deletes it.
    auto* held = new std::shared_ptr<std::promise<bool>>(answer);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
          auto* promise = static_cast<std::shared_ptr<std::promise<bool>>*>(data);
          (*promise)->set_value(response == GTK_RESPONSE_OK);
          // Any response other than OK, closing the dialog included, answers false, and the dialog
          // is destroyed after its first response.
          gtk_widget_destroy(GTK_WIDGET(self));
        }),
        held,
        +[](gpointer data, GClosure*) {
          delete static_cast<std::shared_ptr<std::promise<bool>>*>(data);
        },
        static_cast<GConnectFlags>(0));
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
  });
  // Blocks the calling thread until the response handler sets the value.
  return answer->get_future().get();
}

Result<ScreenImage> GtkDesktopApp::capture_screen(const std::string& hidden_label) {
  // A label with no window passes a null window to grab_screen.
  return grab_screen(std::static_pointer_cast<GtkDesktopWindow>(window(hidden_label)));
}

void GtkDesktopApp::forget(Binding* binding) {
  std::string label = binding->window->label();
  // Event subscriptions for the label are dropped before the binding itself.
  events_.forget_window(label);
  // The binding is moved out under the lock and destroyed after the lock is released, so the
  // window's destruction runs without windows_mutex_ held.
  std::unique_ptr<Binding> owned;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = std::ranges::find_if(bindings_, [&](const auto& b) { return b.get() == binding; });
    // A binding that was already forgotten is ignored.
    if (it == bindings_.end()) return;
    owned = std::move(*it);
    bindings_.erase(it);
  }
}

Result<> GtkDesktopApp::bind_global_shortcut(const std::string& accelerator,
                                             std::function<void()> pressed) {
  // Binding runs on the UI thread as DesktopShortcut requires; the reference captures stay valid
  // because the caller waits for the result.
  return run_on_ui_thread([&]() -> Result<> {
    auto shortcut = DesktopShortcut::bind(accelerator, std::move(pressed));
    if (!shortcut) return fail(shortcut.error());
    // shortcuts_ keeps every bound shortcut until the app is destroyed.
    shortcuts_.push_back(std::move(*shortcut));
    return {};
  });
}

Result<> GtkDesktopApp::run(DesktopHooks hooks) {
  hooks_ = std::move(hooks);
  // Delivered on the UI thread, so the hook may end the app as a close does.
  watch_end_signals();
  // Windows are created inside the loop once gtk_main runs; the first failure stops the loop and
  // becomes run's result.
  post_to_ui_thread([this] {
    for (const WindowOptions& options : options_.config.windows) {
      if (auto created = create_on_ui(options); !created) {
        setup_result_ = fail(created.error());
        gtk_main_quit();
        return;
      }
    }
    // setup runs only after every configured window exists; its failure also ends the loop.
    if (hooks_.setup) setup_result_ = hooks_.setup();
    if (!setup_result_) gtk_main_quit();
  });
  gtk_main();
  // If the loop ended some other way, setup_result_ holds whatever was last stored, or its
  // default.
  return setup_result_;
}

}  // namespace quenvar::platform::gtk

namespace quenvar::platform {

Result<std::unique_ptr<DesktopApp>> DesktopApp::create(int& argc, char**& argv,
                                                       DesktopOptions options) {
  // A Wayland session with no backend chosen is switched to X11; an explicit GDK_BACKEND is left
  // as it is.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* backend = std::getenv("GDK_BACKEND");
  if (wayland != nullptr && *wayland != '\0' && (backend == nullptr || *backend == '\0')) {
    ::setenv("GDK_BACKEND", "x11", 1);
    log_info(
        "[platform] Wayland session: using the X11 backend (XWayland), which placing the "
        "overlay needs.");
  }
  gtk::trace_startup("host running");
  // A small text UI paints little: Skia paints it on the CPU instead of
  // through GL, which keeps GL's buffers out of the web process (a sixth of
  // its memory under software GL) while layers stay composited (windows stay
  // transparent). A user's own choice stands.
  ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
  // gtk_init_check may remove GTK's own options from argc and argv, which is why they are passed
  // by reference.
  if (gtk_init_check(&argc, &argv) == 0) return fail("cannot open the display");
  gtk::trace_startup("display open");
  // The app is built only after GTK is initialised, because its constructor loads pixbufs and
  // creates a web context.
  return std::unique_ptr<DesktopApp>(std::make_unique<gtk::GtkDesktopApp>(std::move(options)));
}

}  // namespace quenvar::platform
