// A toplevel GtkWindow holding one WebKitWebView.
//
// Methods may be called from any thread; they run on the UI thread. Once the
// toolkit destroys the window every operation fails with "window is closed",
// which is how callers recognise a stale reference.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>

#include "platform/application.h"

namespace quenvar::platform::gtk {

class GtkDesktopWindow final : public Window,
                               public std::enable_shared_from_this<GtkDesktopWindow> {
 public:
  GtkDesktopWindow(GtkWindow* window, WebKitWebView* view, WindowOptions options);
  ~GtkDesktopWindow() override;

  std::string label() const override { return options_.label; }
  Result<std::string> title() override;
  Result<PhysicalSize> outer_size() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalPosition> outer_position() override;
  Result<double> scale_factor() override;
  Result<bool> is_visible() override;
  Result<bool> is_focused() override;
  Result<> set_inner_size(LogicalSize size) override;
  Result<> set_outer_position(PhysicalPosition position) override;
  Result<> center() override;
  Result<> show() override;
  Result<> hide() override;
  Result<> set_focus() override;
  Result<> close() override;

  // UI thread only.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  void mark_destroyed() { alive_ = false; }
  bool alive() const { return alive_; }
  // Pins the size of a window the user may not resize (min = max).
  void pin_size(int width, int height);

 private:
  template <typename F>
  auto on_ui(F&& work) -> Result<typename std::invoke_result_t<F>::value_type>;

  GtkWindow* window_;
  WebKitWebView* view_;
  WindowOptions options_;
  std::atomic<bool> alive_{true};
  // Where the window was when it was last hidden (UI thread only).
  std::optional<GdkPoint> hidden_at_;
};

}  // namespace quenvar::platform::gtk
