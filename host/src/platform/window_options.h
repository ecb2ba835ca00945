// What a window is made with. Filled with designated initialisers from the
// application configuration or by the commands that open windows on demand.
#pragma once

#include <optional>
#include <string>

#include "platform/geometry.h"

namespace quenvar::platform {

struct WindowOptions {
  std::string label;
  std::string title;
  std::string page = "/";  // path of the UI bundle's page, e.g. "/settings"
  LogicalSize size{800, 600};
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  bool resizable = true;
  bool decorations = true;
  bool always_on_top = false;
  bool transparent = false;
  bool visible_on_all_workspaces = false;
  bool focus_on_create = true;
  bool visible = true;
  bool center = false;
  bool shadow = true;
  bool skip_taskbar = false;
};

}  // namespace quenvar::platform
