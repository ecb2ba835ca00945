#include "secrets/secret_service_probe.h"

#include <gio/gio.h>

#include "base/error_text.h"
#include "base/glib_ptr.h"

namespace quenvar::secrets {

Result<> probe_secret_service(std::chrono::milliseconds timeout) {
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) return fail("no D-Bus session bus (" + error_text(error) + ")");
  // The service's list of collections: an answer shows that the Secret
  // Service interface itself is there, not only some owner of the name.
  // Asking also starts a service that the bus knows how to start.
  GVariant* answer = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.secrets", "/org/freedesktop/secrets",
      "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.freedesktop.Secret.Service", "Collections"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(timeout.count()), nullptr, &error);
  if (answer == nullptr) {
    return fail("no Secret Service answers on the session bus (" + error_text(error) + ")");
  }
  g_variant_unref(answer);
  return {};
}

}  // namespace quenvar::secrets
