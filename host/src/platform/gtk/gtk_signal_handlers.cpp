/*
 * Wires a window's GTK and WebKit signals to static handlers that all receive the same Binding,
 * which joins the window to its app, and sends Unix termination signals to the app's hooks. Page
 * calls arrive as script messages, are accepted only from the app's own addresses, are parsed by
 * read_page_call and are passed to the dispatcher, whose callback answers the page through
 * answer_page_call. Navigation, new-window and permission requests are decided here: app addresses
 * stay in the view, and other addresses go to open_externally. On destroy the handlers are removed
 * from the view, its content manager and the window before the app forgets the Binding.
 */
#include <glib-unix.h>

#include <csignal>
#include <string>

#include "base/log.h"
#include "platform/gtk/gtk_desktop_app.h"
#include "platform/gtk/page_bridge.h"
#include "platform/gtk/startup_trace.h"
#include "platform/gtk/ui_thread.h"

namespace quenvar::platform::gtk {

// Every handler gets binding as its user data, which lets on_destroy remove them all with
// g_signal_handlers_disconnect_by_data. on_focus serves both focus-in and focus-out and tells them
// apart by event->in.
void GtkDesktopApp::connect_signals(Binding* binding, WebKitUserContentManager* content) {
  GtkWindow* gtk_window = binding->window->gtk_window();
  WebKitWebView* view = binding->window->web_view();
  g_signal_connect(gtk_window, "delete-event", G_CALLBACK(on_delete), binding);
  g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_destroy), binding);
  g_signal_connect(gtk_window, "focus-in-event", G_CALLBACK(on_focus), binding);
  g_signal_connect(gtk_window, "focus-out-event", G_CALLBACK(on_focus), binding);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), binding);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_policy), binding);
  g_signal_connect(view, "create", G_CALLBACK(on_create), binding);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), binding);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), binding);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_ended), binding);
  // The detail after "::" limits this connection to messages posted to the kBridgeHandler handler.
  // GCharPtr frees the string that g_strconcat allocates.
  GCharPtr signal(g_strconcat("script-message-with-reply-received::", kBridgeHandler, nullptr));
  g_signal_connect(content, signal.get(), G_CALLBACK(on_message), binding);
}

// g_unix_signal_add dispatches from the main context, so the handlers run on the UI thread and not
// in signal context. The sources are never removed, so this app must stay alive while the main
// loop runs.
void GtkDesktopApp::watch_end_signals() {
  g_unix_signal_add(SIGTERM, on_end_signal<SIGTERM>, this);
  g_unix_signal_add(SIGINT, on_end_signal<SIGINT>, this);
  g_unix_signal_add(SIGHUP, on_end_signal<SIGHUP>, this);
}

// There is one instantiation per signal number, so the hook learns which signal arrived. With no
// end_requested hook, the main loop quits directly. G_SOURCE_CONTINUE keeps the watch, so a second
// SIGINT also reaches the hook.
template <int Signal>
gboolean GtkDesktopApp::on_end_signal(gpointer app) {
  auto& hooks = static_cast<GtkDesktopApp*>(app)->hooks_;
  if (hooks.end_requested) {
    hooks.end_requested(Signal);
  } else {
    gtk_main_quit();
  }
  return G_SOURCE_CONTINUE;
}

// Returning TRUE stops the delete-event and keeps the window open. Only a kCancel answer from
// close_requested does that; with no hook the window always closes.
gboolean GtkDesktopApp::on_delete(GtkWidget*, GdkEvent*, Binding* binding) {
  auto& hooks = binding->app->hooks_;
  if (!hooks.close_requested) return FALSE;
  return hooks.close_requested(binding->window->label()) == CloseDecision::kCancel ? TRUE : FALSE;
}

void GtkDesktopApp::on_view_close(WebKitWebView*, Binding* binding) {
  // window.close() in the page, or a WebDriver ending its session.
  gtk_window_close(binding->window->gtk_window());
}

// Clearing alive_ first makes GtkDesktopWindow calls queued from other threads fail with "window
// is closed". Removing every handler that carries this binding keeps any later signal from
// reaching it once forget has run.
void GtkDesktopApp::on_destroy(GtkWidget*, Binding* binding) {
  binding->window->mark_destroyed();
  WebKitWebView* view = binding->window->web_view();
  g_signal_handlers_disconnect_by_data(view, binding);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view), binding);
  g_signal_handlers_disconnect_by_data(binding->window->gtk_window(), binding);
  binding->app->forget(binding);
}

