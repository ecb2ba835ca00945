// One running copy per user and display. The first instance listens on an
// abstract local socket named after both; a later one asks it to come forward
// ("activate") and ends instead of opening a second overlay and sidecar. The
// kernel removes an abstract socket with its process, so a crashed instance
// leaves nothing behind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "base/fd.h"
#include "base/result.h"

namespace quenvar {

// The socket name for this user and display ("quenvar-<uid>-<display>").
std::string instance_socket_name();

// The first instance's listening socket.
class InstanceListener {
 public:
  explicit InstanceListener(UniqueFd socket) : socket_(std::move(socket)) {}
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;
  // Stops serving and closes the socket.
  ~InstanceListener();

  // Calls `activate` on a thread of its own for each later instance's request.
  void serve(std::function<void()> activate);

 private:
  UniqueFd socket_;
  std::jthread thread_;
};

// Another instance took the request to come forward.
struct AlreadyRunning {};

using InstanceClaim = std::variant<std::unique_ptr<InstanceListener>, AlreadyRunning>;

// Becomes the first instance under `name`, or hands the request to the one
// that is. An instance that is still ending (it holds the name but no longer
// answers) is waited for, up to a couple of seconds.
Result<InstanceClaim> claim_single_instance(const std::string& name);

}  // namespace quenvar
