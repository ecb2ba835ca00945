#include "lib/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace quenvar {
namespace {

TEST(SingleInstance, ALaterInstanceActivatesTheFirstAndTheNameFreesWithIt) {
  const std::string name = "quenvar-test-" + std::to_string(::getpid());
  auto first = claim_single_instance(name);
  ASSERT_TRUE(first) << first.error();
  auto* listener = std::get_if<std::unique_ptr<InstanceListener>>(&*first);
  ASSERT_NE(listener, nullptr);
  std::atomic<int> activations = 0;
  (*listener)->serve([&] { ++activations; });

  for (int expected : {1, 2}) {
    auto later = claim_single_instance(name);
    ASSERT_TRUE(later) << later.error();
    EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(*later));
    EXPECT_EQ(activations, expected);
  }

  listener->reset();  // the first instance ends
  auto next = claim_single_instance(name);
  ASSERT_TRUE(next) << next.error();
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceListener>>(*next));
}

TEST(SingleInstance, TheNameSaysWhoseAndWhichDisplay) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("DISPLAY", ":7", 1);
  EXPECT_EQ(instance_socket_name(), "quenvar-" + std::to_string(::getuid()) + "-:7");
  if (old != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
  else ::unsetenv("DISPLAY");
}

}  // namespace
}  // namespace quenvar
