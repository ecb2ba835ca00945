/*
 * POSIX socket wrappers for the redirect listener: bind creates a loopback listening socket, the
 * caller may read its port and change its blocking mode, and accept_connection hands out each
 * client socket as a UniqueFd that a RedirectConnection can wrap to send the answer. Failures
 * carry errno_text's description of errno.
 */
#include "google_oauth/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/error_text.h"

namespace quenvar::google_oauth {

void RedirectConnection::write_ignoring_errors(std::string_view text) {
  while (!text.empty()) {
    // MSG_NOSIGNAL stops a closed browser connection from raising SIGPIPE; EINTR retries, any
    // other failure or a zero-byte send ends silently, and partial sends advance.
    ssize_t n = ::send(fd_.get(), text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

Result<LoopbackListener> LoopbackListener::bind(std::uint16_t port) {
  // SOCK_CLOEXEC is set at creation so no child process started later inherits the socket.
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
    // The UniqueFd closes the socket on this early return.
    return fail(errno_text(errno));
  }
  return LoopbackListener(std::move(fd));
}

Result<> LoopbackListener::set_blocking() {
  int flags = ::fcntl(fd_.get(), F_GETFL);
  // Clears only O_NONBLOCK and keeps every other flag.
  if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail(errno_text(errno));
  }
  return {};
}

Result<std::uint16_t> LoopbackListener::local_port() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // After bind with port 0 this is how the port the system picked is learned.
  if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail(errno_text(errno));
  }
  return ntohs(address.sin_port);
}

Result<UniqueFd> LoopbackListener::accept_connection() {
  while (true) {
    // Accepted sockets are non-blocking and close-on-exec; only EINTR retries, so EAGAIN when no
    // connection waits comes back as an error.
    UniqueFd client(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (client.valid()) return client;
    if (errno != EINTR) return fail(errno_text(errno));
  }
}

}  // namespace quenvar::google_oauth
