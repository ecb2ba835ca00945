/*
 * Tests the pactl arguments that remap a sink's monitor under a given source name. Sink names that
 * are empty or hold spaces or quotes must be refused. From a module listing, the test picks out
 * the remap modules that other processes left behind.
 */
#include "lib/meeting_audio.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

TEST(MeetingAudio, RemapsTheSinksMonitorUnderALabelThePageKnows) {
  auto command = remap_source_command("alsa_output.pci-0000_00_1f.3.analog-stereo", "quenvar_1");
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(*command, (std::vector<std::string>{
                          "load-module",
                          "module-remap-source",
                          "master=alsa_output.pci-0000_00_1f.3.analog-stereo.monitor",
                          "source_name=quenvar_1",
                          "source_properties=\"device.description='Monitor of the sound "
                          "output (Quenvar)'\"",
                      }));
}

TEST(MeetingAudio, RefusesNamesThatCouldAddModuleArguments) {
  // Each of these names could add module arguments or break the quoting of the command.
  for (const char* sink : {"", "a b", "a'b", "x master=y", "a\"b"}) {
    EXPECT_FALSE(remap_source_command(sink, "quenvar_1").has_value()) << sink;
  }
}

TEST(MeetingAudio, FindsTheSourcesOtherProcessesLeftBehind) {
  const char* listing =
      "0\tmodule-native-protocol-unix\t\t\n"
      "7\tmodule-remap-source\tmaster=speaker.monitor source_name=quenvar_meeting_audio_41 "
      "source_properties=device.description='x'\t\n"
      "9\tmodule-remap-source\tmaster=speaker.monitor source_name=quenvar_meeting_audio_50\t\n"
      "12\tmodule-remap-source\tmaster=room.monitor source_name=mic\t\n"
      "13\tmodule-remap-source\tsource_name=quenvar_meeting_audio_x";
  // The result pairs each module index with the number in its source name. Only 7 qualifies: 9
  // carries this process's number 50, 12's source name lacks the prefix, and 13's suffix is not a
  // number.
  EXPECT_EQ(leftover_meeting_modules(listing, 50),
            (std::vector<std::pair<std::string, int>>{{"7", 41}}));
}

}  // namespace
}  // namespace quenvar
