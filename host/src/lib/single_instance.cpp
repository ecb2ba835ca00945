#include "lib/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/error_text.h"

namespace quenvar {

namespace {

constexpr std::string_view kActivate = "activate\n";
constexpr std::string_view kDone = "ok\n";
constexpr int kAnswerTimeoutMs = 2000;

// An abstract address: a leading NUL, then the name (no file on disk).
std::pair<sockaddr_un, socklen_t> abstract_address(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);
  return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length)};
}

UniqueFd new_socket() { return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

// Reads until `expected` arrives, the peer closes, or the time is up.
bool receive(int fd, std::string_view expected, int timeout_ms) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got.size() < expected.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[16];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got.starts_with(expected);
}

// True when an instance listening under `name` took the request.
bool ask_to_activate(const std::string& name) {
  UniqueFd fd = new_socket();
  if (!fd.valid()) return false;
  auto [address, length] = abstract_address(name);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) return false;
  return write_all(fd.get(), kActivate) && receive(fd.get(), kDone, kAnswerTimeoutMs);
}

}  // namespace

std::string instance_socket_name() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string where = display != nullptr && *display != '\0' ? display
                      : wayland != nullptr                    ? wayland
                                                              : "";
  return "quenvar-" + std::to_string(::getuid()) + "-" + where;
}

Result<InstanceClaim> claim_single_instance(const std::string& name) {
  auto [address, length] = abstract_address(name);
  for (int attempt = 0; attempt < 20; ++attempt) {
    UniqueFd fd = new_socket();
    if (!fd.valid()) return fail("Failed to create the instance socket: " + errno_text(errno));
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length) == 0) {
      if (::listen(fd.get(), 4) != 0) {
        return fail("Failed to listen on the instance socket: " + errno_text(errno));
      }
      return InstanceClaim(std::make_unique<InstanceListener>(std::move(fd)));
    }
    if (errno != EADDRINUSE) return fail("Failed to bind the instance socket: " + errno_text(errno));
    if (ask_to_activate(name)) return InstanceClaim(AlreadyRunning{});
    // The holder did not answer: it is ending. Try again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return fail("Another Quenvar holds the instance socket but does not answer");
}

void InstanceListener::serve(std::function<void()> activate) {
  thread_ = std::jthread([this, activate = std::move(activate)](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      UniqueFd peer(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer.valid()) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // the socket was shut down
      }
      if (!receive(peer.get(), kActivate, kAnswerTimeoutMs)) continue;
      activate();
      (void)write_all(peer.get(), kDone);
    }
  });
}

InstanceListener::~InstanceListener() {
  if (thread_.joinable()) {
    thread_.request_stop();
    ::shutdown(socket_.get(), SHUT_RDWR);  // wakes accept()
  }
}

}  // namespace quenvar
