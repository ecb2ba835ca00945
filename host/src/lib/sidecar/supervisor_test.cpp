/*
 * Runs SidecarSupervisor end to end against a real node process that executes the small HTTP
 * script kFakeServer, written into a temporary sidecar folder as dist/server.js. Each test builds
 * a supervisor through supervise(), which pins that folder, a free loopback port and a fixed
 * token. It then polls the status board and the slot with eventually() until the expected state
 * shows. Status changes are recorded through the board's callback into seen_ under a mutex. Stdout
 * and stderr stay captured, so log() can search what the supervisor wrote.
 */
#include "lib/sidecar/supervisor.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "base/fd.h"
#include "lib/sidecar/probe.h"
#include "testing/free_port.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test_support::free_loopback_port;
using State = SidecarStatus::State;

// A stand-in for the sidecar's server, run by the real node: it answers the
// ping when the request carries QUENVAR_SIDECAR_TOKEN, and with FAKE_MODE=crash
// says a last word and exits with status 3 instead.
constexpr std::string_view kFakeServer = R"JS(
const http = require('node:http');
if (process.env.FAKE_MODE === 'crash') {
  console.error('boom: no configuration');
  process.exit(3);
}
const token = process.env.QUENVAR_SIDECAR_TOKEN;
http.createServer((req, res) => {
  const ok = req.url === '/health' && (!token || req.headers['x-quenvar-token'] === token);
  res.writeHead(ok ? 200 : 403, { 'content-type': 'application/json' });
  res.end(JSON.stringify(ok ? { ok: true } : { error: 'Missing or wrong access token' }));
}).listen(Number(process.env.AGENT_PORT), '127.0.0.1', () => console.log('listening'));
)JS";

// Signal 0 only tests that the pid exists and may be signalled, so a child that has ended but was
// never reaped still counts as alive.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Polls every 20 ms until the check passes or the timeout (15 s by default) runs out, then checks
// once more so that a condition that came true during the last sleep still counts.
template <typename Check>
bool eventually(Check check, milliseconds timeout = milliseconds(15000)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (check()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return check();
}

class SupervisorTest : public testing::Test {
 protected:
  // Each test gets its own temporary folder holding the script. FAKE_MODE is cleared so the script
  // serves unless a test sets it, and capture starts before any supervisor can write.
  void SetUp() override {
    fs::create_directories(dir_ / "dist");
    std::ofstream(dir_ / "dist/server.js") << kFakeServer;
    env_.unset("FAKE_MODE");
    capture();
  }

  // The supervisor is destroyed before the captured streams are read, and reading them releases
  // the capture begun in SetUp or by log().
  void TearDown() override {
    supervisor_.reset();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
  }

  static void capture() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }

  // Both streams of the log so far, once supervision ended.
  std::string log() {
    supervisor_.reset();
    std::string logged = testing::internal::GetCapturedStdout();
    logged += testing::internal::GetCapturedStderr();
    // Capture starts again so that a later case in the same test still has output to read, and
    // TearDown still has a capture to release.
    capture();
    return logged;
  }

  // The caller's timings are kept, but location, port and token are always overwritten, so every
  // supervisor uses this fixture's folder and port and "launch-token", the token the probes check
  // against.
  void supervise(SupervisorOptions options = {}) {
    options.location = {.dir = dir_, .prebuilt = true};
    options.port = port_;
    options.token = "launch-token";
    supervisor_ = std::make_unique<SidecarSupervisor>(options, slot_, board_);
    supervisor_->start();
  }

  SidecarStatus status() const { return board_.current(); }
  bool ready() const { return status().state == State::kReady; }

  // The child in the slot, left there.
  std::optional<pid_t> child() {
    // The slot is only taken from and stored into here, so looking at the child means taking it
    // and putting it straight back.
    auto held = slot_.take();
    if (!held) return std::nullopt;
    slot_.store(*held);
    return held->pid();
  }

  // Shortens every wait so that hangs, restarts and a freed port show within about a second. Pings
  // go every 100 ms with two misses allowed, restart delays start at 10 ms and are capped at 50
  // ms, and a busy port is checked every 100 ms.
  static SupervisorOptions quick() {
    return {.ping_interval = milliseconds(100),
            .ping_timeout = std::chrono::seconds(1),
            .missed_pings_allowed = 2,
            .busy_port_recheck = milliseconds(100),
            .restarts = {.first_delay = milliseconds(10), .max_delay = milliseconds(50)}};
  }

  std::vector<SidecarStatus> seen() {
    std::scoped_lock lock(seen_mutex_);
    return seen_;
  }

  test_support::TempDir temp_;
  // Binds to temp_'s path, which works only because temp_ is declared, and so constructed, first.
  const fs::path& dir_ = temp_.path();
  test_support::ScopedEnv env_;
  // Picked free for each fixture; the kill test picks a fresh one for each of its cases.
  int port_ = free_loopback_port();
  SidecarSlot slot_;
  std::mutex seen_mutex_;
  std::vector<SidecarStatus> seen_;
  // Records every status set on the board, under seen_mutex_, because the supervisor's thread sets
  // statuses while the test thread reads them through seen().
  SidecarStatusBoard board_{[this](const SidecarStatus& status) {
    std::scoped_lock lock(seen_mutex_);
    seen_.push_back(status);
  }};
  // Declared last so it is destroyed first, before the board and slot it refers to, which the
  // supervisor requires to outlive it.
  std::unique_ptr<SidecarSupervisor> supervisor_;
};