// Returning FALSE lets GTK's own focus handling continue. The script is evaluated without a
// callback, and on a page without the bridge it does nothing.
gboolean GtkDesktopApp::on_focus(GtkWidget*, GdkEventFocus* event, Binding* binding) {
  std::string script = focus_script(event->in != 0);
  webkit_web_view_evaluate_javascript(binding->window->web_view(), script.c_str(), -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return FALSE;
}

gboolean GtkDesktopApp::on_message(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, Binding* binding) {
  // run_noexcept stops an exception from crossing back into the C signal emission. Returning TRUE
  // tells WebKit that the reply will be answered, possibly after this handler returns.
  run_noexcept("a page call", [&] { handle_message(message, reply, binding); });
  return TRUE;
}

void GtkDesktopApp::handle_message(JSCValue* message, WebKitScriptMessageReply* reply,
                                   Binding* binding) {
  GtkDesktopApp* app = binding->app;
  JSCContext* context = jsc_value_get_context(message);
  // This extra reference is released inside answer_page_call. The two refusals below call it at
  // once, and the dispatch path hands it to the completion callback.
  webkit_script_message_reply_ref(reply);
  const char* uri = webkit_web_view_get_uri(binding->window->web_view());
  // Only the app's own pages reach the host.
  if (uri == nullptr || !app->is_app_address(uri) || app->dispatcher_ == nullptr) {
    answer_page_call(reply, context, fail("calls are only accepted from the app's own pages"));
    return;
  }
  auto call = read_page_call(message);
  if (!call) {
    answer_page_call(reply, context, fail(call.error()));
    return;
  }
  // The context must outlive this handler, because the dispatcher may answer later. The lambda
  // drops this reference right after answering.
  g_object_ref(context);
  app->dispatcher_->dispatch(binding->window->label(), call->command, call->args,
                             [reply, context](Result<Json> result) {
                               answer_page_call(reply, context, result);
                               g_object_unref(context);
                             });
}

// Response decisions are left to WebKit. Navigation to an app address or about:blank goes ahead.
// Anything else is ignored, and only outside addresses go to the browser: an outside link is
// opened externally, while a new-window action for an app address is simply dropped.
gboolean GtkDesktopApp::on_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, Binding* binding) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // A null URI is read as empty text instead of being dereferenced.
  std::string_view address = uri != nullptr ? uri : "";
  bool inside = binding->app->is_app_address(address) || address == "about:blank";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && inside) return FALSE;
  // Other sites, and anything asking for a new window, go to the browser.
  webkit_policy_decision_ignore(decision);
  if (!inside) binding->app->open_externally(address);
  return TRUE;
}

GtkWidget* GtkDesktopApp::on_create(WebKitWebView*, WebKitNavigationAction* action,
                                    Binding* binding) {
  // window.open() skips decide-policy and lands here; no page opens a webview.
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Returning nullptr refuses the new view, so an app address opened through window.open() is not
  // loaded anywhere.
  if (uri != nullptr && !binding->app->is_app_address(uri)) binding->app->open_externally(uri);
  return nullptr;
}

void GtkDesktopApp::on_load_changed(WebKitWebView*, WebKitLoadEvent event, Binding* binding) {
  // A new document has none of the old one's listeners.
  if (event == WEBKIT_LOAD_STARTED) binding->app->events_.forget_window(binding->window->label());
  if (event == WEBKIT_LOAD_COMMITTED) {
    trace_startup("page of window " + binding->window->label() + " committed");
  }
  // Benchmarks time start-up to this line.
  if (event == WEBKIT_LOAD_FINISHED && g_getenv("QUENVAR_TRACE_LOAD") != nullptr) {
    trace_startup("page of window " + binding->window->label() + " loaded");
    log_info("[platform] Page loaded in window " + binding->window->label());
    trace_load_event(binding->window->web_view(), binding->window->label());
  }
}

void GtkDesktopApp::on_web_process_ended(WebKitWebView* view,
                                         WebKitWebProcessTerminationReason reason,
                                         Binding* binding) {
  // All windows share one web process: when it dies each window reloads its
  // page (a fresh process) rather than staying blank.
  // A page that brings its process down every time is not reloaded forever.
  constexpr int kMaxReloads = 3;
  // Terminations the host asked for through the API are neither logged nor reloaded.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // The count lives on the Binding and nothing here resets it. Crashes 1 to 3 of one window each
  // reload the page; from the fourth on the crash is only logged, however far apart the crashes
  // are.
  const bool reload = binding->reloads_after_crash < kMaxReloads;
  log_error(
      "[platform] The web process of window " + binding->window->label() +
      (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? " ran out of memory" : " crashed") +
      (reload ? "; reloading its page." : "; not reloading it again."));
  if (!reload) return;
  ++binding->reloads_after_crash;
  webkit_web_view_reload(view);
}

// Only a media request for a microphone without a camera is allowed. Every other permission
// request, camera included, is denied. Returning TRUE marks the request as handled here.
gboolean GtkDesktopApp::on_permission(WebKitWebView*, WebKitPermissionRequest* request, Binding*) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
      webkit_user_media_permission_is_for_audio_device(
          WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) != 0 &&
      webkit_user_media_permission_is_for_video_device(
          WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) == 0) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace quenvar::platform::gtk
