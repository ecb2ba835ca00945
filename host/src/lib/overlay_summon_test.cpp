#include "lib/overlay_summon.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_application.h"

namespace quenvar {
namespace {

TEST(OverlaySummon, ShowsAndFocusesAHiddenOverlayAndTellsThePageWhetherToToggle) {
  platform::FakeApplication app;
  ASSERT_TRUE(app.create_window({.label = "main"}));
  auto overlay = app.window("main");
  ASSERT_TRUE(overlay->hide());

  summon_overlay(app, Summon::kToggle);
  EXPECT_TRUE(*overlay->is_visible());
  EXPECT_TRUE(*overlay->is_focused());
  ASSERT_EQ(app.deliveries.size(), 1U);
  EXPECT_EQ(app.deliveries[0].event, "overlay-summoned");
  EXPECT_EQ(app.deliveries[0].payload, Json({{"toggle", false}, {"asked", false}}));

  // Pressed again while the overlay is active: the page decides to hide it.
  summon_overlay(app, Summon::kToggle);
  EXPECT_EQ(app.deliveries.back().payload, Json({{"toggle", true}, {"asked", false}}));
  // A second start never hides it.
  summon_overlay(app, Summon::kActivate);
  EXPECT_EQ(app.deliveries.back().payload, Json({{"toggle", false}, {"asked", false}}));
}

TEST(OverlaySummon, AnAskedTextWaitsForThePageWhichTakesItOnce) {
  platform::FakeApplication app;
  ASSERT_TRUE(app.create_window({.label = "main"}));
  auto overlay = app.window("main");
  ASSERT_TRUE(overlay->hide());
  AskedText asked;

  answer_instance_request(app, {.kind = InstanceRequest::Kind::kAsk, .text = "first"}, asked);
  answer_instance_request(app, {.kind = InstanceRequest::Kind::kAsk, .text = "second"}, asked);
  EXPECT_TRUE(*overlay->is_visible());
  // Asked while active, the overlay stays: asking never hides it.
  EXPECT_EQ(app.deliveries.back().payload, Json({{"toggle", false}, {"asked", true}}));
  EXPECT_EQ(asked.take(), "second");  // the latest question is the one meant
  EXPECT_EQ(asked.take(), std::nullopt);

  answer_instance_request(app, {.kind = InstanceRequest::Kind::kToggle}, asked);
  EXPECT_EQ(app.deliveries.back().payload, Json({{"toggle", true}, {"asked", false}}));
  EXPECT_EQ(asked.take(), std::nullopt);
}

}  // namespace
}  // namespace quenvar
