/*
 * Captures the whole screen through the Screenshot portal. take_portal_screenshot pushes a private
 * main context, starts a PortalRequest with non-interactive, modal options, and iterates that
 * context until either the answer or a timer arrives. It then closes the request, drains the
 * context, maps D-Bus errors that mean no portal to kNoScreenshotPortal, and takes the "uri"
 * result. read_screenshot turns that URI into a path, loads it with gdk-pixbuf and deletes the
 * file; image_from_pixbuf then repacks it into tightly packed RGB.
 */
#include "platform/portal/screenshot.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "base/error_text.h"
#include "base/glib_ptr.h"
#include "platform/portal/portal_request.h"

namespace quenvar::platform::portal {

namespace {

constexpr const char* kScreenshotInterface = "org.freedesktop.portal.Screenshot";

std::string capture_failed(std::string_view reason) {
  return std::string("Failed to capture the screen: ").append(reason);
}

// A thread-default main context of its own for the time of one capture, so
// the portal's answer arrives on this worker and not on the UI thread.
class OwnContext {
 public:
  // While pushed, GDBus callbacks begun on this thread dispatch on context_; the destructor must
  // run on the same thread and pops the context before unreffing it. Copying is deleted so that
  // the pop and unref happen once.
  OwnContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  OwnContext(const OwnContext&) = delete;
  OwnContext& operator=(const OwnContext&) = delete;
  ~OwnContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

// Only 8-bit RGB is accepted. The first three channels of each pixel are copied, dropping alpha
// when there are 4, and row padding is skipped by stepping `stride` per row; for example, a 4×3
// RGBA image gives 36 bytes.
Result<ScreenImage> image_from_pixbuf(GdkPixbuf* pixbuf) {
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    return fail(capture_failed("unexpected pixel format"));
  }
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  ScreenImage image{{width, height}, {}};
  image.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::uint8_t* out = image.rgb.data();
  for (int y = 0; y < height; ++y) {
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, row += channels) {
      *out++ = row[0];
      *out++ = row[1];
      *out++ = row[2];
    }
  }
  return image;
}

// Reads the portal's image and removes the file it made for us.
Result<ScreenImage> read_screenshot(const std::string& uri) {
  GError* error = nullptr;
  GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, &error));
  if (!path) {
    return fail(
        capture_failed(explained("the portal's image is not a local file", error_text(error))));
  }
  // The unlink runs whether or not loading succeeded, so a file that fails to load is removed too.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(path.get(), &error));
  (void)::unlink(path.get());
  if (!pixbuf) return fail(capture_failed(error_text(error)));
  return image_from_pixbuf(pixbuf.get());
}

}  // namespace

Result<ScreenImage> take_portal_screenshot(const std::string& parent_window,
                                           std::chrono::milliseconds timeout) {
  OwnContext context;
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) return fail(explained(kNoScreenshotPortal, error_text(error)));

  std::optional<Result<GVariantPtr>> answer;
  // The request builder and callback capture locals by reference; this holds because the request
  // is reset before the function returns.
  auto request = PortalRequest::start(
      bus.get(), kScreenshotInterface, "Screenshot",
      [&parent_window](const std::string& token) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token",
                              g_variant_new_string(token.c_str()));
        // The whole screen at once, as the capture button promises; no dialog
        // to choose an area.
        g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
        g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
        return g_variant_new("(sa{sv})", parent_window.c_str(), &options);
      },
      [&answer](Result<GVariantPtr> results) { answer = std::move(results); });

  bool timed_out = false;
  // The timer fires once on the private context and sets timed_out; the timeout's milliseconds are
  // passed as guint.
  GSource* timer = g_timeout_source_new(static_cast<guint>(timeout.count()));
  g_source_set_callback(
      timer,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out, nullptr);
  g_source_attach(timer, context.get());
  while (!answer && !timed_out) g_main_context_iteration(context.get(), TRUE);
  // Destroying the source before unreffing it means a timer that has not fired cannot write to
  // timed_out after this frame is gone.
  g_source_destroy(timer);
  g_source_unref(timer);
  request.reset();  // closes a request still open
  // Let the Close call leave before the context goes.
  while (g_main_context_iteration(context.get(), FALSE)) {
  }

  // With no answer, only the timer ended the loop.
  if (!answer) return fail(capture_failed("the desktop did not answer in time"));
  if (!*answer) {
    const std::string& reason = answer->error();
    // These D-Bus error names mean that the service, method or interface is missing, so the plain
    // kNoScreenshotPortal text is returned; any other error, such as a cancel, keeps its own text
    // under the capture prefix.
    if (reason.find("org.freedesktop.DBus.Error.ServiceUnknown") != std::string::npos ||
        reason.find("org.freedesktop.DBus.Error.UnknownMethod") != std::string::npos ||
        reason.find("org.freedesktop.DBus.Error.UnknownInterface") != std::string::npos) {
      return fail(std::string(kNoScreenshotPortal));
    }
    return fail(capture_failed(reason));
  }
  // A results dictionary with no string "uri" means the portal gave no image.
  GVariantPtr uri(g_variant_lookup_value(answer->value().get(), "uri", G_VARIANT_TYPE_STRING));
  if (!uri) return fail(capture_failed("the portal gave no image"));
  return read_screenshot(g_variant_get_string(uri.get(), nullptr));
}

}  // namespace quenvar::platform::portal