TEST_F(SupervisorTest, TheSidecarOutlivesTheThreadThatStartedSupervisionAndEndsWithIt) {
  // The app starts supervision from a task that ends at once; the sidecar must
  // not go with that thread.
  std::thread([this] { supervise(); }).join();
  ASSERT_TRUE(eventually([&] { return ready(); })) << status().message;
  ASSERT_TRUE(child());
  pid_t pid = *child();
  // The pause gives a parent-death signal tied to the already-ended thread time to act, so a pid
  // that is still alive shows the child does not depend on that thread.
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_TRUE(alive(pid));
  EXPECT_EQ(probe_sidecar(port_, "launch-token"), SidecarAnswer::kOurs);
  EXPECT_EQ(probe_sidecar(port_, "another launch's token"), SidecarAnswer::kRefused);

  // After stop, the pid is gone and nothing answers on the port any more.
  supervisor_->stop();
  EXPECT_FALSE(alive(pid));
  EXPECT_EQ(probe_sidecar(port_, "launch-token"), SidecarAnswer::kNoAnswer);
}

TEST_F(SupervisorTest, AKilledOrHungSidecarIsLoggedAndStartedAgain) {
  // SIGKILL ends the process, so its exit is seen at once. SIGSTOP only freezes it, so only the
  // missed pings (two in a row under quick()) reveal it, and the supervisor has to end it itself.
  struct Case {
    int signal;
    std::string logged;
  };
  const Case cases[] = {
      {SIGKILL,
       ") was ended by signal 9 (SIGKILL). Its last output:\n"
       "[sidecar]   [sidecar][stdout] listening\n"},
      {SIGSTOP, ") stopped answering (2 pings in a row); it was ended. Its last output:"},
  };
  for (const auto& c : cases) {
    port_ = free_loopback_port();
    supervise(quick());
    ASSERT_TRUE(eventually([&] { return ready(); })) << status().message;
    ASSERT_TRUE(child());
    pid_t first = *child();
    ::kill(first, c.signal);
    // Success needs a different pid in the slot and the status back at ready, meaning a new
    // sidecar was started and answers.
    ASSERT_TRUE(eventually([&] {
      auto now = child();
      return now && *now != first && ready();
    })) << status().message;
    EXPECT_EQ(probe_sidecar(port_, "launch-token"), SidecarAnswer::kOurs);
    auto statuses = seen();
    // Somewhere on the way, the board must have shown preparing with the restarting flag set.
    EXPECT_TRUE(std::ranges::any_of(statuses, [](const SidecarStatus& s) {
      return s.state == State::kPreparing && s.restarting;
    }));
    std::string logged = log();
    EXPECT_NE(logged.find("[sidecar] The assistant (process " + std::to_string(first) + c.logged),
              std::string::npos)
        << logged;
    // The lock taken next is held to the end of the iteration, so nothing is recorded between
    // clearing seen_ and the next case.
    board_.set({});  // the next case starts from "preparing" again
    std::scoped_lock lock(seen_mutex_);
    seen_.clear();
    // log() has already ended supervision, and the first process must be gone in both cases.
    EXPECT_FALSE(alive(first));
  }
}

