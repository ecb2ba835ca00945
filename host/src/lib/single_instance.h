// One running copy per user and display. The first instance listens on an
// abstract local socket named after both; a later one hands it its request
// (come forward, toggle the overlay, ask a question; lib/instance_request.h)
// and ends instead of opening a second overlay and sidecar. The
// kernel removes an abstract socket with its process, so a crashed instance
// leaves nothing behind.
//
// Abstract sockets have no permissions: any local user may bind or connect to
// any name. Both sides therefore check who is on the other end (SO_PEERCRED):
// the instance serves only its own user, and a later one trusts only an answer
// from its own user. When another user holds the usual name, the instance
// listens on a socket file in a folder only this user can enter instead.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "base/fd.h"
#include "base/result.h"
#include "lib/instance_request.h"

namespace quenvar {

struct InstanceAddresses {
  // "quenvar-<uid>-<display>", in the abstract namespace.
  std::string abstract_name;
  // "<runtime folder>/quenvar/instance-<display>.sock", in a 0700 folder.
  std::filesystem::path private_socket;
};

// The addresses for this user and display. The runtime folder is
// $XDG_RUNTIME_DIR, else the user's cache folder.
InstanceAddresses instance_addresses();

// The first instance's listening socket.
class InstanceListener {
 public:
  // `socket_file` is removed when the listener goes (empty for an abstract
  // socket).
  InstanceListener(UniqueFd socket, std::filesystem::path socket_file = {})
      : socket_(std::move(socket)), socket_file_(std::move(socket_file)) {}
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;
  // Stops serving and closes the socket.
  ~InstanceListener();

  // Calls `handle` on a thread of its own for each later instance's request
  // from this user; connections of other users, and lines that are no
  // request, are closed unanswered.
  void serve(std::function<void(const InstanceRequest&)> handle);

 private:
  UniqueFd socket_;
  std::filesystem::path socket_file_;
  std::jthread thread_;
};

// Another instance of this user took the request.
struct AlreadyRunning {};

using InstanceClaim = std::variant<std::unique_ptr<InstanceListener>, AlreadyRunning>;

// Becomes the first instance, or hands `request` to the one that is. An
// instance that is still ending (it holds the name but no longer answers) is
// waited for, up to a couple of seconds.
Result<InstanceClaim> claim_single_instance(const InstanceAddresses& addresses,
                                            const InstanceRequest& request = {});

}  // namespace quenvar
