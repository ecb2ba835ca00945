/*
 * Waits on the loopback listener, using poll over several connections at once, until one sends a
 * request line whose "state" matches. RedirectWaiter::run keeps the open connections in open_,
 * each with its own read deadline. serve reads through read_available, then either hands back the
 * matching connection or answers 400 and marks it finished. Finished and expired connections are
 * dropped, and the listener is polled only while fewer than max_open are open, so later arrivals
 * stay queued in it. Passing the overall deadline ends the wait with nothing.
 */
#include "google_oauth/redirect_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "base/error_text.h"
#include "base/log.h"
#include "google_oauth/redirect.h"

namespace quenvar::google_oauth {

namespace {

using WaitClock = std::chrono::steady_clock;

// As much of a request as is read: the first line is all that counts.
constexpr std::size_t kRequestReadLimit = 8192;

// A connection whose request line has not come in full yet.
struct Incoming {
  UniqueFd fd;
  WaitClock::time_point expires;
  std::string received;
  bool finished = false;
};

enum class ReadProgress { kMore, kComplete, kBroken };

// Reads what has arrived. Complete once the first line is in, the peer has
// stopped sending, or the limit is reached.
ReadProgress read_available(Incoming& incoming) {
  std::array<char, 2048> chunk{};
  // The total read is capped at the limit: with 7000 bytes held, the next recv asks for 1192.
  // Reaching the limit without a line feed still counts as complete, and the partial line is
  // parsed as it is.
  while (incoming.received.size() < kRequestReadLimit) {
    const std::size_t wanted = std::min(chunk.size(), kRequestReadLimit - incoming.received.size());
    const ssize_t got = ::recv(incoming.fd.get(), chunk.data(), wanted, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // No more bytes for now; the next poll wakes this connection again.
      return errno == EAGAIN || errno == EWOULDBLOCK ? ReadProgress::kMore : ReadProgress::kBroken;
    }
    // The peer closed its side, so whatever came is all there will be.
    if (got == 0) return ReadProgress::kComplete;
    incoming.received.append(chunk.data(), static_cast<std::size_t>(got));
    if (incoming.received.find('\n') != std::string::npos) return ReadProgress::kComplete;
  }
  return ReadProgress::kComplete;
}

void answer_bad_request(int fd) {
  // A fresh socket's buffer takes these few bytes whole; if not, the peer
  // that is not reading gets less.
  ::send(fd, kBadRequestResponse.data(), kBadRequestResponse.size(), MSG_NOSIGNAL);
}

class RedirectWaiter {
 public:
  RedirectWaiter(LoopbackListener& listener, std::string_view state,
                 const RedirectWaitLimits& limits)
      : listener_(listener), state_(state), limits_(limits) {}

  Result<std::optional<StatefulRequest>> run() {
    while (true) {
      const auto now = WaitClock::now();
      if (now >= limits_.deadline) return std::nullopt;
      close_expired(now);
      const bool accepting = open_.size() < limits_.max_open;
      std::vector<pollfd> watched;
      watched.reserve(open_.size() + 1);
      for (const Incoming& incoming : open_) watched.push_back({incoming.fd.get(), POLLIN, 0});
      // Leaving the listener out of the poll set while full is what makes extra connections wait
      // in its queue instead of being accepted and starved.
      if (accepting) watched.push_back({listener_.fd(), POLLIN, 0});
      if (::poll(watched.data(), watched.size(), poll_timeout_ms(now)) < 0) {
        if (errno == EINTR) continue;
        return fail(errno_text(errno));
      }
      // watched[i] matches open_[i] because nothing is erased until this loop ends; the listener,
      // when watched, is the last entry.
      for (std::size_t i = 0; i < open_.size(); ++i) {
        if (watched[i].revents == 0) continue;
        if (auto request = serve(open_[i])) return request;
      }
      std::erase_if(open_, [](const Incoming& incoming) { return incoming.finished; });
      if (accepting && watched.back().revents != 0) {
        auto accepted = listener_.accept_connection();
        if (!accepted) return fail(accepted.error());
        // Each new connection's read_timeout runs from the moment it is accepted.
        open_.push_back({std::move(*accepted), WaitClock::now() + limits_.read_timeout, {}});
      }
    }
  }

 private:
  int poll_timeout_ms(WaitClock::time_point now) const {
    auto until = limits_.deadline;
    for (const Incoming& incoming : open_) until = std::min(until, incoming.expires);
    // Rounding up keeps poll from waking just before the earliest expiry and spinning: 0.4 ms left
    // gives 1 ms. The 60 s cap fits an int, and the loop recomputes the timeout on every wake.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
  }

  void close_expired(WaitClock::time_point now) {
    const auto erased =
        std::erase_if(open_, [now](const Incoming& incoming) { return incoming.expires <= now; });
    for (std::size_t i = 0; i < erased; ++i) {
      log_info("[OAuth][Connect] Closed a connection that sent no request in time; still waiting");
    }
  }

  // The request, when `incoming` has completed one that carries the state.
  // Anything else completed is answered 400 and marked finished.
  std::optional<StatefulRequest> serve(Incoming& incoming) {
    const ReadProgress progress = read_available(incoming);
    if (progress == ReadProgress::kMore) return std::nullopt;
    incoming.finished = true;
    // A broken connection is dropped without an answer.
    if (progress == ReadProgress::kBroken) return std::nullopt;
    const std::string text = lossy_utf8(incoming.received);
    std::string line(first_line(text));
    auto target = request_target(line);
    // An absent state gives nothing, which never equals state_; only the first "state" pair is
    // compared.
    if (target && query_value(*target, "state") == state_) {
      const int flags = ::fcntl(incoming.fd.get(), F_GETFL);
      // The connection returned goes back to blocking mode for the flow's answer; if its flags
      // cannot be read, it is left as it is.
      if (flags >= 0) ::fcntl(incoming.fd.get(), F_SETFL, flags & ~O_NONBLOCK);
      return StatefulRequest{RedirectConnection(std::move(incoming.fd)), std::move(line)};
    }
    answer_bad_request(incoming.fd.get());
    log_info("[OAuth][Connect] Refused a request without this flow's state; still waiting");
    return std::nullopt;
  }

  LoopbackListener& listener_;
  std::string_view state_;
  const RedirectWaitLimits& limits_;
  std::vector<Incoming> open_;
};

}  // namespace

Result<std::optional<StatefulRequest>> wait_for_redirect(LoopbackListener& listener,
                                                         std::string_view state,
                                                         const RedirectWaitLimits& limits) {
  return RedirectWaiter(listener, state, limits).run();
}

}  // namespace quenvar::google_oauth
