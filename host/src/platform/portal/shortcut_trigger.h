// The key combination as the GlobalShortcuts portal wants it suggested: the
// XDG shortcuts notation ("CTRL+ALT+space") from GTK's accelerator notation
// ("<Ctrl><Alt>space"), which the configuration uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvar::platform::portal {

// Nothing when the text is no combination: no key, or a modifier the
// notation lacks.
std::optional<std::string> portal_trigger(std::string_view accelerator);

}  // namespace quenvar::platform::portal
