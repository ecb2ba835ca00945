/*
 * Runs the sidecar's life on one background thread. It waits for the port to be free, launches the
 * sidecar, waits until it answers with the launch's token, then pings it until it exits, hangs or
 * is stopped, and restarts it within the restart budget. Each step is published on the status
 * board. The pid is kept in the slot; if another thread takes it out, run treats that end as
 * final. stop sets a flag and writes to an eventfd, and every wait polls that eventfd together
 * with the child's pidfd.
 */
#include "lib/sidecar/supervisor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/log.h"
#include "lib/sidecar/port_holder.h"
#include "lib/sidecar/probe.h"

namespace quenvar {

namespace {

using State = SidecarStatus::State;
using std::chrono::milliseconds;
// The longest single poll while no pidfd is available, so a child's end is noticed within about
// 200 ms.
constexpr milliseconds kPollSlice{200};

// For example, 4000 ms gives "4.0 s" and 250 ms gives "0.2 s".
std::string seconds_text(milliseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(duration.count()) / 1000.0);
  return text;
}

// A child ended by SIGKILL gives "was ended by signal 9 (SIGKILL)"; sigabbrev_np returns the name
// without "SIG", or null for an unknown number.
std::string exit_text(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const char* name = ::sigabbrev_np(WTERMSIG(status));
    return "was ended by signal " + std::to_string(WTERMSIG(status)) +
           (name != nullptr ? std::string(" (SIG") + name + ")" : std::string());
  }
  return "ended with status " + std::to_string(status);
}

}  // namespace

// The spawned sidecar: its pid, a pidfd that becomes readable when it ends
// (where the kernel has them), and its wait status once reaped.
class SidecarSupervisor::Child {
 public:
  // When pidfd_open fails the descriptor is negative, and wait then falls back to polling in
  // slices.
  explicit Child(pid_t pid)
      : pid_(pid), pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Destroying a Child kills and reaps it unless it has already been reaped.
  ~Child() { kill_and_reap(); }

  pid_t pid() const { return pid_; }
  int pidfd() const { return pidfd_.get(); }
  std::optional<int> status() const { return status_; }

  // True once it has ended (and is reaped).
  bool ended() {
    // The cached status means a pid is reaped only once; after that the pid may already belong to
    // another process.
    if (status_) return true;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, and the status stays unset.
    pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    if (reaped == pid_) status_ = status;
    return status_.has_value();
  }

  void kill_and_reap() {
    if (status_) return;
    (void)::kill(pid_, SIGKILL);
    int status = 0;
    // Retries only after EINTR; on any other error the status recorded is 0.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
  }

 private:
  pid_t pid_;
  UniqueFd pidfd_;
  std::optional<int> status_;
};

// The eventfd is non-blocking and close-on-exec, so the launched sidecar does not inherit it.
SidecarSupervisor::SidecarSupervisor(SupervisorOptions options, SidecarSlot& slot,
                                     SidecarStatusBoard& status)
    : options_(std::move(options)),
      slot_(slot),
      status_(status),
      budget_(options_.restarts),
      wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SidecarSupervisor::~SidecarSupervisor() { stop(); }

