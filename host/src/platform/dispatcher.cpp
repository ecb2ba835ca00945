#include "platform/dispatcher.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/grants.h"

namespace quenvar::platform {

namespace {

// The one place where a command body's exception is caught: it becomes that
// call's error, so neither a page nor the command line can end the host, and
// nothing is thrown through the GLib callbacks that run dispatch and replies.
Result<Json> run_guarded(const CommandBody& body, std::string_view name, const Args& args,
                         CommandContext& context) noexcept {
  std::string what;
  try {
    return body(args, context);
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
    what = "unknown exception";
  }
  std::string text = "Internal error in " + std::string(name) + ": " + what;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  return fail(text);
}

}  // namespace

Dispatcher::Dispatcher(Application& app, const Registry& host_commands,
                       const Registry& framework_commands, const AppConfig& config)
    : app_(app),
      host_commands_(host_commands),
      framework_commands_(framework_commands),
      config_(config) {}

void Dispatcher::dispatch(const std::string& caller, std::string_view name, const Json& args,
                          Reply reply) const {
  if (const Command* command = host_commands_.find(name)) {
    if (command->needs_grant && !is_granted(config_, caller, name)) {
      reply(fail(not_allowed_error(name, caller)));
      return;
    }
    run(*command, caller, args, std::move(reply));
    return;
  }
  if (const Command* command = framework_commands_.find(name)) {
    if (!is_granted(config_, caller, name)) {
      reply(fail(not_allowed_error(name, caller)));
      return;
    }
    run(*command, caller, args, std::move(reply));
    return;
  }
  reply(fail(unknown_command_error(name)));
}

void Dispatcher::run(const Command& command, const std::string& caller, const Json& args,
                     Reply reply) const {
  auto checked = Registry::read_args(command, args);
  if (!checked) {
    reply(fail(checked.error()));
    return;
  }
  if (command.mode == RunMode::kImmediate) {
    CommandContext context{app_, caller};
    reply(run_guarded(command.body, command.name, *checked, context));
    return;
  }
  // The result is written by the worker and read by `done` on the UI thread;
  // run_task orders the two.
  auto result = std::make_shared<Result<Json>>();
  app_.run_task(
      [this, body = command.body, name = command.name, checked = std::move(*checked), caller,
       result] {
        CommandContext context{app_, caller};
        *result = run_guarded(body, name, checked, context);
      },
      [reply = std::move(reply), result] { reply(std::move(*result)); });
}

}  // namespace quenvar::platform
