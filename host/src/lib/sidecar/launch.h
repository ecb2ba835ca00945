// Installing, building and spawning the agent sidecar: "npm" and "node" as
// child processes, the sidecar's output relayed to ours. Whether and when to
// start it is the supervisor's concern (supervisor.h).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/sidecar/output_relay.h"

namespace quenvar {

inline constexpr int kSidecarPort = 8765;

// Told each step of the preparation as it begins, for the overlay to show.
using StepReporter = std::function<void(std::string_view step)>;

// True when something accepts connections on 127.0.0.1:port.
bool sidecar_port_in_use(int port);

// Installs and builds the sidecar ("npm ci", falling back to "npm install",
// then "npm run build") and stamps the build.
Result<> build_sidecar(const std::filesystem::path& sidecar_dir, const StepReporter& on_step = {});

// The sidecar folder: the host source folder joined with "../sidecar".
std::filesystem::path sidecar_dir(const std::filesystem::path& host_source_dir);

// Where the sidecar is. An installed copy is prebuilt (its dist/ and
// production node_modules were installed with it): it is started as it is and
// npm never runs.
struct SidecarLocation {
  std::filesystem::path dir;
  bool prebuilt = false;
};

// Skips the install and the build when the build stamp matches; otherwise
// runs build_sidecar.
Result<> ensure_sidecar_built(const std::filesystem::path& sidecar_dir,
                              const StepReporter& on_step = {});

struct LaunchOptions {
  // The Node.js program (node_program() in node_check.h).
  std::string node = "node";
  int port = kSidecarPort;
  // Non-empty: goes to the child as QUENVAR_SIDECAR_TOKEN, and the sidecar
  // then answers only requests that carry it (the app's own pages).
  std::string token;
  // Non-empty: goes to the child as QUENVAR_SIDECAR_PROOF_KEY; the sidecar
  // proves with it to the pages that it is the one this host started.
  std::string proof_key;
  // Also receives every relayed line, for the report when the sidecar stops.
  std::shared_ptr<RecentLines> recent_output;
};

// Builds the sidecar when it is not prebuilt and out of date (waiting for
// every npm run), then spawns "<node> dist/server.js" and answers its process
// id. The child gets SIGKILL when the calling thread ends, so call this from
// a thread that lives as long as the child should.
Result<pid_t> launch_sidecar(const SidecarLocation& location, const LaunchOptions& options,
                             const StepReporter& on_step = {});

}  // namespace quenvar