void SidecarSupervisor::start() {
  // Only the first call starts the thread; later calls while it runs do nothing.
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void SidecarSupervisor::stop() {
  // The flag is set before the write, so the woken wait sees it when it next checks.
  stopping_ = true;
  std::uint64_t one = 1;
  (void)!::write(wake_fd_.get(), &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

void SidecarSupervisor::set_status(const SidecarStatus& status) { status_.set(status); }

void SidecarSupervisor::unavailable(const std::string& why) {
  log_error("[sidecar] " + why);
  set_status({.state = State::kUnavailable, .message = why});
}

// Returns on stop, when the child ends, or at the deadline. poll's result is not read; each pass
// checks all three conditions again. With a null child only the eventfd is watched.
SidecarSupervisor::Wake SidecarSupervisor::wait(Child* child, milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (stopping_) return Wake::kStop;
    if (child != nullptr && child->ended()) return Wake::kChildExited;
    auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= milliseconds::zero()) return Wake::kTimeout;
    // poll ignores an entry whose fd is negative, which covers both a null child and a missing
    // pidfd.
    pollfd fds[2] = {
        {.fd = wake_fd_.get(), .events = POLLIN, .revents = 0},
        {.fd = child != nullptr ? child->pidfd() : -1, .events = POLLIN, .revents = 0}};
    // Without a pidfd the child's end is looked for between short slices.
    bool sliced = child != nullptr && child->pidfd() < 0;
    auto slice = sliced ? std::min(left, kPollSlice) : left;
    (void)::poll(fds, 2, static_cast<int>(slice.count()));
  }
}

// Returns true once the port is free, false when a listener of this user answers with our token,
// and nothing when stopping. Otherwise it reports the holder and checks again every
// busy_port_recheck.
std::optional<bool> SidecarSupervisor::wait_for_port(bool restarting) {
  std::string last_holder;
  for (;;) {
    if (stopping_) return std::nullopt;
    if (!sidecar_port_in_use(options_.port)) return true;
    auto holder = port_holder(options_.port);
    // The token is sent only to a listener owned by this user.
    bool same_user = holder && holder->uid == ::getuid();
    if (same_user && probe_sidecar(options_.port, options_.token, options_.ping_timeout) ==
                         SidecarAnswer::kOurs) {
      return false;
    }
    std::string described = describe_port_holder(holder);
    // The holder is reported only when its description changes, so repeated checks do not repeat
    // the error.
    if (described != last_holder) {
      last_holder = described;
      unavailable("Port " + std::to_string(options_.port) +
                  ", where Quenvar's assistant answers, is held by " + described +
                  ". Quit that program; Quenvar starts its assistant as soon as the port is free.");
    }
    if (wait(nullptr, options_.busy_port_recheck) == Wake::kStop) return std::nullopt;
    // last_holder is set by any report, so the status goes back to preparing as soon as the port
    // is free, before the next pass returns true.
    if (!last_holder.empty() && !sidecar_port_in_use(options_.port)) {
      log_info("[sidecar] Port " + std::to_string(options_.port) + " is free again.");
      set_status(
          {.state = State::kPreparing, .step = "Starting the assistant", .restarting = restarting});
    }
  }
}

// What a wake means for the sidecar's run: nothing for a timeout.
std::optional<SidecarSupervisor::Ending> SidecarSupervisor::ending_of(Wake wake) {
  // A timeout maps to nothing, so callers keep probing or pinging.
  switch (wake) {
    case Wake::kStop:
      return Ending::kStop;
    case Wake::kChildExited:
      return Ending::kExited;
    case Wake::kTimeout:
      break;
  }
  return std::nullopt;
}

// Probes about every 100 ms, plus the time each probe takes, until our sidecar answers (nothing is
// returned), the child ends, stop is asked for, or listen_timeout passes.
std::optional<SidecarSupervisor::Ending> SidecarSupervisor::wait_until_listening(Child& child) {
  auto deadline = std::chrono::steady_clock::now() + options_.listen_timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (probe_sidecar(options_.port, options_.token, options_.ping_timeout) ==
        SidecarAnswer::kOurs) {
      return std::nullopt;
    }
    if (auto ended = ending_of(wait(&child, milliseconds(100)))) return *ended;
  }
  return Ending::kNeverListened;
}

// A null child means a sidecar found already running, which is watched only through pings. Misses
// count only in a row: with 3 allowed, miss, miss, answer, miss stays alive, while miss, miss,
// miss gives kHung.
SidecarSupervisor::Ending SidecarSupervisor::watch_until_it_ends(Child* child) {
  int missed = 0;
  for (;;) {
    if (auto ended = ending_of(wait(child, options_.ping_interval))) return *ended;
    if (probe_sidecar(options_.port, options_.token, options_.ping_timeout) ==
        SidecarAnswer::kOurs) {
      missed = 0;
    } else if (child != nullptr && child->ended()) {
      return Ending::kExited;
    } else if (++missed >= options_.missed_pings_allowed) {
      return Ending::kHung;
    }
  }
}

