/*
 * Converts GTK accelerator text to XDG trigger text. Leading <…> tokens are stripped one by one
 * and mapped through kModifiers, case-insensitively, to an XDG name that sets a flag. The
 * remaining key must be non-empty and hold only letters, digits or underscores. Held modifiers are
 * then written in kOrder, each followed by "+", and the key comes last.
 */
#include "platform/portal/shortcut_trigger.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quenvar::platform::portal {

namespace {

// GTK's modifier names (any letter case) and the XDG ones, in the order the
// XDG notation lists them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kModifiers = {{
    {"ctrl", "CTRL"},
    {"control", "CTRL"},
    {"primary", "CTRL"},
    {"alt", "ALT"},
    {"mod1", "ALT"},
    {"shift", "SHIFT"},
    {"super", "LOGO"},
    {"meta", "LOGO"},
    {"mod4", "LOGO"},
}};
// The flags are indexed by this order; repeated or synonymous modifiers, such as <Ctrl><Primary>,
// collapse into one flag.
constexpr std::array<std::string_view, 4> kOrder = {"CTRL", "ALT", "SHIFT", "LOGO"};

std::string lowered(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

}  // namespace

std::optional<std::string> portal_trigger(std::string_view accelerator) {
  std::array<bool, kOrder.size()> held{};
  // For example, "<Alt><Control>space" sets ALT and then CTRL, leaves "space", and gives
  // "CTRL+ALT+space"; "<Ctrl" has no '>' and gives nothing.
  while (accelerator.starts_with('<')) {
    const auto end = accelerator.find('>');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string name = lowered(accelerator.substr(1, end - 1));
    const auto* modifier = std::ranges::find(kModifiers, std::string_view(name),
                                             &std::pair<std::string_view, std::string_view>::first);
    if (modifier == kModifiers.end()) return std::nullopt;
    held[static_cast<std::size_t>(std::ranges::find(kOrder, modifier->second) - kOrder.begin())] =
        true;
    accelerator.remove_prefix(end + 1);
  }
  if (accelerator.empty() || !std::ranges::all_of(accelerator, [](unsigned char c) {
        return std::isalnum(c) || c == '_';
      })) {
    return std::nullopt;
  }
  std::string trigger;
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    if (held[i]) trigger.append(kOrder[i]).append("+");
  }
  return trigger.append(accelerator);
}

}  // namespace quenvar::platform::portal
