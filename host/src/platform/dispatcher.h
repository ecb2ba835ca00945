// Routes one call from a page (or the command line) to a host command or a
// framework command, and answers it exactly once.
//
// Host commands are open to every window. Framework commands run only within
// the calling window's grant. Arguments are checked before anything runs.
// Immediate commands run inside dispatch(); task commands run on a worker
// thread and are answered on the UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/app_config.h"
#include "platform/application.h"
#include "registry/registry.h"

namespace quenvar::platform {

class Dispatcher {
 public:
  using Reply = std::function<void(Result<Json>)>;

  Dispatcher(Application& app, const Registry& host_commands, const Registry& framework_commands,
             const AppConfig& config);

  // Call on the UI thread. `caller` is the calling window's label.
  void dispatch(const std::string& caller, std::string_view name, const Json& args,
                Reply reply) const;

 private:
  void run(const Command& command, const std::string& caller, const Json& args, Reply reply) const;

  Application& app_;
  const Registry& host_commands_;
  const Registry& framework_commands_;
  const AppConfig& config_;
};

}  // namespace quenvar::platform
