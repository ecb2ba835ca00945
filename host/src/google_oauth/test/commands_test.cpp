/*
 * Checks the three Google commands: how each is registered with its run mode, and what each
 * answers in a sandbox with no settings or stored tokens.
 */
#include "google_oauth/commands.h"

#include <gtest/gtest.h>

#include "google_oauth/test/test_support.h"
#include "platform/fake/fake_application.h"

namespace quenvar::google_oauth::test_support {
namespace {

const Command& find(const std::vector<Command>& commands, const std::string& name) {
  for (const Command& command : commands) {
    if (command.name == name) return command;
  }
  // Throwing names the missing command in the test failure instead of reading past the list.
  throw std::runtime_error("no command " + name);
}

TEST(GoogleCommands, AreRegisteredWithTheirRunModes) {
  auto commands = google_commands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(find(commands, "connect_google_suite").mode, RunMode::kTask);
  EXPECT_EQ(find(commands, "is_google_connected").mode, RunMode::kImmediate);
  EXPECT_EQ(find(commands, "disconnect_google_suite").mode, RunMode::kTask);
  for (const Command& command : commands) EXPECT_TRUE(command.args.empty()) << command.name;
}

TEST(GoogleCommands, StatusAndDisconnectAnswerJson) {
  GoogleSandbox sandbox;
  auto commands = google_commands();
  platform::FakeApplication app;
  CommandContext context{app, "main"};
  Args none;

  // Captures standard output and error for the rest of the test, so the commands' printing stays
  // out of the test log.
  OutputCapture capture;
  // With nothing stored, status is false and disconnect still reports success.
  EXPECT_EQ(find(commands, "is_google_connected").body(none, context), Json(false));
  EXPECT_EQ(find(commands, "disconnect_google_suite").body(none, context),
            Json("Disconnected from Google Suite"));
  // Without a client id the connect command fails before any listener opens.
  EXPECT_EQ(find(commands, "connect_google_suite").body(none, context),
            Result<Json>(fail("Missing environment variable: GOOGLE_CLIENT_ID")));
}

}  // namespace
}  // namespace quenvar::google_oauth::test_support
