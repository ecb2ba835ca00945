/*
 * Keeps one instance per user and display on Unix stream sockets. claim_single_instance first asks
 * any instance on the private socket file, then tries to bind the abstract name. Failing that, it
 * connects to the holder and, when that peer has this user's uid, writes the encoded request and
 * waits for "ok\n". A holder of another uid, or one that never answers, leads to
 * claim_private_socket, which binds a file in a 0700 folder and removes a leftover file nobody
 * listens on. The winner's InstanceListener accepts, checks each peer's uid, reads one request
 * line, handles it and answers.
 */
#include "lib/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/env.h"
#include "base/error_text.h"
#include "base/log.h"
#include "base/quoted.h"

namespace quenvar {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDone = "ok\n";
constexpr int kAnswerTimeoutMs = 2000;
// With the 100 ms pause between rounds, 20 attempts wait about two seconds for an instance that is
// ending.
constexpr int kAttempts = 20;

struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// An abstract address: a leading NUL, then the name (no file on disk).
SocketAddress abstract_address(const std::string& name) {
  // The zeroed structure leaves sun_path[0] as NUL, which makes the address abstract. The length
  // counts the family, that NUL and the name bytes with no terminator, because an abstract name is
  // exactly `length` bytes. A name too long for sun_path is cut to fit.
  SocketAddress result;
  result.address.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), sizeof result.address.sun_path - 1);
  std::memcpy(result.address.sun_path + 1, name.data(), length);
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  return result;
}

std::optional<SocketAddress> file_address(const fs::path& path) {
  // A path is refused when it leaves no room for its terminating NUL, which the zeroed structure
  // supplies and the length includes.
  SocketAddress result;
  result.address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof result.address.sun_path) return std::nullopt;
  std::memcpy(result.address.sun_path, text.data(), text.size());
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + 1);
  return result;
}

UniqueFd new_socket() { return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

// The user on the other end of a connected socket.
std::optional<uid_t> peer_uid(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
  return credentials.uid;
}

// One line, without its "\n"; nothing when the peer closes first, the line
// grows past `max_bytes`, or the time is up.
std::optional<std::string> receive_line(int fd, std::size_t max_bytes, int timeout_ms) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The time left is recomputed on each round, so the whole line shares one deadline. A poll
  // timeout or error, an error read, or a read of 0 (peer closed) all give nothing. Bytes after
  // the first newline are dropped.
  while (true) {
    if (auto end = got.find('\n'); end != std::string::npos) return got.substr(0, end);
    if (got.size() > max_bytes) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      return std::nullopt;
    }
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// Who answered a connection to an instance address.
struct Holder {
  UniqueFd connection;  // invalid when nothing accepted the connection
  int connect_error = 0;
  std::optional<uid_t> uid;
};

// connect_error keeps errno so a caller can tell ECONNREFUSED (a socket file with no listener)
// from other failures. uid is filled only after a connection succeeds.
Holder reach(const SocketAddress& address) {
  Holder holder{.connection = new_socket()};
  if (!holder.connection.valid() ||
      ::connect(holder.connection.get(), reinterpret_cast<const sockaddr*>(&address.address),
                address.length) != 0) {
    holder.connect_error = errno;
    holder.connection.reset();
    return holder;
  }
  holder.uid = peer_uid(holder.connection.get());
  return holder;
}

// True when the holder, an instance of this user, took the request.
bool hand_over(Holder& holder, const InstanceRequest& request) {
  // An unknown peer uid (nullopt) differs from getuid() too, so such a peer is never given the
  // request. Only an answer of exactly "ok" counts.
  if (holder.uid != ::getuid() || !write_all(holder.connection.get(), encode_request(request))) {
    return false;
  }
  auto answer = receive_line(holder.connection.get(), kDone.size(), kAnswerTimeoutMs);
  return answer && *answer + "\n" == kDone;
}

Result<UniqueFd> bind_and_listen(const SocketAddress& address) {
  UniqueFd fd = new_socket();
  if (!fd.valid()) return fail("Failed to create the instance socket: " + errno_text(errno));
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
    // Only the errno text is returned; callers treat any bind failure as "held" and go on to reach
    // the holder.
    return fail(errno_text(errno));
  }
  if (::listen(fd.get(), 4) != 0) {
    return fail("Failed to listen on the instance socket: " + errno_text(errno));
  }
  return fd;
}

