/*
 * Tests the command-line call on string streams, case by case, checking the status, the output and
 * the start of the error text. One more test uses the process's real streams to check that a
 * command's log line goes to standard error while only the result reaches standard output.
 */
#include "lib/cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "testing/output_capture.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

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
  // The cases cover standard input read with "-", argument errors from the shared checks, and a
  // height one past INT32_MAX. They also cover commands that need windows, a name found in neither
  // registry (the CLI's framework registry is empty), and no arguments at all.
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
      {{"set_window_height", R"({"height":2147483648})"},
       "",
       1,
       "",
       "invalid args `height` for command `set_window_height`: expected an unsigned 32-bit "
       "integer up to 2147483647, got the number 2147483648"},
      {{"open_settings_window"},
       "",
       1,
       "",
       "Failed to create settings window: windows are not available from the command line"},
      {{"close_auth_window"}, "", 0, "null\n", ""},
      {{"window.list"}, "", 1, "", "Command window.list not found"},
      {{}, "", 2, "", "usage: quenvar call"},
  };
  // Errors are compared by their start only, so the text after it may vary.
  for (const auto& c : cases) {
    auto outcome = call(c.args, c.input);
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(outcome.status, c.status) << label << ": " << outcome.err;
    // A failed call must print nothing on `out`.
    EXPECT_EQ(outcome.out, c.out) << label;
    EXPECT_TRUE(outcome.err.starts_with(c.err_start)) << label << ": " << outcome.err;
  }
}

TEST(CliCall, StandardOutputCarriesOnlyTheResult) {
  test_support::TempDir dir;
  test_support::ScopedEnv env;
  // The export goes to a temporary folder, so the file lands in its memory subfolder.
  env.set("QUENVAR_EXPORT_DIR", dir.path());
  test_support::OutputCapture streams;
  // The command logs a progress line on standard output as it runs.
  int status = run_cli_call_on_process_streams(
      {"write_conversation_to_file", R"({"conversationData":"{}","filename":"c.json"})"});
  streams.stop();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(streams.out(), "null\n");
  // The progress line arrives on standard error, although the command writes it to standard
  // output.
  EXPECT_EQ(streams.err(),
            "Conversation written to: \"" + (dir.path() / "memory" / "c.json").string() + "\"\n");
}

}  // namespace
}  // namespace quenvar
