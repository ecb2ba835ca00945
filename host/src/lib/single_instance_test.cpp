/*
 * Tests claiming the single-instance name over an abstract Unix socket, with a private socket file
 * as the fallback. The fixture gives each test process its own addresses below a temporary folder.
 * `first` claims them as the running instance and records every request it serves in a
 * mutex-guarded vector, and further claims then act as later starts. The tests check activation
 * counts, that requests arrive unchanged and in order, that the name frees with the listener, and
 * that another user holding the name or sending requests is handled apart. The last two tests
 * check how `instance_addresses` builds both addresses from the environment.
 */
#include "lib/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "testing/other_user.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The pid in the abstract name keeps test processes that run at once from reaching each
    // other's instance; the private socket lies below the fixture's temporary folder.
    addresses_ = {.abstract_name = "quenvar-test-" + std::to_string(::getpid()),
                  .private_socket = folder_.path() / "quenvar" / "instance-:7.sock"};
  }

  // Returns nullptr when the claim failed or found an instance already running (the EXPECT has
  // recorded the failure), so callers must ASSERT on the result.
  std::unique_ptr<InstanceListener> first(std::atomic<int>& activations) {
    auto claimed = claim_single_instance(addresses_);
    EXPECT_TRUE(claimed) << claimed.error();
    auto* listener = std::get_if<std::unique_ptr<InstanceListener>>(&*claimed);
    if (listener == nullptr) return nullptr;
    (*listener)->serve([this, &activations](const InstanceRequest& request) {
      std::lock_guard lock(mutex_);
      received_.push_back(request);
      ++activations;
    });
    // Ownership passes to the test, and destroying the returned listener ends this first instance.
    return std::move(*listener);
  }

  std::vector<InstanceRequest> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  // `sun_path[0]` stays zero from the value-initialisation, which makes the address abstract, and
  // the length counts only the used bytes so no trailing zeros join the name; a 20-byte name gives
  // offsetof(sockaddr_un, sun_path) + 21.
  static sockaddr_un abstract(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
  }

  test_support::TempDir folder_;
  InstanceAddresses addresses_;
  std::mutex mutex_;
  std::vector<InstanceRequest> received_;
};

TEST_F(SingleInstanceTest, ALaterInstanceActivatesTheFirstAndTheNameFreesWithIt) {
  std::atomic<int> activations = 0;
  auto listener = first(activations);
  ASSERT_TRUE(listener);
  // The count is checked as soon as each claim returns, so a later claim must come back only after
  // the running instance handled it: 1 after the first, 2 after the second.
  for (int expected : {1, 2}) {
    auto later = claim_single_instance(addresses_);
    ASSERT_TRUE(later) << later.error();
    EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(*later));
    EXPECT_EQ(activations, expected);
  }

  listener.reset();  // the first instance ends
  // Once the listener is gone, the same addresses yield a fresh listener rather than
  // AlreadyRunning.
  auto next = claim_single_instance(addresses_);
  ASSERT_TRUE(next) << next.error();
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceListener>>(*next));
}

TEST_F(SingleInstanceTest, TheRunningInstanceGetsEachRequestAsSent) {
  std::atomic<int> activations = 0;
  auto listener = first(activations);
  ASSERT_TRUE(listener);
  // Covers a toggle, an ask text of exactly kMaxAskedTextBytes, a text holding a newline that must
  // not split the request, and a default-constructed request.
  const std::vector<InstanceRequest> sent = {
      {.kind = InstanceRequest::Kind::kToggle},
      {.kind = InstanceRequest::Kind::kAsk, .text = std::string(kMaxAskedTextBytes, 'q')},
      {.kind = InstanceRequest::Kind::kAsk, .text = "What is this?\nAnd that?"},
      {},
  };
  for (const auto& request : sent) {
    auto later = claim_single_instance(addresses_, request);
    ASSERT_TRUE(later) << later.error();
    EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(*later));
  }
  // Comparing whole vectors checks order as well as content.
  EXPECT_EQ(received(), sent);
}