// The folder of the private socket: made 0700 when missing, and refused when
// another user owns it or may enter it.
Result<> private_folder(const fs::path& folder) {
  std::error_code error;
  // Errors making the parent folders are ignored; mkdir reports anything that matters. lstat is
  // used so a symlink in the folder's place fails the S_ISDIR check, and any group or other
  // permission bit is refused.
  fs::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("Failed to create " + debug_quoted(folder.native()) + ": " + errno_text(errno));
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return fail(errno_text(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    return fail(debug_quoted(folder.native()) + " is not a folder of this user's alone");
  }
  return {};
}

// The instance on the private socket file: the running one is asked to come
// forward; a file that nobody listens on is left from a crash and replaced.
Result<InstanceClaim> claim_private_socket(const fs::path& path, const InstanceRequest& request) {
  if (auto folder = private_folder(path.parent_path()); !folder) {
    return fail("Failed to prepare the instance socket: " + folder.error());
  }
  auto address = file_address(path);
  if (!address) return fail("The instance socket's path is too long: " + path.native());
  // Each round binds, or else reaches the holder. A holder of this user that takes the request
  // ends the claim. ECONNREFUSED means a file left with no listener: it is unlinked and binding is
  // retried at once, without the pause.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto listening = bind_and_listen(*address);
    if (listening) {
      return InstanceClaim(std::make_unique<InstanceListener>(std::move(*listening), path));
    }
    Holder holder = reach(*address);
    if (holder.connection.valid()) {
      if (hand_over(holder, request)) return InstanceClaim(AlreadyRunning{});
    } else if (holder.connect_error == ECONNREFUSED) {
      (void)::unlink(path.c_str());
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return fail("Another Quenvar holds the instance socket but does not answer");
}

std::string display_name() {
  // DISPLAY is preferred, then WAYLAND_DISPLAY; with neither, the display part is empty, e.g.
  // "quenvar-1000-" and "instance-.sock".
  return env_value("DISPLAY").or_else([] { return env_value("WAYLAND_DISPLAY"); }).value_or("");
}

fs::path runtime_folder() {
  // Without any home the root's place still keeps the socket's path absolute.
  return xdg_runtime_dir().or_else(xdg_cache_home).value_or("/.cache");
}

}  // namespace

InstanceAddresses instance_addresses() {
  std::string display = display_name();
  std::string file_part = display;
  // A '/' would split the file name into folders, so display "a/b" gives "instance-a_b.sock"; the
  // abstract name keeps the display as it is.
  for (char& c : file_part) {
    if (c == '/') c = '_';
  }
  return {.abstract_name = "quenvar-" + std::to_string(::getuid()) + "-" + display,
          .private_socket = runtime_folder() / "quenvar" / ("instance-" + file_part + ".sock")};
}

Result<InstanceClaim> claim_single_instance(const InstanceAddresses& addresses,
                                            const InstanceRequest& request) {
  // An instance that found the usual name taken listens on the private socket.
  if (auto address = file_address(addresses.private_socket)) {
    // Checked first because an earlier instance may have fallen back to the file; when nothing
    // there takes the request, the abstract name is tried.
    Holder holder = reach(*address);
    if (holder.connection.valid() && hand_over(holder, request))
      return InstanceClaim(AlreadyRunning{});
  }
  const SocketAddress address = abstract_address(addresses.abstract_name);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto listening = bind_and_listen(address);
    if (listening) return InstanceClaim(std::make_unique<InstanceListener>(std::move(*listening)));
    Holder holder = reach(address);
    // Only a known, different uid means another user holds the name. A peer whose uid could not be
    // read just fails hand_over and is waited for.
    if (holder.uid && holder.uid != ::getuid()) {
      log_error("[instance] The instance name \"" + addresses.abstract_name +
                "\" is held by a process of uid " + std::to_string(*holder.uid) +
                "; listening on " + debug_quoted(addresses.private_socket.native()) + " instead.");
      return claim_private_socket(addresses.private_socket, request);
    }
    if (holder.connection.valid() && hand_over(holder, request))
      return InstanceClaim(AlreadyRunning{});
    // The holder did not answer: it is ending, or it is no instance at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  log_error("[instance] The instance name \"" + addresses.abstract_name +
            "\" is held but nobody answers on it; listening on " +
            debug_quoted(addresses.private_socket.native()) + " instead.");
  return claim_private_socket(addresses.private_socket, request);
}

void InstanceListener::serve(std::function<void(const InstanceRequest&)> handle) {
  // Errors other than EINTR and ECONNABORTED end the loop, which is how the destructor's shutdown
  // stops it. The handler runs before "ok\n" is written, so the later instance's hand_over returns
  // only after its request was handled, or after its two-second timeout.
  thread_ = std::jthread([this, handle = std::move(handle)](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      UniqueFd peer(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer.valid()) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // the socket was shut down
      }
      if (auto uid = peer_uid(peer.get()); uid != ::getuid()) {
        log_error("[instance] Refused a request from a process of uid " +
                  (uid ? std::to_string(*uid) : std::string("unknown")) + ".");
        continue;
      }
      auto line = receive_line(peer.get(), kMaxRequestLineBytes, kAnswerTimeoutMs);
      if (!line) continue;
      auto request = decode_request(*line);
      if (!request) {
        log_error("[instance] Ignored a request it does not know.");
        continue;
      }
      handle(*request);
      (void)write_all(peer.get(), kDone);
    }
  });
}

InstanceListener::~InstanceListener() {
  // shutdown makes the blocked accept4 fail, so the thread sees the stop request; the jthread then
  // joins when it is destroyed. Removing the socket file lets the next instance bind the same
  // path.
  if (thread_.joinable()) {
    thread_.request_stop();
    ::shutdown(socket_.get(), SHUT_RDWR);  // wakes accept()
  }
  if (!socket_file_.empty()) (void)::unlink(socket_file_.c_str());
}

}  // namespace quenvar
