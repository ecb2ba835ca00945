// Sizes and positions. Physical pixels are device pixels of a monitor;
// logical pixels are physical pixels divided by the monitor's scale factor.
#pragma once

#include <cstdint>

namespace quenvar::platform {

struct PhysicalSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct Monitor {
  PhysicalPosition position;  // top-left corner in the global screen space
  PhysicalSize size;
  double scale_factor = 1.0;
};

}  // namespace quenvar::platform
