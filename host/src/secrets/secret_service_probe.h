// Whether a Secret Service (GNOME Keyring, KWallet) answers on the session
// bus. libsecret's own calls wait the bus's full 25 seconds for a service
// that was started on demand but hangs; asking once, with a short timeout,
// first keeps that wait away from every later call.
//
// Thread-safety: safe from any thread; blocks for up to `timeout`.
#pragma once

#include <chrono>

#include "base/result.h"

namespace quenvar::secrets {

// Fails with why no Secret Service can be used, e.g. "no D-Bus session bus
// (Could not connect: No such file or directory)".
Result<> probe_secret_service(std::chrono::milliseconds timeout);

}  // namespace quenvar::secrets
