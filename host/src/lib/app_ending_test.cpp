/*
 * Tests the ending path with a fake sound server and a real forked child as the sidecar. Each test
 * passes an exit function that records the status instead of ending the test process.
 */
#include "lib/app_ending.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "lib/meeting_sources_fake.h"

namespace quenvar {
namespace {

// A child that sleeps until a signal arrives, so the test can check that it died by SIGKILL.
pid_t idle_child() {
  pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  return child;
}

TEST(AppEnding, AuxiliaryWindowsCloseAndTheProcessGoesOn) {
  FakeSoundServer server;
  MeetingSources sources(server.pactl(), nullptr);
  SidecarSlot slot;
  int exits = 0;
  for (const char* label : {"settings", "auth"}) {
    EXPECT_EQ(handle_close_request(label, {slot, sources}, [&](int) { ++exits; }),
              platform::CloseDecision::kAllow);
  }
  EXPECT_EQ(exits, 0);
}

TEST(AppEnding, TheOverlayGivesBackTheSoundSourceAndTheSidecarThenExitsWithZero) {
  FakeSoundServer server;
  MeetingSources sources(server.pactl(), nullptr);
  ASSERT_TRUE(sources.open({}));
  pid_t child = idle_child();
  SidecarSlot slot;
  slot.store(SidecarChild(child));
  std::vector<int> statuses;
  EXPECT_EQ(handle_close_request("main", {slot, sources},
                                 [&](int status) {
                                   // Checked inside the exit function: the sound source must
                                   // already be removed by the time the process would end.
                                   EXPECT_TRUE(server.modules.empty());
                                   statuses.push_back(status);
                                 }),
            platform::CloseDecision::kCancel);
  EXPECT_EQ(statuses, std::vector<int>{0});
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // end_app took the child out of the slot, so the slot is now empty.
  EXPECT_FALSE(slot.take());
}

TEST(AppEnding, EndsEvenWhenNothingIsHeldOrTheSourceCannotBeRemoved) {
  FakeSoundServer server;
  MeetingSources sources(server.pactl(), nullptr);
  SidecarSlot slot;
  int exits = 0;
  // The first call holds nothing at all and must still reach the exit function with status 0.
  end_app({slot, sources}, 0, [&](int status) { exits += status == 0; });
  ASSERT_TRUE(sources.open({}));
  // Here the unload is refused: the failure is only logged and the exit still runs, which makes
  // two exits in all.
  server.refuse_unload = true;
  end_app({slot, sources}, 0, [&](int status) { exits += status == 0; });
  EXPECT_EQ(exits, 2);
  server.refuse_unload = false;
}

}  // namespace
}  // namespace quenvar
