#include "google_oauth/commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "google_oauth/testing/test_support.h"
#include "platform/fake/fake_application.h"

namespace quenvar::google_oauth::test_support {
namespace {

const Command& find(const std::vector<Command>& commands, const std::string& name) {
  for (const Command& command : commands) {
    if (command.name == name) return command;
  }
  throw std::runtime_error("no command " + name);
}

// Each waits on the secret store, which must never hold the UI thread.
TEST(GoogleCommands, AllRunAsTasks) {
  auto commands = google_commands(std::make_shared<FakeSecretStore>());
  ASSERT_EQ(commands.size(), 3u);
  for (const Command& command : commands) {
    EXPECT_EQ(command.mode, RunMode::kTask) << command.name;
    EXPECT_TRUE(command.args.empty()) << command.name;
  }
}

TEST(GoogleCommands, StatusAndDisconnectAnswerJsonFromTheGivenStore) {
  GoogleSandbox sandbox;
  auto store = std::make_shared<FakeSecretStore>();
  auto commands = google_commands(store);
  platform::FakeApplication app;
  CommandContext context{app, "main"};
  Args none;

  OutputCapture capture;
  EXPECT_EQ(find(commands, "is_google_connected").body(none, context), Json(false));
  store->put_tokens("");
  EXPECT_EQ(find(commands, "is_google_connected").body(none, context), Json(true));
  EXPECT_EQ(find(commands, "disconnect_google_suite").body(none, context),
            Json("Disconnected from Google Suite"));
  EXPECT_FALSE(store->tokens());
  // Without a client id the connect command fails before any listener opens.
  EXPECT_EQ(find(commands, "connect_google_suite").body(none, context),
            Result<Json>(fail("Missing environment variable: GOOGLE_CLIENT_ID")));
}

}  // namespace
}  // namespace quenvar::google_oauth::test_support
