#include "lib/sound_server_watch.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

TEST(SoundServerWatch, TellsTheEventsThatCanMoveTheMeetingSource) {
  const std::pair<const char*, bool> cases[] = {
      {"Event 'change' on server #-1", true},     {"Event 'remove' on sink #3", true},
      {"Event 'remove' on module #24", true},     {"Event 'change' on sink-input #12", false},
      {"Event 'new' on source-output #7", false}, {"Event 'remove' on sink-input #12", false},
      {"Event 'change' on sink #3", false},
  };
  for (const auto& [line, moves] : cases) EXPECT_EQ(moves_meeting_source(line), moves) << line;
}

}  // namespace
}  // namespace quenvar
