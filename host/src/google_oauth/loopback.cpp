#include "google_oauth/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/error_text.h"

namespace quenvar::google_oauth {

void RedirectConnection::set_read_timeout(std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

Result<std::vector<char>> RedirectConnection::read_once(std::size_t capacity) {
  std::vector<char> buffer(capacity, '\0');
  ssize_t n = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
  while (n < 0 && errno == EINTR) n = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
  if (n < 0) return fail(errno_text(errno));
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

void RedirectConnection::write_ignoring_errors(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::send(fd_.get(), text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

Result<LoopbackListener> LoopbackListener::bind(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return fail(errno_text(errno));
  // Lets a new flow reuse the port of an earlier one still in TIME_WAIT; on
  // Linux it does not let two listeners share the port.
  int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 128) != 0) {
    return fail(errno_text(errno));
  }
  return LoopbackListener(std::move(fd));
}

Result<> LoopbackListener::set_blocking() {
  int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail(errno_text(errno));
  }
  return {};
}

Result<std::uint16_t> LoopbackListener::local_port() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail(errno_text(errno));
  }
  return ntohs(address.sin_port);
}

Result<std::optional<RedirectConnection>> LoopbackListener::accept_until(
    std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  while (true) {
    auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{.fd = fd_.get(), .events = POLLIN, .revents = 0};
    int waited = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (waited < 0 && errno != EINTR) return fail(errno_text(errno));
    if (waited <= 0) continue;
    int client = ::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) return RedirectConnection(UniqueFd(client));
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return fail(errno_text(errno));
  }
}

}  // namespace quenvar::google_oauth
