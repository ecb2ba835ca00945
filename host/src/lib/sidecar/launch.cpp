/*
 * Prepares and starts the Node sidecar. It checks the build stamp, runs npm install and build when
 * needed, then spawns node on dist/server.js with the port and optional secrets in its
 * environment. launch_sidecar fixes the order: ensure_sidecar_built (skipped for a prebuilt copy),
 * spawn_process with piped output and die_with_parent set, then two detached relay threads. Those
 * threads feed the child's lines to the log and an optional RecentLines buffer. Progress steps go
 * to an optional StepReporter.
 */
#include "lib/sidecar/launch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/log.h"
#include "base/quoted.h"
#include "lib/sidecar/build_stamp.h"
#include "lib/sidecar/child_process.h"
#include "lib/sidecar/output_relay.h"

namespace quenvar {

namespace {

// AGENT_PORT is always set, overriding any inherited value. Token and proof key are added only
// when non-empty, so an empty one leaves any inherited variable of that name untouched.
std::vector<std::pair<std::string, std::string>> sidecar_env(const LaunchOptions& options) {
  std::vector<std::pair<std::string, std::string>> env{
      {"AGENT_PORT", std::to_string(options.port)}};
  if (!options.token.empty()) env.emplace_back("QUENVAR_SIDECAR_TOKEN", options.token);
  if (!options.proof_key.empty()) env.emplace_back("QUENVAR_SIDECAR_PROOF_KEY", options.proof_key);
  return env;
}

namespace fs = std::filesystem;

void report(const StepReporter& on_step, std::string_view step) {
  if (on_step) on_step(step);
}

}  // namespace

// Probes by connecting, not binding, so any listener on loopback makes this true. A failing socket
// call reports the port as free.
bool sidecar_port_in_use(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

namespace {

// execvpe finds "npm" on PATH, and cwd makes npm act on the sidecar folder.
SpawnOptions npm(const fs::path& cwd, std::initializer_list<const char*> args) {
  SpawnOptions options{.argv = {"npm"}, .cwd = cwd};
  for (const char* arg : args) options.argv.emplace_back(arg);
  return options;
}

}  // namespace

Result<> build_sidecar(const fs::path& sidecar_dir, const StepReporter& on_step) {
  log_info("[sidecar] Running npm run build...");
  report(on_step, "Installing the assistant's packages");
  // Failure to start npm stops at once, while npm running and exiting non-zero gets one retry with
  // npm install.
  auto installed = run_and_wait(npm(sidecar_dir, {"ci", "--silent"}));
  if (!installed) return fail("Failed to run sidecar install: " + installed.error());
  if (!*installed) {
    log_error("[sidecar] npm ci failed; falling back to npm install...");
    auto fallback = run_and_wait(npm(sidecar_dir, {"install", "--silent"}));
    if (!fallback) return fail("Failed to run sidecar install fallback: " + fallback.error());
    if (!*fallback) return fail("Sidecar dependency installation failed.");
  }
  report(on_step, "Building the assistant");
  auto built = run_and_wait(npm(sidecar_dir, {"run", "build", "--silent"}));
  if (!built) return fail("Failed to run sidecar build: " + built.error());
  if (!*built) {
    return fail(
        "Sidecar build failed. Try running `npm --prefix sidecar ci && npm --prefix sidecar run "
        "build`.");
  }
  // Stamping only after both npm steps succeed means a failed run never records the current
  // sources as built.
  return write_build_stamp(sidecar_dir);
}

// The join is lexical and keeps the "..": for /p/host the result is /p/host/../sidecar.
fs::path sidecar_dir(const fs::path& host_source_dir) { return host_source_dir / "../sidecar"; }

Result<> ensure_sidecar_built(const fs::path& sidecar_dir, const StepReporter& on_step) {
  auto matches = build_stamp_matches(sidecar_dir);
  if (!matches) return fail(matches.error());
  if (*matches) {
    log_info("[sidecar] Build is up to date; skipping install and build.");
    return {};
  }
  return build_sidecar(sidecar_dir, on_step);
}

Result<pid_t> launch_sidecar(const SidecarLocation& location, const LaunchOptions& options,
                             const StepReporter& on_step) {
  const fs::path& dir = location.dir;
  fs::path script = dir / "dist/server.js";
  log_info("[sidecar] Preparing sidecar. cwd: " + debug_quoted(dir.native()) +
           " script: " + debug_quoted(script.native()));
  if (!location.prebuilt) {
    if (auto built = ensure_sidecar_built(dir, on_step); !built) return fail(built.error());
  }
  log_info("[sidecar] Build completed.");
  log_info("[sidecar] Spawning Node...");
  report(on_step, "Starting the assistant");
  auto spawned = spawn_process({.argv = {options.node, script.string()},
                                .cwd = dir,
                                .env = sidecar_env(options),
                                .pipe_output = true,
                                .die_with_parent = true});
  if (!spawned) return fail("Failed to spawn sidecar: " + spawned.error());
  // Makes one sink per stream: each line goes to the given log function and, when a buffer was
  // supplied, to the buffer, which the copied shared_ptr keeps alive in the relay thread.
  auto relay = [recent = options.recent_output](void (*log)(std::string_view)) {
    return [recent, log](std::string_view line) {
      log(line);
      if (recent) recent->add(line);
    };
  };
  // The relay threads own and close the pipe read ends; the pid is returned without waiting for
  // the child.
  relay_output(spawned->stdout_fd, "[sidecar][stdout] ", relay(log_info));
  relay_output(spawned->stderr_fd, "[sidecar][stderr] ", relay(log_error));
  return spawned->pid;
}

}  // namespace quenvar
