// Ports for tests that start servers of their own.
#pragma once

namespace quenvar::test_support {

// A port on 127.0.0.1 that was free a moment ago (the system picked it and
// it was let go again).
unsigned short free_loopback_port();

}  // namespace quenvar::test_support
