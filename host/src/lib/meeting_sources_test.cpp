/*
 * Tests MeetingSources against FakeSoundServer and ManualWatch. The tests cover the pactl argument
 * list built for a remapped monitor source, the sink names it refuses, and how leftover modules
 * are picked out of a module listing. They also cover how open, close, watch events and the
 * destructor load and unload modules. Each test changes the fake's fields (default_sink, modules,
 * refuse_unload) between calls, then reads the result back through remapped() and watch.live.
 */
#include "lib/meeting_sources.h"

#include <gtest/gtest.h>

#include "lib/meeting_sources_fake.h"

namespace quenvar {
namespace {

TEST(MeetingSources, RemapsTheSinksMonitorUnderALabelThePageKnows) {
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

// Each sink here is empty or holds a space, a quote or an embedded "master=". Any of these would
// break the single argument string or add to it, so the builder must answer no command.
TEST(MeetingSources, RefusesNamesThatCouldAddModuleArguments) {
  for (const char* sink : {"", "a b", "a'b", "x master=y", "a\"b"}) {
    EXPECT_FALSE(remap_source_command(sink, "quenvar_1").has_value()) << sink;
  }
}

// Only module 7 qualifies. Module 0 is another module type. Module 9 carries the number given as
// the second argument (50) and is left out. Module 12's source name lacks the prefix. Module 13
// has neither a master nor a numeric suffix.
TEST(MeetingSources, FindsTheSourcesOtherProcessesLeftBehind) {
  const char* listing =
      "0\tmodule-native-protocol-unix\t\t\n"
      "7\tmodule-remap-source\tmaster=speaker.monitor source_name=quenvar_meeting_audio_41 "
      "source_properties=device.description='x'\t\n"
      "9\tmodule-remap-source\tmaster=speaker.monitor source_name=quenvar_meeting_audio_50\t\n"
      "12\tmodule-remap-source\tmaster=room.monitor source_name=mic\t\n"
      "13\tmodule-remap-source\tsource_name=quenvar_meeting_audio_x";
  EXPECT_EQ(leftover_meeting_modules(listing, 50),
            (std::vector<std::pair<std::string, int>>{{"7", 41}}));
}

// Records every label passed to moved and every reason passed to lost, so tests can count the
// calls.
struct Heard {
  std::vector<std::string> moved;
  std::vector<std::string> lost;
  MeetingSourceListener listener() {
    return {.moved = [this](const std::string& label) { moved.push_back(label); },
            .lost = [this](const std::string& why) { lost.push_back(why); }};
  }
};

TEST(MeetingSources, OpensOnceOverTheDefaultOutputAndClosesWhatItOpened) {
  FakeSoundServer server;
  // Module 3 belongs to something else and must survive close.
  server.modules[3] = "master=other.monitor source_name=mic";
  ManualWatch watch;
  MeetingSources sources(server.pactl(), watch.factory());
  Heard heard;
  ASSERT_EQ(sources.open(heard.listener()).value(), std::string(kMeetingSourceLabel));
  // A second open answers the same label without loading a second module. remapped() lists
  // other.monitor (id 3) before speaker.monitor (id 20) because the fake's map is ordered by id.
  ASSERT_EQ(sources.open(heard.listener()).value(), std::string(kMeetingSourceLabel));
  EXPECT_EQ(server.remapped(), (std::vector<std::string>{"other.monitor", "speaker.monitor"}));
  // Only one watch is created across both opens, and close destroys it.
  EXPECT_EQ(watch.live, 1);
  ASSERT_TRUE(sources.close());
  EXPECT_EQ(server.remapped(), std::vector<std::string>{"other.monitor"});
  EXPECT_EQ(watch.live, 0);
}

TEST(MeetingSources, FollowsTheDefaultOutputWhenItChangesOrIsUnplugged) {
  FakeSoundServer server;
  ManualWatch watch;
  MeetingSources sources(server.pactl(), watch.factory());
  Heard heard;
  ASSERT_TRUE(sources.open(heard.listener()));

  // An event that changes nothing for the source moves nothing.
  watch.changed();
  EXPECT_TRUE(heard.moved.empty());

  // A new default sink, with the event fired, must replace the remapped master and report the
  // label once through moved.
  server.default_sink = "headphones";
  watch.changed();
  EXPECT_EQ(server.remapped(), std::vector<std::string>{"headphones.monitor"});
  EXPECT_EQ(heard.moved, std::vector<std::string>{std::string(kMeetingSourceLabel)});

  // Unplugged: the sound server drops the source with its output.
  server.modules.clear();
  // The default sink is unchanged, but the source itself is gone, so it is loaded again and moved
  // grows to two calls.
  server.default_sink = "speaker";
  watch.changed();
  EXPECT_EQ(server.remapped(), std::vector<std::string>{"speaker.monitor"});
  EXPECT_EQ(heard.moved.size(), 2U);

  // Nothing left to record: the listener hears why.
  server.modules.clear();
  // With no modules and this sink name, lost receives exactly one reason mentioning "Listening
  // stopped", and close still succeeds afterwards.
  server.default_sink = "@DEFAULT_SINK@";
  watch.changed();
  ASSERT_EQ(heard.lost.size(), 1U);
  EXPECT_NE(heard.lost[0].find("Listening stopped"), std::string::npos);
  EXPECT_TRUE(sources.close());
}

// A refused unload fails close with the fake's "Access denied" text. The source stays held, so a
// second close after the refusal is lifted unloads it and empties the fake.
TEST(MeetingSources, AFailedRemovalIsReportedAndTriedAgain) {
  FakeSoundServer server;
  ManualWatch watch;
  MeetingSources sources(server.pactl(), watch.factory());
  Heard heard;
  ASSERT_TRUE(sources.open(heard.listener()));
  server.refuse_unload = true;
  auto closed = sources.close();
  ASSERT_FALSE(closed);
  EXPECT_NE(closed.error().find("Access denied"), std::string::npos);
  server.refuse_unload = false;
  EXPECT_TRUE(sources.close());
  EXPECT_TRUE(server.modules.empty());
}

TEST(MeetingSources, ASourceGoneWithItsOutputClosesWithoutError) {
  FakeSoundServer server;
  // A null watch factory and an empty listener are both accepted. Close succeeds even though
  // unload-module answers "No such entity" for the cleared module.
  MeetingSources sources(server.pactl(), nullptr);
  ASSERT_TRUE(sources.open({}));
  server.modules.clear();
  EXPECT_TRUE(sources.close());
}

// Leaving the scope without calling close still unloads the module.
TEST(MeetingSources, TheDestructorRemovesTheSource) {
  FakeSoundServer server;
  {
    MeetingSources sources(server.pactl(), nullptr);
    ASSERT_TRUE(sources.open({}));
  }
  EXPECT_TRUE(server.modules.empty());
}

}  // namespace
}  // namespace quenvar
