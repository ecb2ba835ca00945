// Errors as values for the whole host.
//
// A fallible function returns Result<T>: the value, or the error text that a
// command hands back to the page (a fixed prefix naming what failed, followed
// by the underlying error's own text). No exception crosses a GLib callback or
// the IPC boundary.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace quenvar {

template <typename T = void>
using Result = std::expected<T, std::string>;

// Builds the error side: `return fail("Failed to resize window: " + why);`
inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace quenvar
