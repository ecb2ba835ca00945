#include "lib/registry/registry.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quenvar