TEST_F(SupervisorTest, ASidecarThatKeepsStoppingIsGivenUpOnWithTheReason) {
  // With FAKE_MODE=crash every start exits with status 3. With max_restarts at 2, the third stop
  // gives up, which is why the message counts 3 stops.
  env_.set("FAKE_MODE", "crash");
  SupervisorOptions options = quick();
  options.restarts.max_restarts = 2;
  supervise(options);
  ASSERT_TRUE(eventually([&] { return status().state == State::kUnavailable; }));
  EXPECT_EQ(status().message,
            "The assistant stopped 3 times within a minute, so Quenvar stopped restarting it. "
            "Quit and start Quenvar again; its log has the assistant's last output.");
  EXPECT_FALSE(child());
  std::string logged = log();
  EXPECT_NE(logged.find(") exited with status 3. Its last output:\n"
                        "[sidecar]   [sidecar][stderr] boom: no configuration\n"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("restart 2 of at most 2 a minute"), std::string::npos) << logged;
}

// This test process itself holds the port, so the message is expected to name the test binary
// (lib_tests) and this pid.
TEST_F(SupervisorTest, AnotherProgramOnThePortIsNamedAndTheSidecarStartsOnceItIsFree) {
  // Accepts connections and never answers, like a program that is no sidecar.
  UniqueFd squatter(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{.sin_family = AF_INET,
                      .sin_port = htons(static_cast<std::uint16_t>(port_)),
                      .sin_addr = {htonl(INADDR_LOOPBACK)}};
  ASSERT_EQ(::bind(squatter.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(squatter.get(), 4), 0);
  supervise(quick());
  ASSERT_TRUE(eventually([&] { return status().state == State::kUnavailable; }));
  std::string message = status().message;
  EXPECT_TRUE(message.starts_with("Port " + std::to_string(port_) +
                                  ", where Quenvar's assistant answers, is held by "))
      << message;
  EXPECT_NE(message.find("lib_tests"), std::string::npos) << message;
  EXPECT_TRUE(message.ends_with(
      " (process " + std::to_string(::getpid()) +
      "). Quit that program; Quenvar starts its assistant as soon as the port is free."))
      << message;
  EXPECT_FALSE(child());

  // Closing the socket frees the port; the supervisor rechecks every 100 ms and then starts its
  // own sidecar.
  squatter.reset();
  ASSERT_TRUE(eventually([&] { return ready(); })) << status().message;
  EXPECT_TRUE(child());
}

TEST_F(SupervisorTest, ASidecarOfThisUserTakingOurTokenIsUsedAsItIs) {
  // A sidecar started beside the app (as a developer or a test does) and
  // given no token answers any.
  pid_t outside = ::fork();
  // The child runs node with no token in its environment, so the script's `!token ||` branch
  // accepts any token, including our "launch-token".
  if (outside == 0) {
    ::setenv("AGENT_PORT", std::to_string(port_).c_str(), 1);
    ::unsetenv("QUENVAR_SIDECAR_TOKEN");
    ::execlp("node", "node", (dir_ / "dist/server.js").c_str(), nullptr);
    ::_exit(127);
  }
  // An empty token is accepted only because the outside sidecar has no token of its own.
  ASSERT_TRUE(eventually([&] { return probe_sidecar(port_, "") == SidecarAnswer::kOurs; }));
  supervise(quick());
  ASSERT_TRUE(eventually([&] { return ready(); })) << status().message;
  // The supervisor uses the outside sidecar: ready, yet nothing in its slot.
  EXPECT_FALSE(child());

  // Once it is gone, the supervisor starts its own.
  ::kill(outside, SIGKILL);
  ::waitpid(outside, nullptr, 0);
  // waitpid reaps the outside sidecar so the port is released. The supervisor must then notice the
  // missed pings and start a child of its own.
  ASSERT_TRUE(eventually([&] { return child().has_value() && ready(); })) << status().message;
  EXPECT_NE(log().find("[sidecar] The assistant found on port " + std::to_string(port_) +
                       " stopped answering."),
            std::string::npos);
}

TEST_F(SupervisorTest, ASidecarTakenOutOfTheSlotIsLetGo) {
  supervise(quick());
  ASSERT_TRUE(eventually([&] { return ready(); })) << status().message;
  // Taking the child out of the slot and killing it is the deliberate end; the supervisor must not
  // put a new child in the slot.
  auto taken = slot_.take();
  ASSERT_TRUE(taken);
  taken->kill();
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_FALSE(child());
  EXPECT_FALSE(alive(taken->pid()));  // reaped, no zombie left
}

TEST_F(SupervisorTest, NoNodeLeavesTheSidecarUnavailableWithWhatToDo) {
  SupervisorOptions options = quick();
  // Any text returned here becomes the unavailable message unchanged, and no child is ever
  // started.
  options.node_problem = [] { return std::optional<std::string>("Install Node.js."); };
  supervise(options);
  ASSERT_TRUE(eventually([&] { return status().state == State::kUnavailable; }));
  EXPECT_EQ(status().message, "Install Node.js.");
  EXPECT_FALSE(child());
}

}  // namespace
}  // namespace quenvar
