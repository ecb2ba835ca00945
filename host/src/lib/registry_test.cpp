/*
 * Tests the command registry and its typed argument container, and the command table's names,
 * argument keys and run modes. It also tests the page settings commands, with every environment
 * change confined to a ScopedEnv.
 */
#include "registry/registry.h"

#include <gtest/gtest.h>

#include "lib/command_table.h"
#include "lib/page_settings.h"
#include "platform/fake/fake_application.h"
#include "testing/scoped_env.h"

namespace quenvar {
namespace {

TEST(Registry, RefusesADuplicateName) {
  Registry registry;
  ASSERT_TRUE(registry.add({.name = "greet"}));
  EXPECT_EQ(registry.add({.name = "greet"}).error(), "command already registered: greet");
  // Lookup is case sensitive: "Greet" does not find "greet".
  EXPECT_EQ(registry.find("Greet"), nullptr);
}

// Args values keep their type. Reading a stored number as text, or text as a number, fails with
// "has another type"; a missing key fails with "was not given".
TEST(Args, AKeyLeftOutOrAskedAsAnotherTypeIsAnErrorNamingIt) {
  Args args;
  args.set("name", std::string("Ada"));
  args.set("height", std::uint32_t{40});
  EXPECT_EQ(**args.text("name"), "Ada");
  EXPECT_EQ(*args.u32("height"), 40U);
  EXPECT_EQ(args.text("label").error(), "argument \"label\" was not given");
  EXPECT_EQ(args.u32("name").error(), "argument \"name\" has another type");
  // bytes and json reads of a value of another type fail too.
  EXPECT_FALSE(args.bytes("height"));
  EXPECT_FALSE(args.json("name"));
}

TEST(CommandTable, DeclaresTheWindowAndAppCommands) {
  Registry registry = build_registry();
  struct Row {
    const char* name;
    std::vector<std::string> keys;
    RunMode mode;
  };
  // Each row gives a command's expected argument keys in order and its run mode: the auth and
  // settings window commands run as tasks, and the rest run immediately.
  for (const auto& row :
       {Row{"greet", {"name"}, RunMode::kImmediate},
        Row{"get_app_version", {}, RunMode::kImmediate},
        Row{"set_window_height", {"height"}, RunMode::kImmediate},
        Row{"hide_window", {}, RunMode::kImmediate}, Row{"open_auth_window", {}, RunMode::kTask},
        Row{"close_auth_window", {}, RunMode::kTask},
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
  test_support::ScopedEnv env;
  env.set("QUENVAR_OPENAI_API_BASE", "http://127.0.0.1:9999");
  env.set("QUENVAR_XAI_API_BASE", "");  // empty counts as unset
  env.unset("QUENVAR_SOURCE_URL");
  env.set("QUENVAR_ACCOUNTS_URL", "https://proj.example");
  env.unset("QUENVAR_ACCOUNTS_KEY");
  Json settings = runtime_settings();
  EXPECT_EQ(settings["apiBases"]["openai"], "http://127.0.0.1:9999");
  EXPECT_TRUE(settings["apiBases"]["xai"].is_null());
  EXPECT_TRUE(settings["sourceUrl"].is_null());
  EXPECT_EQ(settings["accounts"]["url"], "https://proj.example");
  EXPECT_TRUE(settings["accounts"]["key"].is_null());

  platform::FakeApplication app;
  CommandContext context{app, "main"};
  // Calls the get_sidecar_token body of the given registry and returns its answer.
  auto token_of = [&](const Registry& registry) {
    return *registry.find("get_sidecar_token")->body(Args{}, context);
  };
  auto token = new_sidecar_token();
  ASSERT_TRUE(token);
  // 32 random bytes in hex make 64 characters, and two calls give different tokens.
  EXPECT_EQ(token->size(), 64U);
  EXPECT_NE(*token, *new_sidecar_token());
  EXPECT_EQ(token_of(build_registry({.sidecar_token = *token})), Json(*token));
  // A registry built without a token answers null.
  EXPECT_TRUE(token_of(build_registry()).is_null());
}

// The proof key is the sidecar's own secret: a new one each launch, unlike
// the token never sent in a request, and only to the windows granted it.
TEST(PageSettings, TheSidecarProofKeyIsNewEachLaunchUnlessTheEnvironmentGivesOne) {
  platform::FakeApplication app;
  CommandContext context{app, "main"};
  auto key_of = [&](const Registry& registry) {
    const Command* command = registry.find("get_sidecar_proof_key");
    // The command must exist and need a grant. If it is missing, the lambda returns an empty Json
    // so the test fails on the comparison instead of crashing.
    EXPECT_TRUE(command != nullptr && command->needs_grant);
    return command != nullptr ? *command->body(Args{}, context) : Json();
  };
  test_support::ScopedEnv env;
  // Unset first, so that a developer's own variable cannot make the two keys equal.
  env.unset("QUENVAR_SIDECAR_PROOF_KEY");
  auto key = new_sidecar_proof_key();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 64U);
  EXPECT_NE(*key, *new_sidecar_proof_key());
  EXPECT_EQ(key_of(build_registry({.sidecar_token = "t", .sidecar_proof_key = *key})), Json(*key));
  // Without a proof key, the command answers null even when a token is set.
  EXPECT_TRUE(key_of(build_registry({.sidecar_token = "t"})).is_null());

  // A sidecar started outside the app (development, tests) shares it this way.
  env.set("QUENVAR_SIDECAR_PROOF_KEY", "given-by-the-developer");
  // The environment value is returned as it is, with no length or format check.
  auto given = new_sidecar_proof_key();
  ASSERT_TRUE(given);
  EXPECT_EQ(*given, "given-by-the-developer");
}

}  // namespace
}  // namespace quenvar
