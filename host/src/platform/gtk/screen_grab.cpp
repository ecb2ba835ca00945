#include "platform/gtk/screen_grab.h"

#include <gdk/gdkx.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "base/glib_ptr.h"
#include "base/log.h"
#include "platform/gtk/ui_thread.h"
#include "platform/portal/screenshot.h"
#include "platform/portal/session.h"

namespace quenvar::platform::gtk {

namespace {

using namespace std::chrono_literals;

// How long the X server may take to confirm the unmap before the capture goes
// on regardless (a window manager can sit on it).
constexpr auto kUnmapLimit = 1s;
// A compositor repaints what the hidden window uncovered on its own schedule,
// and no event tells a client that it has: wait a few frames after the unmap.
constexpr int kSettleFrames = 6;
constexpr int kFallbackRefreshMilliHz = 60'000;

// The window's state before the capture, to put it back afterwards.
struct Hidden {
  GdkRectangle area{};  // the monitor to capture, logical pixels
  int refresh_millihz = kFallbackRefreshMilliHz;
  bool was_mapped = false;
  bool was_active = false;
  int x = 0;
  int y = 0;
};

// Set once by the first unmap-event; the handler is disconnected by id.
struct UnmapWait {
  std::promise<void> done;
  bool signalled = false;
};

gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer data) {
  auto* wait = static_cast<UnmapWait*>(data);
  if (!wait->signalled) {
    wait->signalled = true;
    wait->done.set_value();
  }
  return FALSE;
}

GdkMonitor* monitor_for(GdkDisplay* display, GdkWindow* window) {
  GdkMonitor* monitor =
      window != nullptr ? gdk_display_get_monitor_at_window(display, window) : nullptr;
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

// UI thread: notes the window's state and hides it.
Result<Hidden> hide_for_capture(const std::shared_ptr<GtkDesktopWindow>& window, UnmapWait& wait,
                                gulong& handler) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    return fail(std::string(kScreenCaptureUnavailable));
  }
  bool usable = window && window->alive();
  GtkWidget* widget = usable ? GTK_WIDGET(window->gtk_window()) : nullptr;
  GdkMonitor* monitor = monitor_for(display, widget ? gtk_widget_get_window(widget) : nullptr);
  if (monitor == nullptr) return fail("Failed to capture the screen: no monitor");
  Hidden hidden;
  gdk_monitor_get_geometry(monitor, &hidden.area);
  if (int rate = gdk_monitor_get_refresh_rate(monitor); rate > 0) hidden.refresh_millihz = rate;
  if (widget == nullptr || gtk_widget_get_mapped(widget) == 0) {
    wait.signalled = true;
    wait.done.set_value();
    return hidden;
  }
  hidden.was_mapped = true;
  hidden.was_active = gtk_window_is_active(window->gtk_window()) != 0;
  gtk_window_get_position(window->gtk_window(), &hidden.x, &hidden.y);
  handler = g_signal_connect(widget, "unmap-event", G_CALLBACK(on_unmap), &wait);
  gtk_widget_hide(widget);
  return hidden;
}

// UI thread: shows the window again where it was.
void restore(const std::shared_ptr<GtkDesktopWindow>& window, const Hidden& hidden,
             gulong handler) {
  if (!window || !window->alive()) return;
  GtkWindow* gtk_window = window->gtk_window();
  if (handler != 0) g_signal_handler_disconnect(gtk_window, handler);
  if (!hidden.was_mapped) return;
  gtk_window_move(gtk_window, hidden.x, hidden.y);
  gtk_widget_show(GTK_WIDGET(gtk_window));
  // The overlay does not take the focus when mapped; give it back if it had it.
  if (hidden.was_active) gtk_window_present(gtk_window);
}

// UI thread: the root window's pixels over the monitor, physical pixels.
Result<ScreenImage> read_root(const GdkRectangle& area) {
  GdkWindow* root = gdk_get_default_root_window();
  GObjectPtr<GdkPixbuf> shot(
      gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height));
  if (!shot) return fail("Failed to capture the screen: the X server gave no image");
  if (gdk_pixbuf_get_colorspace(shot.get()) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(shot.get()) != 8) {
    return fail("Failed to capture the screen: unexpected pixel format");
  }
  int width = gdk_pixbuf_get_width(shot.get());
  int height = gdk_pixbuf_get_height(shot.get());
  int channels = gdk_pixbuf_get_n_channels(shot.get());
  int stride = gdk_pixbuf_get_rowstride(shot.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(shot.get());
  ScreenImage image{{width, height}, {}};
  image.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::uint8_t* out = image.rgb.data();
  for (int y = 0; y < height; ++y) {
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    if (channels == 3) {
      std::memcpy(out, row, static_cast<std::size_t>(width) * 3);
      out += static_cast<std::ptrdiff_t>(width) * 3;
      continue;
    }
    for (int x = 0; x < width; ++x, row += channels) {
      *out++ = row[0];
      *out++ = row[1];
      *out++ = row[2];
    }
  }
  return image;
}

// A Wayland session's picture comes from its compositor through the portal:
// there the X11 root of a rootless XWayland reads black. The first capture
// may wait for the user to allow it.
constexpr auto kPortalLimit = std::chrono::seconds(60);

}  // namespace

Result<ScreenImage> grab_screen(const std::shared_ptr<GtkDesktopWindow>& window) {
  if (on_ui_thread()) return fail("a screen capture cannot wait on the UI thread");
  UnmapWait wait;
  std::future<void> unmapped = wait.done.get_future();
  gulong handler = 0;
  Result<Hidden> hidden = run_on_ui_thread([&] { return hide_for_capture(window, wait, handler); });
  if (!hidden) return fail(hidden.error());

  if (unmapped.wait_for(kUnmapLimit) == std::future_status::timeout) {
    log_info("[capture] The overlay's unmap was not confirmed; capturing anyway");
  }
  // The X server has removed the window once it reports the unmap; the
  // compositor then needs its frames to repaint the area.
  run_on_ui_thread([] { gdk_display_sync(gdk_display_get_default()); });
  std::this_thread::sleep_for(
      std::chrono::milliseconds(kSettleFrames * 1'000'000 / hidden->refresh_millihz));

  if (portal::wayland_session()) {
    Result<ScreenImage> image = portal::take_portal_screenshot("", kPortalLimit);
    run_on_ui_thread([&] { restore(window, *hidden, handler); });
    return image;
  }
  return run_on_ui_thread([&] {
    Result<ScreenImage> image = read_root(hidden->area);
    restore(window, *hidden, handler);
    return image;
  });
}

}  // namespace quenvar::platform::gtk
