#include "lib/meeting_calls.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/call_watch.h"
#include "lib/meeting_sources_fake.h"

namespace quenvar {
namespace {

// One stream as `pactl -f json list` shows it, with the fields that matter.
std::string stream(const char* client, bool corked, const char* properties) {
  return std::string("{\"index\":1,\"driver\":\"protocol-native.c\",\"client\":") + client +
         ",\"corked\":" + (corked ? "true" : "false") + ",\"properties\":{" + properties + "}}";
}

std::string listing(std::initializer_list<std::string> streams) {
  std::string text = "[";
  for (const auto& one : streams) text += (text.size() > 1 ? "," : "") + one;
  return text + "]";
}

const IsOwnProcess kOwnIs77 = [](int pid) { return pid == 77; };

TEST(MeetingCalls, AnApplicationRecordingAndPlayingIsInACall) {
  const std::string recording = listing({
      stream("\"4\"", false, R"("application.name":"Zoom","application.process.id":"1200")"),
      // The remapped monitor's own stream: a module's, without a client.
      stream("null", false, R"("media.name":"Remapped Stream")"),
      // The app's own recording (the webview's process is a child of it).
      stream("\"6\"", false, R"("application.name":"Quenvar","application.process.id":"77")"),
      stream("\"7\"", false, R"("application.process.binary":"baresip")"),
      // Paused: not recording.
      stream("\"8\"", true, R"("application.name":"Firefox")"),
      stream("\"9\"", false, R"("application.name":"Recorder")"),
  });
  const std::string playing = listing({
      stream("\"4\"", false, R"("application.name":"Zoom","application.process.id":"1201")"),
      stream("\"6\"", false, R"("application.name":"Quenvar","application.process.id":"77")"),
      stream("\"7\"", false, R"("application.process.binary":"baresip")"),
      stream("\"8\"", false, R"("application.name":"Firefox")"),
      stream("\"10\"", false, R"("application.name":"Music")"),
  });
  auto calling = calling_applications(recording, playing, kOwnIs77);
  ASSERT_TRUE(calling) << calling.error();
  EXPECT_EQ(*calling, (std::vector<std::string>{"Zoom", "baresip"}));
}

TEST(MeetingCalls, AnUnreadableListingIsAnError) {
  EXPECT_FALSE(calling_applications("Connection failure", "[]", kOwnIs77));
  EXPECT_FALSE(calling_applications("[]", "{\"a\":1}", kOwnIs77));
  EXPECT_EQ(calling_applications("[]", "[]", kOwnIs77).value(), std::vector<std::string>{});
}

TEST(MeetingCalls, ThisProcessIsItsOwn) {
  EXPECT_TRUE(is_own_process(static_cast<int>(::getpid())));
  EXPECT_FALSE(is_own_process(1));
}

struct FakeCalls {
  std::vector<std::string> calling;
  bool failing = false;
  int listed = 0;
  CallClock::Instant now{};

  CallWatch::ListCalling list() {
    return [this]() -> Result<std::vector<std::string>> {
      ++listed;
      if (failing) return fail("Connection failure");
      return calling;
    };
  }
  CallWatch::Clock clock() {
    return [this] { return now; };
  }
};

TEST(CallWatch, ACallCountsAfterTenSecondsAndEndsWhenItsStreamsGo) {
  FakeCalls sound;
  ManualWatch watch;
  CallWatch calls(sound.list(), watch.factory(), sound.clock());
  sound.calling = {"Zoom"};
  EXPECT_TRUE(calls.calls().empty());
  EXPECT_EQ(watch.live, 1);
  sound.now += std::chrono::seconds(9);
  EXPECT_TRUE(calls.calls().empty());
  sound.now += std::chrono::seconds(1);
  EXPECT_EQ(calls.calls(), std::vector<std::string>{"Zoom"});
  // Polling does not list again: only the sound server's events do.
  EXPECT_EQ(sound.listed, 1);

  // Another application joins; its ten seconds start now.
  sound.calling = {"Firefox", "Zoom"};
  watch.changed();
  EXPECT_EQ(calls.calls(), std::vector<std::string>{"Zoom"});
  sound.now += std::chrono::seconds(10);
  EXPECT_EQ(calls.calls(), (std::vector<std::string>{"Firefox", "Zoom"}));

  // Zoom hangs up and calls again: a new call, counted afresh.
  sound.calling = {"Firefox"};
  watch.changed();
  sound.calling = {"Firefox", "Zoom"};
  watch.changed();
  EXPECT_EQ(calls.calls(), std::vector<std::string>{"Firefox"});

  // A sound server that cannot be asked has no calls, and is not followed
  // until it answers again.
  sound.failing = true;
  watch.changed();
  EXPECT_TRUE(calls.calls().empty());
  EXPECT_EQ(watch.live, 0);
  sound.failing = false;
  sound.now += std::chrono::seconds(5);
  EXPECT_TRUE(calls.calls().empty());
  EXPECT_EQ(watch.live, 0);
  sound.now += CallWatch::kRetry;
  EXPECT_TRUE(calls.calls().empty());
  EXPECT_EQ(watch.live, 1);
  sound.now += kCallMinimum;
  EXPECT_EQ(calls.calls(), (std::vector<std::string>{"Firefox", "Zoom"}));
}

TEST(CallWatch, NoSoundServerAtTheStartIsAskedAgainLaterWithoutAWatch) {
  FakeCalls sound;
  sound.failing = true;
  ManualWatch watch;
  CallWatch calls(sound.list(), watch.factory(), sound.clock());
  EXPECT_TRUE(calls.calls().empty());
  EXPECT_TRUE(calls.calls().empty());
  EXPECT_EQ(sound.listed, 1);
  EXPECT_EQ(watch.live, 0);
  sound.now += CallWatch::kRetry;
  EXPECT_TRUE(calls.calls().empty());
  EXPECT_EQ(sound.listed, 2);
}

}  // namespace
}  // namespace quenvar
