/*
 * Implements the platform Window for one GTK toplevel. Each query or change goes through on_ui,
 * which runs it on the UI thread and fails with kClosed once on_destroy has cleared alive_. Sizes
 * and positions are converted between GTK's logical pixels and the interface's physical ones using
 * the widget's integer scale factor. hide records the position so that show can move the window
 * back before it is mapped again. close only posts its work, which lets the close-requested hook
 * decide without blocking the caller.
 */
#include "platform/gtk/gtk_window.h"

#include <algorithm>
#include <cmath>

#include "platform/gtk/ui_thread.h"

namespace quenvar::platform::gtk {

namespace {

constexpr const char* kClosed = "window is closed";

// Converts logical to physical pixels: at scale 2, a width of 640 becomes 1280.
std::int32_t scaled(int logical, int scale) { return static_cast<std::int32_t>(logical * scale); }

// Converts physical to logical pixels, rounding down. At scale 2, x = -3 gives floor(-1.5) = -2,
// where plain integer division would give -1.
int to_logical(std::int32_t physical, int scale) {
  return static_cast<int>(std::floor(static_cast<double>(physical) / scale));
}

}  // namespace

GtkDesktopWindow::GtkDesktopWindow(GtkWindow* window, WebKitWebView* view, WindowOptions options)
    : window_(window), view_(view), options_(std::move(options)) {}

GtkDesktopWindow::~GtkDesktopWindow() = default;

// Runs work on the UI thread and returns its result. alive_ is checked there, after the hop, so a
// window destroyed while the call was queued also fails with kClosed.
template <typename F>
auto GtkDesktopWindow::on_ui(F&& work) -> Result<typename std::invoke_result_t<F>::value_type> {
  return run_on_ui_thread([&]() -> std::invoke_result_t<F> {
    if (!alive_) return fail(kClosed);
    return work();
  });
}

// Equal minimum and maximum hints keep both the user and the window manager from changing the
// size.
void GtkDesktopWindow::pin_size(int width, int height) {
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

Result<std::string> GtkDesktopWindow::title() {
  return on_ui([&]() -> Result<std::string> {
    const char* title = gtk_window_get_title(window_);
    return std::string(title != nullptr ? title : "");
  });
}

Result<PhysicalSize> GtkDesktopWindow::inner_size() {
  return on_ui([&]() -> Result<PhysicalSize> {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    return PhysicalSize{scaled(width, scale), scaled(height, scale)};
  });
}

// Without decorations, or before the window is realized, this returns the same value as
// inner_size.
Result<PhysicalSize> GtkDesktopWindow::outer_size() {
  return on_ui([&]() -> Result<PhysicalSize> {
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    if (gdk_window != nullptr && options_.decorations) {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(gdk_window, &frame);
      // The frame adds the decorations around the content.
      width = std::max(width, frame.width);
      height = std::max(height, frame.height);
    }
    return PhysicalSize{scaled(width, scale), scaled(height, scale)};
  });
}

Result<PhysicalPosition> GtkDesktopWindow::outer_position() {
  return on_ui([&]() -> Result<PhysicalPosition> {
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (gdk_window == nullptr) return fail("window is not realized");
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    // The frame extents include the decorations, so this is the outer corner, scaled to physical
    // pixels.
    return PhysicalPosition{scaled(frame.x, scale), scaled(frame.y, scale)};
  });
}

Result<double> GtkDesktopWindow::scale_factor() {
  return on_ui([&]() -> Result<double> {
    return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(window_)));
  });
}

Result<bool> GtkDesktopWindow::is_visible() {
  return on_ui([&]() -> Result<bool> { return gtk_widget_get_visible(GTK_WIDGET(window_)) != 0; });
}

Result<bool> GtkDesktopWindow::is_focused() {
  return on_ui([&]() -> Result<bool> {
    if (gtk_window_is_active(window_) != 0) return true;
    // While a key grab is active (the global shortcut's, for one) the toolkit
    // counts the window as unfocused; the window manager still names it the
    // active window.
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window_));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GdkWindow* active = gdk_screen_get_active_window(gtk_window_get_screen(window_));
    G_GNUC_END_IGNORE_DEPRECATIONS
    const bool is_ours = active != nullptr && active == own;
    if (active != nullptr) g_object_unref(active);
    return is_ours;
  });
}

Result<> GtkDesktopWindow::set_inner_size(LogicalSize size) {
  return on_ui([&]() -> Result<> {
    // GTK refuses a zero size; the smallest window it makes is one pixel.
    int width = std::max(1, static_cast<int>(std::lround(size.width)));
    // For example, a requested 0.4 × 799.5 rounds to 0 × 800 and is raised to 1 × 800.
    int height = std::max(1, static_cast<int>(std::lround(size.height)));
    // The hints are pinned to the new size first. Otherwise the old min = max hints would hold a
    // non-resizable window at its previous size.
    if (!options_.resizable) pin_size(width, height);
    gtk_window_resize(window_, width, height);
    return {};
  });
}

Result<> GtkDesktopWindow::set_outer_position(PhysicalPosition position) {
  return on_ui([&]() -> Result<> {
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    // gtk_window_move takes logical pixels, so the physical position is divided by the scale.
    gtk_window_move(window_, to_logical(position.x, scale), to_logical(position.y, scale));
    return {};
  });
}

Result<> GtkDesktopWindow::center() {
  return on_ui([&]() -> Result<> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return fail("no monitor to center on");
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    // Centers the window in the monitor's work area, in logical pixels. An 800-wide window in a
    // 1920-wide area starting at x 0 lands at x 560.
    gtk_window_move(window_, area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
    return {};
  });
}

// The window manager places a window anew each time it is mapped (openbox
// centres it): a hidden window is moved back to where it was before it is
// mapped again, which also tells the manager the position is the program's.
Result<> GtkDesktopWindow::show() {
  return on_ui([&]() -> Result<> {
    // The saved position is reused only when the window is really hidden; showing a visible window
    // leaves it where it is.
    if (hidden_at_ && !gtk_widget_get_visible(GTK_WIDGET(window_))) {
      gtk_window_move(window_, hidden_at_->x, hidden_at_->y);
    }
    gtk_widget_show(GTK_WIDGET(window_));
    return {};
  });
}

Result<> GtkDesktopWindow::hide() {
  return on_ui([&]() -> Result<> {
    // Only a visible window's position is recorded, so hiding a window twice keeps the first
    // position.
    if (gtk_widget_get_visible(GTK_WIDGET(window_))) {
      GdkPoint at{};
      gtk_window_get_position(window_, &at.x, &at.y);
      hidden_at_ = at;
    }
    gtk_widget_hide(GTK_WIDGET(window_));
    return {};
  });
}

Result<> GtkDesktopWindow::set_focus() {
  return on_ui([&]() -> Result<> {
    gtk_window_present(window_);
    return {};
  });
}

Result<> GtkDesktopWindow::close() {
  // This early check makes a stale window fail at once. The posted task checks again because the
  // window may be destroyed before the task runs. shared_from_this keeps the object alive until
  // then, so the window must be owned by a shared_ptr.
  if (!alive_) return fail(kClosed);
  // Posted, not awaited: the close handler decides, and the caller goes on.
  post_to_ui_thread([self = shared_from_this()] {
    if (self->alive_) gtk_window_close(self->window_);
  });
  return {};
}

}  // namespace quenvar::platform::gtk
