/*
 * Drives wait_for_redirect from a second thread against real loopback sockets. It checks the
 * connection cap, the per-connection read timeout, the 400 answer to a wrong state, and a request
 * line split across two sends.
 */
#include "google_oauth/redirect_wait.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "base/fd.h"

namespace quenvar::google_oauth {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

UniqueFd connect_to(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // connect succeeds even while the waiter is not accepting, because the kernel queues the
  // connection on the listener.
  EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  return fd;
}

std::string answer_to(int fd, std::string_view request) {
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[256];
  // Reads until the waiter closes the connection, which happens once it is marked finished and
  // erased.
  for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  return answer;
}

TEST(RedirectWait, ConnectionsBeyondTheCapWaitTheirTurnAndARequestMayComeInPieces) {
  // Port 0 lets the system pick a free port, which local_port reads back.
  auto listener = LoopbackListener::bind(0);
  ASSERT_TRUE(listener) << listener.error();
  const std::uint16_t port = *listener->local_port();
  const milliseconds read_timeout(500);
  Result<std::optional<StatefulRequest>> result;
  std::thread waiter([&] {
    result = wait_for_redirect(*listener, "the-state",
                               {.deadline = steady_clock::now() + std::chrono::seconds(20),
                                .read_timeout = read_timeout,
                                .max_open = 2});
  });

  // Two silent connections fill the waiter; a third is served only once
  // their time is up.
  UniqueFd silent_one = connect_to(port), silent_two = connect_to(port);
  UniqueFd forged = connect_to(port);
  const auto sent = steady_clock::now();
  EXPECT_TRUE(answer_to(forged.get(), "GET /?state=guessed&code=x HTTP/1.1\r\n\r\n")
                  .starts_with("HTTP/1.1 400 Bad Request\r\n"));
  // The forged request is answered only after the two silent connections expire at 500 ms; 100 ms
  // of slack absorbs scheduling.
  EXPECT_GE(steady_clock::now() - sent, read_timeout - milliseconds(100));

  UniqueFd browser = connect_to(port);
  const std::string_view first = "GET /cb?code=c&sta", rest = "te=the-state HTTP/1.1\r\n\r\n";
  ::send(browser.get(), first.data(), first.size(), MSG_NOSIGNAL);
  // The pause lets the waiter see the first piece. It has no line feed, so the connection stays
  // open for more.
  std::this_thread::sleep_for(milliseconds(50));
  ::send(browser.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
  waiter.join();

  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(*result);
  EXPECT_EQ((*result)->first_line, "GET /cb?code=c&state=the-state HTTP/1.1");
}

}  // namespace
}  // namespace quenvar::google_oauth
