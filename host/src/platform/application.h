// The webview application layer as the rest of the host sees it.
//
// A backend (GTK + WebKitGTK on Linux; a fake one for tests) implements
// Application and Window. Nothing outside host/src/platform includes a
// toolkit header.
//
// Thread-safety: every method may be called from any thread. A backend carries
// window operations out on its UI thread and waits for them, except
// Window::close, which only posts the close request.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/geometry.h"
#include "platform/screen_image.h"
#include "platform/window_options.h"

namespace quenvar::platform {

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window() = default;

  virtual std::string label() const = 0;
  virtual Result<std::string> title() = 0;
  // Frame included.
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<double> scale_factor() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_focused() = 0;

  // Also resets size limits of a window the user cannot resize, so it can
  // shrink again.
  virtual Result<> set_inner_size(LogicalSize size) = 0;
  // Moves the outer top-left corner.
  virtual Result<> set_outer_position(PhysicalPosition position) = 0;
  virtual Result<> center() = 0;
  virtual Result<> show() = 0;
  virtual Result<> hide() = 0;
  virtual Result<> set_focus() = 0;
  // Posts a close request to the UI thread and returns without waiting. The
  // application's close handler may cancel it.
  virtual Result<> close() = 0;
};

using WindowPtr = std::shared_ptr<Window>;

// The answer of a close handler.
enum class CloseDecision { kAllow, kCancel };

class Application {
 public:
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application() = default;

  // The window with this label, or null.
  virtual WindowPtr window(std::string_view label) = 0;
  // Every open window, in creation order.
  virtual std::vector<WindowPtr> windows() = 0;
  // Fails when the label is taken or the toolkit refuses.
  virtual Result<WindowPtr> create_window(const WindowOptions& options) = 0;
  // No value when the system reports no primary monitor.
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<std::vector<Monitor>> monitors() = 0;

  // Runs `work` on a worker thread, then `done` on the UI thread.
  virtual void run_task(std::function<void()> work, std::function<void()> done) = 0;

  // Delivers an app-wide event to one window's page.
  virtual void deliver_event(std::string_view label, std::string_view event,
                             const Json& payload) = 0;
  // Opens an address in the system's default handler.
  virtual Result<> open_in_default_handler(const std::string& address) = 0;
  // Asks a yes/no question in a modal warning dialog over the window
  // `parent_label` (none when it is not open): true when the user confirms.
  // Waits for the answer, so it must not be called on the UI thread.
  virtual Result<bool> confirm(const std::string& parent_label, const std::string& title,
                               const std::string& message) = 0;
  // Captures the monitor the window `hidden_label` is on (the primary one when
  // that window is not open), in physical pixels, with that window hidden for
  // the capture and shown again as it was. Waits for the window system, so it
  // must not be called on the UI thread. A backend without a readable screen
  // keeps this answer.
  virtual Result<ScreenImage> capture_screen(const std::string& hidden_label) {
    (void)hidden_label;
    return fail(std::string(kScreenCaptureUnavailable));
  }
  // Name and version of the toolkit under the windows, e.g. "WebKitGTK 2.50.6".
  virtual std::string framework_version() const = 0;
};

}  // namespace quenvar::platform
