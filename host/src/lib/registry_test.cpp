#include "lib/registry/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "lib/page_settings.h"
#include "platform/fake/fake_application.h"

#include "lib/command_table.h"

namespace quenvar {
namespace {

TEST(Registry, RefusesADuplicateName) {
  Registry registry;
  ASSERT_TRUE(registry.add({.name = "greet"}));
  EXPECT_EQ(registry.add({.name = "greet"}).error(), "command already registered: greet");
  EXPECT_EQ(registry.find("Greet"), nullptr);
}

TEST(CommandTable, DeclaresTheWindowAndAppCommands) {
  Registry registry = build_registry();
  struct Row {
    const char* name;
    std::vector<std::string> keys;
    RunMode mode;
  };
  for (const auto& row :
       {Row{"greet", {"name"}, RunMode::kImmediate},
        Row{"get_app_version", {}, RunMode::kImmediate},
        Row{"set_window_height", {"height"}, RunMode::kImmediate},
        Row{"hide_window", {}, RunMode::kImmediate},
        Row{"open_auth_window", {}, RunMode::kTask}, Row{"close_auth_window", {}, RunMode::kTask},
        Row{"open_settings_window", {}, RunMode::kTask},
        Row{"close_settings_window", {}, RunMode::kTask}}) {
    const Command* command = registry.find(row.name);
    ASSERT_NE(command, nullptr) << row.name;
    std::vector<std::string> keys;
    for (const auto& arg : command->args) keys.push_back(arg.key);
    EXPECT_EQ(keys, row.keys) << row.name;
    EXPECT_EQ(command->mode, row.mode) << row.name;
  }
}

TEST(PageSettings, RuntimeSettingsComeFromTheEnvironmentAndTheTokenFromStartUp) {
  ::setenv("QUENVAR_OPENAI_API_BASE", "http://127.0.0.1:9999", 1);
  ::setenv("QUENVAR_XAI_API_BASE", "", 1);  // empty counts as unset
  ::unsetenv("QUENVAR_SOURCE_URL");
  ::setenv("QUENVAR_ACCOUNTS_URL", "https://proj.example", 1);
  ::unsetenv("QUENVAR_ACCOUNTS_KEY");
  Json settings = runtime_settings();
  ::unsetenv("QUENVAR_OPENAI_API_BASE");
  ::unsetenv("QUENVAR_XAI_API_BASE");
  ::unsetenv("QUENVAR_ACCOUNTS_URL");
  EXPECT_EQ(settings["apiBases"]["openai"], "http://127.0.0.1:9999");
  EXPECT_TRUE(settings["apiBases"]["xai"].is_null());
  EXPECT_TRUE(settings["sourceUrl"].is_null());
  EXPECT_EQ(settings["accounts"]["url"], "https://proj.example");
  EXPECT_TRUE(settings["accounts"]["key"].is_null());

  platform::FakeApplication app;
  CommandContext context{app, "main"};
  auto token_of = [&](const Registry& registry) {
    return *registry.find("get_sidecar_token")->body(Args{}, context);
  };
  auto token = new_sidecar_token();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 64U);
  EXPECT_NE(*token, *new_sidecar_token());
  EXPECT_EQ(token_of(build_registry({.sidecar_token = *token})), Json(*token));
  EXPECT_TRUE(token_of(build_registry()).is_null());
}

}  // namespace
}  // namespace quenvar
