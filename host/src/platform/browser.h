// Opening an address in the user's browser: the sign-in page of the Google
// flow and the addresses the pages' opener is allowed to open.
//
// Thread-safety: safe from any thread; reads the process environment.
#pragma once

#include <string>

#include "base/result.h"

namespace quenvar::platform {

// When BROWSER is set (the xdg-utils convention: a ":"-separated list of
// commands, "%s" standing for the address, else the address appended), the
// first command that starts is run with the address, without a shell;
// otherwise the desktop's default handler for the address opens it. Does not
// wait for the browser. The error is the underlying failure's text.
Result<> open_in_browser(const std::string& url);

}  // namespace quenvar::platform