TEST_F(SingleInstanceTest, AnotherUserHoldingTheNameIsNotARunningInstance) {
  if (!test_support::can_play_other_user()) GTEST_SKIP() << "needs root to act as another user";
  // Holds the usual name and answers "ok" to anything, as a squatter would.
  test_support::OtherUserProcess squatter([&](int ready) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    socklen_t length = 0;
    sockaddr_un address = abstract(addresses_.abstract_name, length);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
      ::_exit(3);
    }
    (void)!::write(ready, "x", 1);
    for (;;) {
      int peer = ::accept(fd, nullptr, nullptr);
      (void)!::write(peer, "ok\n", 3);
      ::close(peer);
    }
  });
  // `report` gives the byte the child wrote to `ready`; 'x' arrives only after bind and listen
  // succeeded, while a failed bind exits with 3 and writes nothing.
  ASSERT_EQ(squatter.report(), 'x');

  // Stderr is captured around the claim alone, to find the notice that it fell back to the private
  // socket.
  testing::internal::CaptureStderr();
  std::atomic<int> activations = 0;
  auto listener = first(activations);
  std::string logged = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(listener);
  EXPECT_NE(logged.find("[instance] The instance name \"" + addresses_.abstract_name +
                        "\" is held by a process of uid 65534; listening on \"" +
                        addresses_.private_socket.string() + "\" instead."),
            std::string::npos)
      << logged;
  // The socket's folder must be open to its owner only: its permission bits, masked to `all`,
  // equal `owner_all`.
  EXPECT_EQ(fs::status(addresses_.private_socket.parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);

  // This user's next start finds this instance, not the squatter.
  auto later = claim_single_instance(addresses_);
  // The later claim must reach this instance through the private socket, not the squatter that
  // still answers on the abstract name.
  ASSERT_TRUE(later) << later.error();
  EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(*later));
  EXPECT_EQ(activations, 1);
  listener.reset();
  // Destroying the listener removes its socket file.
  EXPECT_FALSE(fs::exists(addresses_.private_socket));
}

TEST_F(SingleInstanceTest, AnotherUsersRequestIsRefusedAndChangesNothing) {
  if (!test_support::can_play_other_user()) GTEST_SKIP() << "needs root to act as another user";
  std::atomic<int> activations = 0;
  testing::internal::CaptureStderr();
  auto listener = first(activations);
  ASSERT_TRUE(listener);
  // A client running as another user connects to the abstract name of the instance this test
  // started.
  test_support::OtherUserProcess client([&](int ready) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    socklen_t length = 0;
    sockaddr_un address = abstract(addresses_.abstract_name, length);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) ::_exit(3);
    // The instance may have closed the connection already.
    (void)!::send(fd, "activate\n", 9, MSG_NOSIGNAL);
    // A read of 0 or an error means the instance closed the connection unanswered and is reported
    // as 'x'; any answer bytes are reported as '!'.
    char answer[8];
    // The instance closes the connection unanswered.
    ssize_t n = ::read(fd, answer, sizeof answer);
    (void)!::write(ready, n <= 0 ? "x" : "!", 1);
  });
  EXPECT_EQ(client.report(), 'x') << "the instance answered another user";
  std::string logged = testing::internal::GetCapturedStderr();
  // The refused request must not reach the handler.
  EXPECT_EQ(activations, 0);
  EXPECT_NE(logged.find("[instance] Refused a request from a process of uid 65534."),
            std::string::npos)
      << logged;
}

TEST(SingleInstance, TheAddressesSayWhoseAndWhichDisplay) {
  test_support::ScopedEnv env;
  env.set("DISPLAY", ":7");
  env.set("XDG_RUNTIME_DIR", "/run/user/1000");
  InstanceAddresses addresses = instance_addresses();
  // The abstract name joins the uid and DISPLAY, and the private socket lies below
  // XDG_RUNTIME_DIR.
  EXPECT_EQ(addresses.abstract_name, "quenvar-" + std::to_string(::getuid()) + "-:7");
  EXPECT_EQ(addresses.private_socket, "/run/user/1000/quenvar/instance-:7.sock");
}

// Without a usable runtime folder the socket goes to the cache folder, and
// without any home it still has an absolute path.
TEST(SingleInstance, ThePrivateSocketFallsBackToAnAbsoluteFolder) {
  test_support::ScopedEnv env;
  env.set("DISPLAY", ":7");
  // A relative XDG_RUNTIME_DIR is not taken, so XDG_CACHE_HOME is used instead.
  env.set("XDG_RUNTIME_DIR", "relative/run");
  env.set("XDG_CACHE_HOME", "/cache");
  EXPECT_EQ(instance_addresses().private_socket, "/cache/quenvar/instance-:7.sock");
  // An empty XDG_CACHE_HOME and no HOME must still give an absolute path.
  env.set("XDG_CACHE_HOME", "");
  env.unset("HOME");
  EXPECT_TRUE(instance_addresses().private_socket.is_absolute());
}

}  // namespace
}  // namespace quenvar
