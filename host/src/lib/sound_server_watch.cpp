/*
 * Runs `pactl subscribe` on a thread of its own and calls back when an output line passes a
 * filter. The thread starts the child, then polls an eventfd, the child's stdout and its stderr.
 * It splits what arrives into lines: stderr lines are logged, and stdout lines go to `wanted`,
 * with `changed` called for each one accepted. When the child cannot start or its output ends, the
 * thread waits a second and starts it again, calling `changed` once after each restart. The
 * destructor sets `stopping_`, writes to the eventfd to wake the thread, and joins it.
 */
#include "lib/sound_server_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <utility>

#include "base/error_text.h"
#include "base/fd.h"
#include "base/log.h"
#include "lib/sidecar/child_process.h"

namespace quenvar {

bool moves_meeting_source(std::string_view event_line) {
  // Substrings are matched anywhere in the line; the trailing spaces after "sink" and "module"
  // keep "'remove' on sink-input #12" from matching.
  constexpr std::array<std::string_view, 3> kMoving{"'change' on server", "'remove' on sink ",
                                                    "'remove' on module "};
  return std::ranges::any_of(kMoving, [event_line](std::string_view kind) {
    return event_line.find(kind) != std::string_view::npos;
  });
}

bool changes_streams(std::string_view event_line) {
  return event_line.find(" on source-output #") != std::string_view::npos ||
         event_line.find(" on sink-input #") != std::string_view::npos;
}

namespace {

// The wait before `pactl subscribe` is started again after a failed start or an ended
// subscription.
constexpr int kRestartPauseMs = 1000;

class PactlSubscription final : public SoundServerWatch {
 public:
  PactlSubscription(std::function<bool(std::string_view)> wanted, std::function<void()> changed)
      : wanted_(std::move(wanted)),
        changed_(std::move(changed)),
        wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        thread_([this] { run(); }) {}

  PactlSubscription(const PactlSubscription&) = delete;
  PactlSubscription& operator=(const PactlSubscription&) = delete;

  // The flag is set before the wake is written, so a thread woken from either poll sees it; the
  // eventfd is never read, so once written it stays readable and any later poll returns at once.
  ~PactlSubscription() override {
    stopping_ = true;
    const std::uint64_t one = 1;
    (void)::write(wake_.get(), &one, sizeof one);
    thread_.join();
  }

 private:
  // Until the subscription ends (false) or the watch stops (true).
  bool follow(int out_fd, int err_fd) {
    // One buffer per stream keeps a partial line until the rest arrives in a later read.
    std::string pending[2];
    pollfd fds[3] = {{.fd = wake_.get(), .events = POLLIN, .revents = 0},
                     {.fd = out_fd, .events = POLLIN, .revents = 0},
                     {.fd = err_fd, .events = POLLIN, .revents = 0}};
    while (!stopping_) {
      if (::poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        log_error("[meeting] Cannot watch the sound server: " + errno_text(errno));
        return false;
      }
      // The wake is checked before any output, so stopping wins over pending lines.
      if (fds[0].revents != 0) return true;
      for (int stream = 0; stream < 2; ++stream) {
        pollfd& fd = fds[stream + 1];
        if (fd.revents == 0) continue;
        char buffer[4096];
        ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
        // End or error on stdout ends the subscription and leads to a restart; on stderr, setting
        // fd to -1 makes poll ignore that entry while stdout is still followed.
        if (got <= 0) {
          if (stream == 0) return false;  // the subscription ended
          fd.fd = -1;
          continue;
        }
        pending[stream].append(buffer, static_cast<std::size_t>(got));
        // Reading "ab\ncd" hands on "ab" and keeps "cd" until a newline follows; an unterminated
        // last line is dropped when the stream ends.
        for (std::size_t end; (end = pending[stream].find('\n')) != std::string::npos;) {
          std::string line = pending[stream].substr(0, end);
          pending[stream].erase(0, end + 1);
          if (stream == 1) {
            log_error("[meeting] pactl subscribe: " + line);
          } else if (wanted_(line)) {
            changed_();
          }
        }
      }
    }
    return true;
  }

  // Returns early when woken; true tells `run` to keep going.
  bool pause_unless_stopped() {
    pollfd fd{.fd = wake_.get(), .events = POLLIN, .revents = 0};
    (void)::poll(&fd, 1, kRestartPauseMs);
    return !stopping_;
  }

  void run() {
    for (bool first = true; !stopping_; first = false) {
      // Killed with this thread at the latest, so no subscription outlives the watch.
      auto child = spawn_process(
          {.argv = {"pactl", "subscribe"}, .pipe_output = true, .die_with_parent = true});
      // A failed start is retried after the pause; `changed_` is not called until a child has
      // started.
      if (!child) {
        log_error("[meeting] Cannot watch the sound server (pactl subscribe): " + child.error());
        if (!pause_unless_stopped()) return;
        continue;
      }
      // The pipe ends are owned here and close at the end of each pass.
      UniqueFd out(child->stdout_fd);
      UniqueFd err(child->stderr_fd);
      // Whatever happened while no subscription ran is looked at once.
      if (!first) changed_();
      bool stopped = follow(out.get(), err.get());
      ::kill(child->pid, SIGTERM);
      // The child is reaped, with the wait retried on EINTR, before any restart.
      while (::waitpid(child->pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      // Ends the thread when stopping; otherwise it pauses and starts a new subscription.
      if (stopped || !pause_unless_stopped()) return;
    }
  }

  std::function<bool(std::string_view)> wanted_;
  std::function<void()> changed_;
  std::atomic<bool> stopping_ = false;
  UniqueFd wake_;
  std::thread thread_;  // last: starts once the members it uses exist
};

}  // namespace

std::unique_ptr<SoundServerWatch> watch_sound_server(std::function<void()> changed) {
  // Uses `moves_meeting_source` as the filter.
  return watch_sound_server_lines(moves_meeting_source, std::move(changed));
}

std::unique_ptr<SoundServerWatch> watch_sound_server_lines(
    std::function<bool(std::string_view)> wanted, std::function<void()> changed) {
  return std::make_unique<PactlSubscription>(std::move(wanted), std::move(changed));
}

}  // namespace quenvar
