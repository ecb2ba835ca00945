// The Content-Security-Policy the app's pages are served with: scripts and
// styles from the app itself, connections only to the sidecar and the
// addresses the pages are configured to reach, images only from the app.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenvar::config {

// "scheme://host[:port]" of an http(s) address, lower-cased; empty for
// anything else (a policy source must not carry a path or odd characters).
std::string origin_of(std::string_view address);

// The policy for pages that may connect to `connect_origins` besides the app
// and the sidecar on `sidecar_port`, and run scripts (modules, audio
// worklets) from `script_origins` besides the app.
std::string content_security_policy(const std::vector<std::string>& connect_origins,
                                    int sidecar_port,
                                    const std::vector<std::string>& script_origins = {});

// The origins the pages reach by configuration: each provider's API base
// (QUENVAR_*_API_BASE or the published default; speech-to-text goes to the
// OpenAI one), the transcription API (QUENVAR_TRANSCRIPTION_API_BASE), the
// accounts backend (QUENVAR_ACCOUNTS_URL), and any listed in
// QUENVAR_EXTRA_CONNECT_SOURCES (space-separated, e.g. a custom provider's).
// QUENVAR_VOICE_ASSET_BASE (the voice detector's files, when not served by the
// app) is among them too: the model and the WebAssembly runtime are fetched.
std::vector<std::string> configured_connect_origins();

// The origins the pages load scripts from by configuration: the voice asset
// base, whose audio worklet and runtime module run in the page. Empty when
// the app serves them itself.
std::vector<std::string> configured_script_origins();

}  // namespace quenvar::config
