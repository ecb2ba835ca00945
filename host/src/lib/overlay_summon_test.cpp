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

  summon_overlay(app, /*from_shortcut=*/true);
  EXPECT_TRUE(*overlay->is_visible());
  EXPECT_TRUE(*overlay->is_focused());
  ASSERT_EQ(app.deliveries.size(), 1U);
  EXPECT_EQ(app.deliveries[0].event, "overlay-summoned");
  EXPECT_EQ(app.deliveries[0].payload, Json({{"toggle", false}}));

  // Pressed again while the overlay is active: the page decides to hide it.
  summon_overlay(app, /*from_shortcut=*/true);
  EXPECT_EQ(app.deliveries.back().payload, Json({{"toggle", true}}));
  // A second start never hides it.
  summon_overlay(app, /*from_shortcut=*/false);
  EXPECT_EQ(app.deliveries.back().payload, Json({{"toggle", false}}));
}

}  // namespace
}  // namespace quenvar
