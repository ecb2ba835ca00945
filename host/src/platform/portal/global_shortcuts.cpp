/*
 * PortalShortcut chains three asynchronous steps. check_portal reads the GlobalShortcuts interface
 * version. create_session opens a session and subscribes to Activated. bind_shortcut binds the
 * single shortcut. Each step starts the next from inside its own callback, and each new call or
 * request replaces the previous handle. report hands the outcome to bound_ once; on_activated
 * forwards presses that match this session and id. The destructor cancels whatever is pending,
 * drops the subscription and closes the session.
 */
#include "platform/portal/global_shortcuts.h"

#include "platform/portal/shortcut_trigger.h"

namespace quenvar::platform::portal {

namespace {

constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

// The string under `key` of an a{sv}, which portals send as "s" or "o".
std::string text_of(GVariant* dictionary, const char* key) {
  // The lookup takes a null type so both "s" and "o" are accepted; the value is freed on return.
  GVariantPtr value(g_variant_lookup_value(dictionary, key, nullptr));
  if (!value || (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING) &&
                 !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_OBJECT_PATH))) {
    // A missing or differently typed entry gives "", which callers read as no session or no
    // description.
    return "";
  }
  return g_variant_get_string(value.get(), nullptr);
}

}  // namespace

std::unique_ptr<PortalShortcut> PortalShortcut::bind(GDBusConnection* bus, ShortcutOptions options,
                                                     Bound bound, std::function<void()> activated) {
  // Built with new because the constructor is private.
  std::unique_ptr<PortalShortcut> shortcut(
      new PortalShortcut(bus, std::move(options), std::move(bound), std::move(activated)));
  // Callbacks capture `this`; destroying the returned pointer cancels call_ and request_, so they
  // never fire afterwards.
  shortcut->check_portal();
  return shortcut;
}

PortalShortcut::PortalShortcut(GDBusConnection* bus, ShortcutOptions options, Bound bound,
                               std::function<void()> activated)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      options_(std::move(options)),
      bound_(std::move(bound)),
      activated_(std::move(activated)) {}

PortalShortcut::~PortalShortcut() {
  // Pending replies are cancelled first, and an open Request is closed, before the object goes
  // away.
  call_.reset();
  request_.reset();
  // The subscription carries a raw `this` with no destroy notify, so it must go before the object
  // does.
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  if (!session_.empty()) {
    // The Close is sent without waiting for a reply, since nothing is left to receive it.
    g_dbus_connection_call(bus_.get(), kPortalBusName, session_.c_str(), kSessionInterface, "Close",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
}

// The interface's version tells that the portal has it at all: the portal
// service runs on desktops that lack this one.
void PortalShortcut::check_portal() {
  // A desktop that keys shortcuts by application learns ours first; older
  // portals have no registry, and a second registration is refused: neither
  // matters.
  if (!options_.app_id.empty()) {
    g_dbus_connection_call(bus_.get(), kPortalBusName, kPortalPath,
                           "org.freedesktop.host.portal.Registry", "Register",
                           g_variant_new("(s@a{sv})", options_.app_id.c_str(),
                                         g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
  // Any failure here, including an interface the portal lacks, becomes kNoShortcutsPortal with the
  // cause appended in parentheses.
  call_ = PortalCall::start(bus_.get(), kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", kShortcutsInterface, "version"),
                            G_VARIANT_TYPE("(v)"), [this](Result<GVariantPtr> version) {
                              if (!version) {
                                report(fail(explained(kNoShortcutsPortal, version.error())));
                                return;
                              }
                              create_session();
                            });
}

void PortalShortcut::create_session() {
  // Assigning request_ here and in bind_shortcut replaces the handle; the destructor cancels only
  // the latest step.
  request_ = PortalRequest::start(
      bus_.get(), kShortcutsInterface, "CreateSession",
      [](const std::string& token) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token",
                              g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "session_handle_token",
                              g_variant_new_string(token.c_str()));
        return g_variant_new("(a{sv})", &options);
      },
      [this](Result<GVariantPtr> results) {
        if (!results) {
          report(fail("the desktop opened no shortcut session: " + results.error()));
          return;
        }
        session_ = text_of(results->get(), "session_handle");
        // The handle is later passed as an object path ("o") to BindShortcuts, so it must be a
        // valid one.
        if (session_.empty() || !g_variant_is_object_path(session_.c_str())) {
          // Cleared so the destructor sends no Close for a session that was never opened.
          session_.clear();
          report(fail("the desktop opened no shortcut session: " + std::string(kPortalFailed)));
          return;
        }
        // Subscribed before binding, so a press that arrives right after binding is still
        // delivered.
        subscription_ = g_dbus_connection_signal_subscribe(
            bus_.get(), kPortalBusName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &PortalShortcut::on_activated, this, nullptr);
        bind_shortcut();
      });
}

void PortalShortcut::bind_shortcut() {
  // This runs inside the CreateSession request's own callback, and replacing request_ destroys
  // that request. finish allows this because it moved done_ out first, and with done_ empty no
  // Close is sent.
  request_ = PortalRequest::start(
      bus_.get(), kShortcutsInterface, "BindShortcuts",
      [this](const std::string& token) {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&properties, "{sv}", "description",
                              g_variant_new_string(options_.description.c_str()));
        // Without a convertible accelerator, no trigger is suggested and the desktop chooses one.
        if (auto trigger = portal_trigger(options_.accelerator)) {
          g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                                g_variant_new_string(trigger->c_str()));
        }
        GVariantBuilder shortcuts;
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        g_variant_builder_add(&shortcuts, "(sa{sv})", options_.id.c_str(), &properties);
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token",
                              g_variant_new_string(token.c_str()));
        // The empty string is the parent window argument, so no window is named.
        return g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options);
      },
      [this](Result<GVariantPtr> results) {
        if (!results) {
          report(fail(results.error()));
          return;
        }
        GVariantPtr bound(
            g_variant_lookup_value(results->get(), "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
        // A reply with no shortcut list still counts as bound, with an empty description.
        if (!bound) {
          report(std::string());
          return;
        }
        GVariantIter iter;
        g_variant_iter_init(&iter, bound.get());
        const gchar* id = nullptr;
        GVariant* properties = nullptr;
        // "&s" borrows the id from the array, while "@a{sv}" returns a new reference that owned
        // frees on each pass.
        while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
          GVariantPtr owned(properties);
          if (options_.id == id) {
            report(text_of(properties, "trigger_description"));
            return;
          }
        }
        // The desktop answered, but our id was not among the bound shortcuts.
        report(fail(std::string(kShortcutNotBound)));
      });
}

void PortalShortcut::report(Result<std::string> trigger) {
  // Reports after the first are dropped, so bound is called at most once.
  if (!bound_) return;
  // Moved out and cleared before the call, so a nested report, or a callback that destroys this
  // object, finds nothing left to call.
  Bound bound = std::move(bound_);
  bound_ = nullptr;
  bound(std::move(trigger));
}

void PortalShortcut::on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar*, GVariant* parameters, gpointer self) {
  auto* shortcut = static_cast<PortalShortcut*>(self);
  // Signals with another signature are ignored rather than unpacked.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  const gchar* session = nullptr;
  const gchar* id = nullptr;
  // The nullptrs skip the timestamp and the options.
  g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, nullptr);
  // The subscription matches every session on the portal path, so only this session's own id
  // triggers activated_.
  if (shortcut->session_ == session && shortcut->options_.id == id) shortcut->activated_();
}

}  // namespace quenvar::platform::portal
