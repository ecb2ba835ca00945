/*
 * Tests `open_window`, `close_window` and the confirmation command against FakeApplication. Most
 * checks compare the log lines written to standard output, and the fake's state, across the
 * create, reuse, show-hidden, stale-recreate and refused-create paths. The confirm test calls the
 * command body directly with arguments read through the registry.
 */
#include "lib/window_commands.h"

#include <gtest/gtest.h>

#include "config/app_config.h"
#include "platform/fake/fake_application.h"

namespace quenvar {
namespace {

using platform::FakeApplication;

class AuxiliaryWindowsTest : public testing::Test {
 protected:
  // Runs `action` and returns what it wrote to standard output.
  template <typename F>
  std::string output_of(F action) {
    // An ASSERT failing inside `action` returns only from that lambda, so the capture is still
    // ended here.
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
  }

  FakeApplication app;
};

TEST_F(AuxiliaryWindowsTest, OpeningTwiceKeepsOneFocusedWindow) {
  auto options = config::settings_window_options();
  // The first open creates the window and logs two lines; the second finds it visible and only
  // brings it to the front.
  EXPECT_EQ(output_of([&] { ASSERT_TRUE(open_window(app, options, kSettingsWindowTexts)); }),
            "[Settings] Creating new settings window\n"
            "[Settings] Settings window created successfully\n");
  EXPECT_EQ(output_of([&] { ASSERT_TRUE(open_window(app, options, kSettingsWindowTexts)); }),
            "[Settings] Window already open, bringing to front\n");
  EXPECT_EQ(app.windows().size(), 1U);
  EXPECT_TRUE(*app.fake("settings").is_focused());
  const auto& made = app.fake("settings").options();
  EXPECT_EQ(made.title, "Quenvar - Advanced Settings");
  EXPECT_EQ(made.page, "/settings");
  EXPECT_EQ(made.min_size, (platform::LogicalSize{800, 600}));
  EXPECT_TRUE(made.resizable);
}

TEST_F(AuxiliaryWindowsTest, HiddenWindowIsShownAndStaleWindowRecreated) {
  auto options = config::auth_window_options();
  ASSERT_TRUE(open_window(app, options, kAuthWindowTexts));
  // Hiding the window leads the next open down the show-then-focus path.
  ASSERT_TRUE(app.fake("auth").hide());
  EXPECT_EQ(output_of([&] { ASSERT_TRUE(open_window(app, options, kAuthWindowTexts)); }),
            "[Auth] Window hidden, showing it\n");
  EXPECT_TRUE(*app.fake("auth").is_visible());

  // A broken window makes visibility unreadable, which sends the next open down the stale path.
  app.fake("auth").break_window();
  // The fake keeps the broken window listed, so re-creation meets the label
  // rule, as a real toolkit would while the close is still pending.
  auto second = [&] { return open_window(app, options, kAuthWindowTexts); };
  std::string out = output_of([&] {
    auto result = second();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Failed to create auth window: ")) << result.error();
  });
  // No "created" line follows, because creation failed after the stale window was closed.
  EXPECT_EQ(out, "[Auth] Window reference stale, recreating\n[Auth] Creating new auth window\n");
  EXPECT_TRUE(app.fake("auth").close_requested());
}

TEST_F(AuxiliaryWindowsTest, ClosedWindowIsCreatedAgain) {
  auto options = config::auth_window_options();
  ASSERT_TRUE(open_window(app, options, kAuthWindowTexts));
  EXPECT_TRUE(app.fake("auth").options().always_on_top);
  EXPECT_FALSE(app.fake("auth").options().resizable);
  app.remove_window("auth");
  EXPECT_EQ(output_of([&] { ASSERT_TRUE(open_window(app, options, kAuthWindowTexts)); }),
            "[Auth] Creating new auth window\n[Auth] Auth window created successfully\n");
}

TEST_F(AuxiliaryWindowsTest, CreateRefusalAndCloseTexts) {
  // While `refuse_create` is set, the fake's `create_window` fails with this text.
  app.refuse_create = "no display";
  testing::internal::CaptureStdout();
  auto refused = open_window(app, config::settings_window_options(), kSettingsWindowTexts);
  // Output is captured only to keep the log lines out of the test output.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(refused.error(), "Failed to create settings window: no display");

  EXPECT_TRUE(close_window(app, "settings", kSettingsWindowTexts));  // absent: succeeds
  app.refuse_create.clear();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(open_window(app, config::settings_window_options(), kSettingsWindowTexts));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(close_window(app, "settings", kSettingsWindowTexts));
  EXPECT_TRUE(app.fake("settings").close_requested());
}

TEST(ConfirmDialog, AsksOverTheCallingWindowAndAnswersTheChoice) {
  platform::FakeApplication app;
  const auto commands = window_commands();
  // Looks the command up by name and dereferences the result without a check, so the command must
  // be in the list.
  const auto& confirm = *std::ranges::find(commands, "show_confirm_dialog", &Command::name);
  EXPECT_EQ(confirm.mode, RunMode::kTask);
  auto args = Registry::read_args(confirm, {{"title", "Confirm Delete"}, {"message", "Sure?"}});
  ASSERT_TRUE(args);
  // "main" is the caller the dialog is asked over.
  CommandContext context{app, "main"};
  EXPECT_EQ(*confirm.body(*args, context), Json(true));
  app.confirm_answer = false;
  EXPECT_EQ(*confirm.body(*args, context), Json(false));
  // The fake records each question as "title: message".
  EXPECT_EQ(app.questions,
            (std::vector<std::string>{"Confirm Delete: Sure?", "Confirm Delete: Sure?"}));
  // Reading arguments without "message" must fail.
  EXPECT_FALSE(Registry::read_args(confirm, {{"title", "Confirm Delete"}}));
}

}  // namespace
}  // namespace quenvar
