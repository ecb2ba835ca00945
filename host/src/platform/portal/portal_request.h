// Calls on the XDG desktop portal (org.freedesktop.portal.Desktop on the
// session bus) through GDBus. A portal method that may ask the user answers
// at once with the path of a Request object and later sends that object's
// Response signal with the outcome. The path is known before the call from
// the caller's unique bus name and the "handle_token" option, so the signal
// is subscribed first and cannot be missed.
//
// Toolkit-free: GIO alone. Callbacks run on the thread-default main context
// of the thread that started the call; create and destroy objects there.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/glib_ptr.h"
#include "base/result.h"

namespace quenvar::platform::portal {

inline constexpr const char* kPortalBusName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// Answers for a failed Response (1: the user cancelled, 2: anything else).
inline constexpr std::string_view kCancelled = "the request was cancelled";
inline constexpr std::string_view kPortalFailed = "the portal could not carry out the request";

// The path the portal gives the Request of a call made with `token` by the
// connection named `unique_name` (":1.42" → ".../request/1_42/<token>").
std::string request_path(std::string_view unique_name, std::string_view token);

// "what (why)": an error with its cause.
std::string explained(std::string_view what, std::string_view why);

// A token for "handle_token"/"session_handle_token", unique within this process.
std::string new_token();

// One async method call; `done` gets its reply, or the error. Destroying the
// returned handle cancels the call, and `done` is then never called.
class PortalCall {
 public:
  using Done = std::function<void(Result<GVariantPtr> reply)>;
  static std::unique_ptr<PortalCall> start(GDBusConnection* bus, const char* object_path,
                                           const char* interface, const char* method,
                                           GVariant* parameters, const GVariantType* reply_type,
                                           Done done);
  PortalCall(const PortalCall&) = delete;
  PortalCall& operator=(const PortalCall&) = delete;
  ~PortalCall();

 private:
  PortalCall() = default;
  static void on_reply(GObject* source, GAsyncResult* result, gpointer self);

  GObjectPtr<GCancellable> cancellable_;
  Done done_;
};

// A portal method with a Request: `parameters` builds the call's arguments
// around the token, which it must pass as "handle_token". `done` gets the
// Response's results (a{sv}) or the error, once. Destroying the handle before
// then cancels the call and closes the Request.
class PortalRequest {
 public:
  using Done = std::function<void(Result<GVariantPtr> results)>;
  static std::unique_ptr<PortalRequest> start(
      GDBusConnection* bus, const char* interface, const char* method,
      const std::function<GVariant*(const std::string& token)>& parameters, Done done);
  PortalRequest(const PortalRequest&) = delete;
  PortalRequest& operator=(const PortalRequest&) = delete;
  ~PortalRequest();

 private:
  explicit PortalRequest(GDBusConnection* bus) : bus_(bus) {}
  void subscribe(const std::string& path);
  void unsubscribe();
  void finish(Result<GVariantPtr> results);
  static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self);

  GDBusConnection* bus_;
  std::string path_;
  guint subscription_ = 0;
  std::unique_ptr<PortalCall> call_;
  Done done_;
};

}  // namespace quenvar::platform::portal
