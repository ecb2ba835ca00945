// The desktop backend: real windows with webviews, the event loop, the
// embedded UI bundle and the page bridge. Created once by the start-up code;
// toolkit types stay behind this interface.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/app_config.h"
#include "platform/application.h"
#include "platform/dispatcher.h"
#include "platform/event_hub.h"

namespace quenvar::platform {

struct DesktopOptions {
  const AppConfig& config;
  // Where the webviews keep local storage and caches.
  std::filesystem::path data_dir;
  // Pages come from this address instead of the embedded bundle (development).
  std::string dev_server;
  // Launched by a WebDriver: let it control the webviews.
  bool automation = false;
  // Sent as the Content-Security-Policy of every file of the embedded bundle;
  // empty sends none.
  std::string content_security_policy;
};

struct DesktopHooks {
  // Runs once on the UI thread after the configured windows exist. An error
  // stops the application.
  std::function<Result<>()> setup;
  // A window was asked to close (close button, window manager, page script).
  std::function<CloseDecision(std::string_view label)> close_requested;
  // SIGTERM, SIGINT or SIGHUP arrived; runs on the UI thread. Without it the
  // event loop ends.
  std::function<void(int signal)> end_requested;
};

class DesktopApp : public Application {
 public:
  // Initialises the toolkit; fails when no display can be opened. Under a
  // Wayland session it selects the X11 backend (XWayland): placing the
  // overlay needs it.
  static Result<std::unique_ptr<DesktopApp>> create(int& argc, char**& argv,
                                                    DesktopOptions options);

  // Calls from pages go here; set before run().
  virtual void set_dispatcher(const Dispatcher* dispatcher) = 0;
  virtual EventHub& events() = 0;
  // Calls `pressed` on the UI thread whenever the key combination (GTK's
  // accelerator syntax, e.g. "<Ctrl><Alt>space") is pressed anywhere on the
  // desktop, for as long as the application lives. Fails when it is not a
  // valid combination or another program holds it. In a Wayland session the
  // desktop's GlobalShortcuts portal binds it (its answer comes later and is
  // logged); without one, it is heard only while an app window has the focus.
  virtual Result<> bind_global_shortcut(const std::string& accelerator,
                                        std::function<void()> pressed) = 0;
  // Creates the configured windows, runs `setup`, then the event loop. Returns
  // when the loop ends, or the setup error.
  virtual Result<> run(DesktopHooks hooks) = 0;
};

}  // namespace quenvar::platform
