// The connect flow: an OAuth 2.0 authorization-code grant with PKCE through
// the user's browser and a listener on 127.0.0.1 that waits for the request
// carrying this flow's state, ending with the tokens in the secret store and
// the sidecar's credential files written.
//
// Blocks the calling thread until the browser's redirect arrives (or the
// deadline passes) and the token exchange ends: run it off the UI thread.
// Reads ".env" files for the client's settings; changes no environment.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"
#include "secrets/secret_store.h"

namespace quenvar::google_oauth {

// Milliseconds since the Unix epoch.
using MillisClock = std::function<Result<std::uint64_t>()>;
Result<std::uint64_t> system_clock_ms();

struct ConnectOptions {
  // Folder whose ".env" (and its parent's) is loaded.
  std::filesystem::path host_source_dir;
  // How long to wait for the browser to come back from the consent page.
  std::chrono::seconds redirect_deadline{300};
  // How long any one connection to the listener may take to send its
  // request line before it is closed (the wait goes on).
  std::chrono::milliseconds read_timeout{std::chrono::seconds(10)};
  MillisClock clock = system_clock_ms;
};

// The options the command uses: the build's host source folder and the
// deadline from GOOGLE_OAUTH_REDIRECT_TIMEOUT_SECS.
ConnectOptions default_connect_options();

// "Google Suite connected successfully", or the first failure's text. The
// tokens go into `store` (token_store.h).
Result<std::string> connect_google(secrets::SecretStore& store, const ConnectOptions& options);

}  // namespace quenvar::google_oauth
