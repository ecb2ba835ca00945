#include "platform/dispatcher.h"

#include <memory>

#include "platform/grants.h"

namespace quenvar::platform {

Dispatcher::Dispatcher(Application& app, const Registry& host_commands,
                       const Registry& framework_commands, const config::AppConfig& config)
    : app_(app),
      host_commands_(host_commands),
      framework_commands_(framework_commands),
      config_(config) {}

void Dispatcher::dispatch(const std::string& caller, std::string_view name, const Json& args,
                          Reply reply) const {
  if (const Command* command = host_commands_.find(name)) {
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
    reply(command.body(*checked, context));
    return;
  }
  // The result is written by the worker and read by `done` on the UI thread;
  // run_task orders the two.
  auto result = std::make_shared<Result<Json>>();
  app_.run_task(
      [this, body = command.body, checked = std::move(*checked), caller, result] {
        CommandContext context{app_, caller};
        *result = body(checked, context);
      },
      [reply = std::move(reply), result] { reply(std::move(*result)); });
}

}  // namespace quenvar::platform
