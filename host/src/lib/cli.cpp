/*
 * Runs one host command from the command line. The arguments are parsed as JSON, taken from the
 * command line, from standard input, or `{}` by default. The command then goes through the same
 * Dispatcher and host registry as the pages, on a headless Application that has no windows and
 * runs tasks on the spot. The process-streams wrapper points standard output at standard error
 * while the command runs, then prints only the result on the real standard output.
 */
#include "lib/cli.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>

#include "config/app_config.h"
#include "lib/command_table.h"
#include "platform/dispatcher.h"

namespace quenvar {

namespace {

constexpr const char* kNoWindows = "windows are not available from the command line";

// An application without a display: no windows, tasks run on the caller.
class HeadlessApplication final : public platform::Application {
 public:
  platform::WindowPtr window(std::string_view) override { return nullptr; }
  std::vector<platform::WindowPtr> windows() override { return {}; }
  Result<platform::WindowPtr> create_window(const platform::WindowOptions&) override {
    return fail(kNoWindows);
  }
  Result<std::optional<platform::Monitor>> primary_monitor() override { return fail(kNoWindows); }
  Result<std::vector<platform::Monitor>> monitors() override { return fail(kNoWindows); }
  // Running the work and its completion on the caller is what lets run_cli_call read `status`
  // right after dispatch.
  void run_task(std::function<void()> work, std::function<void()> done) override {
    work();
    done();
  }
  void deliver_event(std::string_view, std::string_view, const Json&) override {}
  Result<> open_in_default_handler(const std::string&) override { return fail(kNoWindows); }
  Result<bool> confirm(const std::string&, const std::string&, const std::string&) override {
    return fail(kNoWindows);
  }
  std::string framework_version() const override { return "headless"; }
};

constexpr const char* kUsage = "usage: quenvar call COMMAND [JSON-ARGUMENTS | -]";

}  // namespace

int run_cli_call(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err) {
  // Status 2 for a usage error; 1 for bad JSON or a failed command.
  if (args.empty() || args.size() > 2) {
    err << kUsage << '\n';
    return 2;
  }
  std::string text = args.size() == 2 ? args[1] : "{}";
  if (text == "-") text.assign(std::istreambuf_iterator<char>(in), {});
  // The non-throwing parse: bad input gives a discarded value instead of an exception.
  Json arguments = Json::parse(text, nullptr, false);
  if (arguments.is_discarded()) {
    err << "invalid JSON arguments for command " << args[0] << '\n';
    return 1;
  }

  HeadlessApplication app;
  Registry host_commands = build_registry();
  Registry no_framework_commands;
  platform::Dispatcher dispatcher(app, host_commands, no_framework_commands, config::app_config());
  int status = 1;
  dispatcher.dispatch("", args[0], arguments, [&](Result<Json> result) {
    if (result) {
      // Pretty-printed with two spaces; invalid UTF-8 is replaced rather than thrown on.
      out << result->dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
      status = 0;
    } else {
      err << result.error() << '\n';
    }
  });
  return status;
}

int run_cli_call_on_process_streams(const std::vector<std::string>& args) {
  // Flushed first, so text already buffered still reaches the real standard output.
  std::cout.flush();
  std::fflush(stdout);
  // Keeps the real standard output as result_fd, then points descriptor 1 at standard error so the
  // command's own writes go there.
  int result_fd = ::dup(STDOUT_FILENO);
  if (result_fd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::cerr << "cannot set up standard output" << std::endl;
    if (result_fd >= 0) ::close(result_fd);
    return 1;
  }
  std::ostringstream result;
  int status = run_cli_call(args, std::cin, result, std::cerr);
  std::cout.flush();
  std::fflush(stdout);
  ::dup2(result_fd, STDOUT_FILENO);
  ::close(result_fd);
  // Runs after descriptor 1 is restored, so the collected result is the only thing written to the
  // real standard output.
  std::cout << result.str() << std::flush;
  return status;
}

}  // namespace quenvar
