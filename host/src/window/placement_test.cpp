/*
 * Drives the placement functions against a fake application: the rounding of the centring
 * arithmetic, start-up placement of the main or else the first window, primary monitors away from
 * the screen origin, a window frame, a missing monitor, and height changes with their two failure
 * paths.
 */
#include "window/placement.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_application.h"

namespace quenvar::window {
namespace {

using platform::FakeApplication;
using platform::Monitor;

TEST(CentredX, RoundsTowardsZeroInSigned32BitArithmetic) {
  struct Case {
    std::int32_t monitor, window, x;
  };
  for (auto [monitor, window, x] :
       {Case{2880, 1400, 740}, Case{1439, 0, 719}, Case{2000, 2101, -50}, Case{1920, 700, 610}}) {
    EXPECT_EQ(centred_x(monitor, window), x) << monitor << " - " << window;
  }
}

TEST(SetupMainWindow, PlacesOverlayOnScaledPrimaryMonitor) {
  FakeApplication app;  // 2880 x 1800 physical at scale 2
  ASSERT_TRUE(app.create_window({.label = "main", .size = {700, 54}}));
  ASSERT_TRUE(setup_main_window(app));
  // The 700-wide window is 1400 physical at scale 2, so x = (2880 - 1400) / 2 = 740 and y is the
  // top offset 54.
  EXPECT_EQ(*app.fake("main").outer_position(), (platform::PhysicalPosition{740, 54}));
}

TEST(SetupMainWindow, FallsBackToFirstWindowAndFailsWithoutAny) {
  FakeApplication app;
  EXPECT_EQ(setup_main_window(app).error(), "No window found");
  ASSERT_TRUE(app.create_window({.label = "other", .size = {700, 54}}));
  ASSERT_TRUE(setup_main_window(app));
  // With no window labelled "main", the first window is placed the same way.
  EXPECT_EQ(app.fake("other").outer_position()->x, 740);
}

TEST(SetupMainWindow, PlacesWithinAPrimaryMonitorAwayFromTheOrigin) {
  struct Case {
    Monitor primary;
    platform::PhysicalPosition expected;
  };
  // Right of a 1920-pixel monitor, below another one, and left of the origin.
  for (auto [primary, expected] : {Case{{{1920, 0}, {1920, 1080}, 1.0}, {1920 + 610, 54}},
                                   Case{{{0, 1080}, {2880, 1800}, 2.0}, {740, 1080 + 54}},
                                   Case{{{-1920, 0}, {1920, 1080}, 1.0}, {-1920 + 610, 54}}}) {
    // A fresh app for each case, so each case's monitor replaces the default one; in the first
    // case x = 1920 + (1920 - 700) / 2 = 2530.
    FakeApplication app;
    app.monitor = primary;
    ASSERT_TRUE(app.create_window({.label = "main", .size = {700, 54}}));
    ASSERT_TRUE(setup_main_window(app));
    EXPECT_EQ(*app.fake("main").outer_position(), expected);
  }
}

TEST(SetupMainWindow, CentresTheOuterSize) {
  FakeApplication app;
  app.monitor = Monitor{{500, 300}, {1920, 1080}, 1.0};
  ASSERT_TRUE(app.create_window({.label = "main", .size = {700, 54}}));
  app.fake("main").frame = {20, 0};
  ASSERT_TRUE(setup_main_window(app));
  // The 20-pixel frame makes the outer width 720, so x = 500 + (1920 - 720) / 2 = 1100 and y = 300
  // + 54 = 354.
  EXPECT_EQ(*app.fake("main").outer_position(), (platform::PhysicalPosition{1100, 354}));
}

TEST(SetupMainWindow, WithoutPrimaryMonitorLeavesWindowWhereItIs) {
  FakeApplication app;
  app.monitor.reset();
  ASSERT_TRUE(app.create_window({.label = "main", .size = {700, 54}}));
  ASSERT_TRUE(setup_main_window(app));
  // The window stays at its initial position.
  EXPECT_EQ(*app.fake("main").outer_position(), (platform::PhysicalPosition{0, 0}));
}

TEST(SetWindowHeight, GrowsAndShrinksAtTheBottomKeepingWidthAndCentre) {
  FakeApplication app;
  ASSERT_TRUE(app.create_window({.label = "main", .size = {900, 54}}));
  auto& window = app.fake("main");
  ASSERT_TRUE(set_window_height(app, window, 600));
  // The width goes back to 700 logical pixels, dropping the 900 it had, so 700 x 600 at scale 2
  // gives 1400 x 1200 physical and x stays 740.
  EXPECT_EQ(*window.inner_size(), (platform::PhysicalSize{1400, 1200}));
  EXPECT_EQ(*window.outer_position(), (platform::PhysicalPosition{740, 54}));
  ASSERT_TRUE(set_window_height(app, window, 54));
  EXPECT_EQ(*window.inner_size(), (platform::PhysicalSize{1400, 108}));
  // The top stays at 54 after shrinking, so the height changes only at the bottom.
  EXPECT_EQ(*window.outer_position(), (platform::PhysicalPosition{740, 54}));
}

TEST(SetWindowHeight, ResizeFailureIsTheErrorAndRepositionFailureIsNot) {
  FakeApplication app;
  ASSERT_TRUE(app.create_window({.label = "main", .size = {700, 54}}));
  auto& window = app.fake("main");
  window.fail_next_move = "move refused";
  // A refused move is only logged to standard error, so the call still succeeds.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(set_window_height(app, window, 600));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to reposition window: move refused\n");

  // With the window gone, the resize itself fails and its prefixed error becomes the result.
  window.break_window();
  EXPECT_EQ(set_window_height(app, window, 54).error(),
            "Failed to resize window: the underlying window is gone");
}

}  // namespace
}  // namespace quenvar::window
