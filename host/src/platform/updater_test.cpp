/*
 * Tests compare_versions and offered_version directly, then check_for_update against a port
 * expected to have no listener and against a local server. OneShotServer listens on a loopback
 * port that the kernel picks, answers exactly one connection on its own thread with a fixed JSON
 * body, and joins that thread in its destructor. Since serve() waits in accept, each server must
 * receive a connection, or the destructor blocks.
 */
#include "platform/updater.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/fd.h"
#include "base/json.h"

namespace quenvar::platform {
namespace {

// Answers one request on 127.0.0.1 with `body`, then closes.
class OneShotServer {
 public:
  explicit OneShotServer(std::string body) : body_(std::move(body)) {
    listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0, so bind takes a free port, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    EXPECT_EQ(::bind(listener_.get(), raw, length), 0);
    EXPECT_EQ(::listen(listener_.get(), 1), 0);
    EXPECT_EQ(::getsockname(listener_.get(), raw, &length), 0);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  OneShotServer(const OneShotServer&) = delete;
  OneShotServer& operator=(const OneShotServer&) = delete;
  ~OneShotServer() { thread_.join(); }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/latest.json"; }

 private:
  void serve() {
    UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.valid()) return;
    // One recv of up to 4096 bytes drains the request; its content is never parsed.
    std::string request(4096, '\0');
    (void)::recv(client.get(), request.data(), request.size(), 0);
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
    // The client hangs up once it has seen enough; that is not an error here.
    std::string_view rest = answer;
    while (!rest.empty()) {
      ssize_t sent = ::send(client.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
      if (sent <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  std::string body_;
  UniqueFd listener_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

TEST(Updater, ComparesVersionsAndReadsReleaseRecords) {
  EXPECT_GT(compare_versions("v0.1.2", "0.1.1"), 0);
  EXPECT_EQ(compare_versions("0.1.1", "0.1.1"), 0);
  // "0.1.1-beta" reads as [0, 1, 1], which is below [0, 1, 10].
  EXPECT_LT(compare_versions("0.1.1-beta", "0.1.10"), 0);
  EXPECT_GT(compare_versions("1.0", "0.9.9"), 0);
  EXPECT_EQ(*offered_version({{"version", "0.2.0"}}), "0.2.0");
  EXPECT_EQ(*offered_version({{"tag_name", "v0.3.0"}}), "v0.3.0");
  EXPECT_FALSE(offered_version({{"name", "x"}}));
}

TEST(Updater, AnUnreachableEndpointRejectsTheCheck) {
  // Loopback port 9 is expected to have no listener, so the only endpoint fails.
  UpdaterSettings settings{.endpoints = {"http://127.0.0.1:9/latest.json"}};
  auto result = check_for_update(settings, "0.1.1");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Update check failed: ")) << result.error();
}

TEST(Updater, ReadsTheFeedAndRefusesOneLargerThanOneMebibyte) {
  {
    OneShotServer server(R"({"tag_name": "v0.2.0", "body": "notes"})");
    auto result = check_for_update({.endpoints = {server.url()}}, "0.1.1");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result,
              (Json{{"available", true}, {"currentVersion", "0.1.1"}, {"version", "v0.2.0"}}));
  }
  {
    // Valid JSON all the way, so only the size can fail it.
    OneShotServer server(R"({"tag_name": "v9.0.0", "padding": ")" + std::string(2 << 20, 'x') +
                         R"("})");
    auto result = check_for_update({.endpoints = {server.url()}}, "0.1.1");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Update check failed: the release feed is larger than 1 MiB");
  }
}

}  // namespace
}  // namespace quenvar::platform