// For a sidecar found already running, the output lines are whatever the last launch left in the
// buffer, or none.
void SidecarSupervisor::report_end(Ending ending, const Child* child) {
  std::string what;
  if (child == nullptr) {
    what = "The assistant found on port " + std::to_string(options_.port) + " stopped answering";
  } else if (ending == Ending::kExited) {
    what = "The assistant (process " + std::to_string(child->pid()) + ") " +
           exit_text(child->status().value_or(0));
  } else if (ending == Ending::kHung) {
    what = "The assistant (process " + std::to_string(child->pid()) + ") stopped answering (" +
           std::to_string(options_.missed_pings_allowed) + " pings in a row); it was ended";
  } else {
    what = "The assistant (process " + std::to_string(child->pid()) +
           ") did not start listening on port " + std::to_string(options_.port) + " within " +
           seconds_text(options_.listen_timeout) + "; it was ended";
  }
  auto lines = recent_output_->lines();
  log_error("[sidecar] " + what + (lines.empty() ? "." : ". Its last output:"));
  for (const auto& line : lines) log_error("[sidecar]   " + line);
}

// node_problem is checked once, before anything else; a problem ends the thread as unavailable,
// with no restarts.
void SidecarSupervisor::run() {
  if (options_.node_problem) {
    if (auto problem = options_.node_problem()) return unavailable(*problem);
  }
  bool restarting = false;
  for (;;) {
    // Nothing means stop was asked for; false means our own sidecar already holds the port.
    auto port_free = wait_for_port(restarting);
    if (!port_free) return;
    Ending ending;
    std::optional<Child> child;
    if (!*port_free) {
      log_info("[sidecar] Port " + std::to_string(options_.port) +
               " already in use; skipping sidecar spawn.");
      set_status({.state = State::kReady});
      ending = watch_until_it_ends(nullptr);
    } else {
      set_status(
          {.state = State::kPreparing, .step = "Starting the assistant", .restarting = restarting});
      // Cleared before each launch, so a report shows only this child's output.
      recent_output_->clear();
      auto pid = launch_sidecar(
          options_.location,
          {.node = options_.node,
           .port = options_.port,
           .token = options_.token,
           .proof_key = options_.proof_key,
           .recent_output = recent_output_},
          [&](std::string_view step) {
            set_status(
                {.state = State::kPreparing, .step = std::string(step), .restarting = restarting});
          });
      // A build or spawn that failed fails the same way again: no restart.
      if (!pid) return unavailable(pid.error());
      child.emplace(*pid);
      // Stored before the wait, so another thread can take it out and end the child while it
      // starts.
      slot_.store(SidecarChild(*pid));
      auto never_listened = wait_until_listening(*child);
      if (!never_listened) {
        log_info("[sidecar] Ready.");
        set_status({.state = State::kReady});
      }
      ending = never_listened ? *never_listened : watch_until_it_ends(&*child);
      // Not in the slot any more: whoever took it out ended it on purpose.
      bool ended_on_purpose = !slot_.take();
      // Runs for every ending, killing a hung child or one that never listened; a child already
      // reaped returns at once.
      child->kill_and_reap();
      if (ended_on_purpose) return;
    }
    // A stop ends the thread quietly, without a report or a restart.
    if (ending == Ending::kStop) return;
    report_end(ending, child ? &*child : nullptr);
    auto delay = budget_.next(RestartBudget::Clock::now());
    if (!delay) {
      // recent() + 1 counts the stop the budget just refused: with max_restarts 5 the message says
      // 6 times.
      return unavailable("The assistant stopped " + std::to_string(budget_.recent() + 1) +
                         " times within a minute, so Quenvar stopped restarting it. Quit and "
                         "start Quenvar again; its log has the assistant's last output.");
    }
    log_info("[sidecar] Restarting the assistant in " + seconds_text(*delay) + " (restart " +
             std::to_string(budget_.recent()) + " of at most " +
             std::to_string(budget_.limits().max_restarts) + " a minute).");
    set_status({.state = State::kPreparing, .step = "Starting the assistant", .restarting = true});
    restarting = true;
    // Waits with no child, so only stop or the delay ends the pause.
    if (wait(nullptr, *delay) == Wake::kStop) return;
  }
}

}  // namespace quenvar
