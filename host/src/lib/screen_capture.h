// The overlay's screen capture: the screen under it, scaled down to a size a
// model takes and encoded as PNG for the page to attach.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "platform/screen_image.h"
#include "registry/registry.h"

namespace quenvar {

// The longest side a capture is sent with; providers scale larger images
// down themselves and charge for the bytes on the way.
inline constexpr std::int32_t kMaxCaptureSide = 2048;

// `size` scaled, aspect kept, so that neither side exceeds `max_side`; a size
// that fits is kept as it is. No side becomes smaller than one pixel.
platform::PhysicalSize fit_within(platform::PhysicalSize size, std::int32_t max_side);

// The image scaled to `target` (when it differs) and encoded as PNG.
Result<std::vector<std::uint8_t>> encode_png(const platform::ScreenImage& image,
                                             platform::PhysicalSize target);

// capture_screen: answers {type, base64, width, height} of the PNG. Granted
// to the overlay only: it shows whatever else is on the screen.
std::vector<Command> screen_capture_commands();

}  // namespace quenvar
