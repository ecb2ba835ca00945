#include "lib/cli.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quenvar {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome call(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  int status = run_cli_call(args, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(CliCall, PrintsResultsAndErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err_start;
  };
  const std::vector<Case> cases{
      {{"get_app_version"}, "", 0, "\"0.1.1\"\n", ""},
      {{"greet", R"({"name":"Ada"})"},
       "",
       0,
       "\"Hello, Ada! You've been greeted by the Quenvar host.\"\n",
       ""},
      {{"greet", "-"},
       R"({"name":"Bo"})",
       0,
       "\"Hello, Bo! You've been greeted by the Quenvar host.\"\n",
       ""},
      {{"greet", "{}"}, "", 1, "", "invalid args `name` for command `greet`"},
      {{"greet", "{not json"}, "", 1, "", "invalid JSON arguments for command greet"},
      {{"GREET", R"({"name":"x"})"}, "", 1, "", "Command GREET not found"},
      {{"set_window_height", R"({"height":600})"}, "", 1, "", "Failed to resize window: "},
      {{"open_settings_window"},
       "",
       1,
       "",
       "Failed to create settings window: windows are not available from the command line"},
      {{"close_auth_window"}, "", 0, "null\n", ""},
      {{"window.list"}, "", 1, "", "Command window.list not found"},
      {{}, "", 2, "", "usage: quenvar call"},
  };
  for (const auto& c : cases) {
    auto outcome = call(c.args, c.input);
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(outcome.status, c.status) << label << ": " << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << label;
    EXPECT_TRUE(outcome.err.starts_with(c.err_start)) << label << ": " << outcome.err;
  }
}

}  // namespace
}  // namespace quenvar
