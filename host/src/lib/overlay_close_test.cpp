/*
 * Checks handle_close_request with an injected exit callback in place of the real exit, using a
 * real forked child as the sidecar.
 */
#include "lib/overlay_close.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace quenvar {
namespace {

TEST(OverlayClose, AuxiliaryWindowsCloseAndTheProcessGoesOn) {
  SidecarSlot slot;
  int exits = 0;
  for (const char* label : {"settings", "auth"}) {
    EXPECT_EQ(handle_close_request(label, slot, [&](int) { ++exits; }),
              platform::CloseDecision::kAllow);
  }
  EXPECT_EQ(exits, 0);
}

TEST(OverlayClose, OverlayKillsTheSidecarAndExitsWithZero) {
  // The child blocks in pause until a signal arrives, so only the kill from the close path ends
  // it; waitpid then confirms that the signal was SIGKILL.
  pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  SidecarSlot slot;
  slot.store(SidecarChild(child));
  std::vector<int> statuses;
  EXPECT_EQ(handle_close_request("main", slot, [&](int status) { statuses.push_back(status); }),
            platform::CloseDecision::kCancel);
  EXPECT_EQ(statuses, std::vector<int>{0});
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // The close emptied the slot through take.
  EXPECT_FALSE(slot.take());
}

// With nothing stored, closing the overlay still calls exit once with status 0.
TEST(OverlayClose, EmptySlotStillExits) {
  SidecarSlot slot;
  int exits = 0;
  handle_close_request("main", slot, [&](int status) { exits += status == 0; });
  EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace quenvar
