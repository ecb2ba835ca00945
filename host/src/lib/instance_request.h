// What a later start of Quenvar asks of the running instance: come forward
// (a plain second start), toggle the overlay (`quenvar toggle`), or open it
// with a question typed in (`quenvar ask TEXT`). Each travels as one line on
// the instance socket.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

struct InstanceRequest {
  enum class Kind { kActivate, kToggle, kAsk };
  Kind kind = Kind::kActivate;
  // The question of kAsk; empty otherwise.
  std::string text;

  bool operator==(const InstanceRequest&) const = default;
};

// The longest question `quenvar ask` hands over, in bytes. Far more than a
// question box holds comfortably, and small enough to read in one go.
inline constexpr std::size_t kMaxAskedTextBytes = std::size_t{64} * 1024;
// The longest request line a listener reads: an asked text at its longest,
// escaped.
inline constexpr std::size_t kMaxRequestLineBytes = 8 * kMaxAskedTextBytes;

// The request's line, ending in "\n". Text that is not UTF-8 is sent with
// replacement characters.
std::string encode_request(const InstanceRequest& request);

// The request of one line (without its "\n"); nothing for a line that no
// Quenvar sends.
std::optional<InstanceRequest> decode_request(std::string_view line);

}  // namespace quenvar
