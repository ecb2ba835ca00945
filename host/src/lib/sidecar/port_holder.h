// Who listens on a loopback TCP port, for telling the user which program
// keeps the sidecar from starting. Read from /proc: the kernel's socket tables
// name the listener's user and socket inode; the process is found among those
// whose descriptors this user may read.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

struct PortListener {
  uid_t uid = 0;
  unsigned long inode = 0;
};

// The listening socket on `port` that connections to 127.0.0.1 reach (bound to
// a 127.x address, to any address, or to the IPv6 equivalents), from the text
// of /proc/net/tcp or /proc/net/tcp6.
std::optional<PortListener> find_port_listener(std::string_view proc_net_tcp, int port);

struct PortHolder {
  uid_t uid = 0;
  std::string user;          // the account name, or "uid N"
  std::optional<pid_t> pid;  // when its process could be seen
  std::string command;       // its command line, when its process could be seen
};

// The current holder of 127.0.0.1:port, when the socket tables show one.
std::optional<PortHolder> port_holder(int port);

// "node dist/server.js (process 4242)", or "a program of user nobody" when
// its process is not ours to see.
std::string describe_port_holder(const std::optional<PortHolder>& holder);

}  // namespace quenvar
