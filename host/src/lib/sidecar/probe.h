// Whether our sidecar answers: a request to its health route, carrying the
// launch's token. A listener that accepts connections but never answers (a
// sidecar whose event loop is stuck) and one that refuses the token (another
// program, or a sidecar started for another launch) both fail it.
#pragma once

#include <chrono>
#include <string>

namespace quenvar {

enum class SidecarAnswer {
  kOurs,      // answered the ping with our token
  kRefused,   // answered, but not as our sidecar (any other status or body)
  kNoAnswer,  // nothing listens, or no answer within the timeout
};

SidecarAnswer probe_sidecar(int port, const std::string& token,
                            std::chrono::seconds timeout = std::chrono::seconds(2));

}  // namespace quenvar
