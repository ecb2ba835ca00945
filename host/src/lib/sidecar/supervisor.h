// Makes sure the agent sidecar listens on 127.0.0.1:8765 once start-up ends:
// an existing server is used as it is; otherwise the sidecar is installed,
// built and started with "npm" and "node", its output relayed to ours, and its
// process kept in the sidecar slot.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "base/result.h"
#include "lib/sidecar/slot.h"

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

// Runs on the UI thread inside the setup step and waits for every npm run.
// `port` is fixed at 8765 in the app; tests pass a free one.
// A non-empty `token` goes to the child as QUENVAR_SIDECAR_TOKEN: the sidecar
// then answers only requests that carry it (the app's own pages).
Result<> start_sidecar(const SidecarLocation& location, SidecarSlot& slot, int port = kSidecarPort,
                       const std::string& token = {}, const StepReporter& on_step = {});

}  // namespace quenvar
