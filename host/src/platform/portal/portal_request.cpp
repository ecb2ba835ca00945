#include "platform/portal/portal_request.h"

#include <atomic>
#include <random>

#include "base/error_text.h"

namespace quenvar::platform::portal {

namespace {

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// A call that only registers the request answers at once; one that takes
// longer than this has a portal that is not there in any useful sense.
constexpr int kCallTimeoutMs = 25'000;

}  // namespace

std::string request_path(std::string_view unique_name, std::string_view token) {
  std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  std::string path(kPortalPath);
  return path.append("/request/").append(sender).append("/").append(token);
}

// Out of line: GCC 12 takes inlined concatenations for out-of-bounds copies
// (-Warray-bounds).
[[gnu::noinline]] std::string explained(std::string_view what, std::string_view why) {
  std::string text(what);
  return text.append(" (").append(why).append(")");
}

std::string new_token() {
  // Unique within the process is enough (the path holds the sender too); the
  // random part keeps a restarted Quenvar off a stale request of its last run.
  static std::atomic<unsigned> counter = 0;
  static const unsigned run = std::random_device{}();
  return "quenvar_" + std::to_string(run) + "_" + std::to_string(++counter);
}

std::unique_ptr<PortalCall> PortalCall::start(GDBusConnection* bus, const char* object_path,
                                              const char* interface, const char* method,
                                              GVariant* parameters, const GVariantType* reply_type,
                                              Done done) {
  std::unique_ptr<PortalCall> call(new PortalCall());
  call->cancellable_.reset(g_cancellable_new());
  call->done_ = std::move(done);
  g_dbus_connection_call(bus, kPortalBusName, object_path, interface, method, parameters,
                         reply_type, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                         call->cancellable_.get(), &PortalCall::on_reply, call.get());
  return call;
}

PortalCall::~PortalCall() { g_cancellable_cancel(cancellable_.get()); }

void PortalCall::on_reply(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
  // Cancelled means the owner is gone: `self` may not be touched.
  if (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  // Moved out first: `done` may destroy the call.
  Done done = std::move(static_cast<PortalCall*>(self)->done_);
  if (!reply) {
    done(fail(error_text(error)));
    return;
  }
  done(std::move(reply));
}

std::unique_ptr<PortalRequest> PortalRequest::start(
    GDBusConnection* bus, const char* interface, const char* method,
    const std::function<GVariant*(const std::string& token)>& parameters, Done done) {
  std::unique_ptr<PortalRequest> request(new PortalRequest(bus));
  request->done_ = std::move(done);
  const std::string token = new_token();
  request->subscribe(request_path(g_dbus_connection_get_unique_name(bus), token));
  PortalRequest* self = request.get();
  request->call_ = PortalCall::start(bus, kPortalPath, interface, method, parameters(token),
                                     G_VARIANT_TYPE("(o)"), [self](Result<GVariantPtr> reply) {
                                       if (!reply) {
                                         self->finish(fail(reply.error()));
                                         return;
                                       }
                                       // Portals older than the token scheme choose the path
                                       // themselves.
                                       const gchar* path = nullptr;
                                       g_variant_get(reply->get(), "(&o)", &path);
                                       if (self->path_ != path) self->subscribe(path);
                                     });
  return request;
}

PortalRequest::~PortalRequest() {
  call_.reset();
  if (done_ && subscription_ != 0) {
    // Still waiting: the portal may have a dialog up for it.
    g_dbus_connection_call(bus_, kPortalBusName, path_.c_str(), kRequestInterface, "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
  unsubscribe();
}

void PortalRequest::subscribe(const std::string& path) {
  unsubscribe();
  path_ = path;
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kPortalBusName, kRequestInterface, "Response", path_.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &PortalRequest::on_response, this, nullptr);
}

void PortalRequest::unsubscribe() {
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  subscription_ = 0;
}

void PortalRequest::finish(Result<GVariantPtr> results) {
  unsubscribe();
  if (!done_) return;
  // Moved out first: `done` may destroy this request.
  Done done = std::move(done_);
  done_ = nullptr;
  done(std::move(results));
}

void PortalRequest::on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant* parameters, gpointer self) {
  auto* request = static_cast<PortalRequest*>(self);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
    request->finish(fail(std::string(kPortalFailed)));
    return;
  }
  guint32 code = 0;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  GVariantPtr owned(results);
  if (code == 0) {
    request->finish(std::move(owned));
  } else {
    request->finish(fail(std::string(code == 1 ? kCancelled : kPortalFailed)));
  }
}

}  // namespace quenvar::platform::portal
