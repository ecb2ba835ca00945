/*
 * Tests the parsing of the /proc socket table against hand-built rows, and checks end to end that
 * a socket this process listens on leads back to this process. Every built row carries uid 1000
 * and inode 4242, so each case that finds a listener can check both values.
 */
#include "lib/sidecar/port_holder.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>

#include "base/fd.h"

namespace quenvar {
namespace {

// The header line is needed because find_port_listener always discards the first line.
constexpr std::string_view kHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

// Builds one row in the kernel's column layout; only the local address and the state vary, so they
// land in fields 1 and 3.
std::string table_line(std::string_view local, std::string_view state) {
  return "   0: " + std::string(local) + " 00000000:0000 " + std::string(state) +
         " 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0000000000000000 100 0 "
         "0 10 0\n";
}

TEST(PortHolder, FindsTheListenerThatLoopbackConnectionsReach) {
  // The words are written as this machine's kernel prints them (little-endian).
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP();
  struct Case {
    std::string_view local, state;
    bool found;
  };
  const Case cases[] = {
      {"0100007F:223D", "0A", true},                           // 127.0.0.1:8765
      {"00000000:223D", "0A", true},                           // 0.0.0.0:8765
      {"0101007F:223D", "0A", true},                           // 127.0.1.1:8765
      {"0100007F:223D", "01", false},                          // a connection, not a listener
      {"0100007F:223E", "0A", false},                          // another port
      {"0100A8C0:223D", "0A", false},                          // 192.168.0.1:8765
      {"00000000000000000000000000000000:223D", "0A", true},   // [::]:8765
      {"0000000000000000FFFF00000100007F:223D", "0A", true},   // [::ffff:127.0.0.1]:8765
      {"00000000000000000000000001000000:223D", "0A", false},  // [::1]:8765
  };
  for (const auto& c : cases) {
    auto found = find_port_listener(std::string(kHeader) + table_line(c.local, c.state), 8765);
    ASSERT_EQ(found.has_value(), c.found) << c.local << " " << c.state;
    if (found) {
      EXPECT_EQ(found->uid, 1000u);
      EXPECT_EQ(found->inode, 4242u);
    }
  }
  // Empty text and a row too short to have ten fields both find nothing.
  EXPECT_FALSE(find_port_listener("", 8765));
  EXPECT_FALSE(find_port_listener(std::string(kHeader) + "   0: garbage\n", 8765));
}

TEST(PortHolder, NamesThisProcessWhenItHoldsThePort) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Binding to port 0 lets the kernel choose a free port, which getsockname then reads back.
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd.get(), 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);

  // sin_port is in network order, so ntohs gives the number that is searched for in the tables.
  auto holder = port_holder(ntohs(address.sin_port));
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->uid, ::getuid());
  EXPECT_EQ(holder->pid, ::getpid());
  std::string described = describe_port_holder(holder);
  EXPECT_TRUE(described.ends_with(" (process " + std::to_string(::getpid()) + ")")) << described;
  // Expects the test binary's command line to contain "lib_tests", so this check depends on the
  // binary's name.
  EXPECT_NE(described.find("lib_tests"), std::string::npos) << described;

  // Closing the socket removes its row, so the same port is no longer found.
  fd.reset();
  EXPECT_FALSE(port_holder(ntohs(address.sin_port)));
  EXPECT_EQ(describe_port_holder(std::nullopt), "another program");
  // A holder with no pid produces the form that names only the user.
  EXPECT_EQ(describe_port_holder(PortHolder{.uid = 65534, .user = "nobody"}),
            "a program of user nobody");
}

}  // namespace
}  // namespace quenvar
