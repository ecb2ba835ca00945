/*
 * The host's commands about the application and the calling window, each run immediately. Every
 * body reads its arguments through `Args` and passes any failed read on as the command's error.
 * The window commands act only on the window that sent the call, which they look up by
 * `context.caller`.
 */
#include "lib/app_commands.h"

#include <cstdint>

#include "config/app_config.h"
#include "platform/application.h"
#include "window/placement.h"

namespace quenvar {

std::string greeting(const std::string& name) {
  return "Hello, " + name + "! You've been greeted by the Quenvar host.";
}

std::vector<Command> app_commands() {
  return {
      {.name = "greet",
       .args = {{"name", ArgType::kText}},
       .mode = RunMode::kImmediate,
       .body = [](const Args& args, CommandContext&) -> Result<Json> {
         auto name = args.text("name");
         if (!name) return fail(name.error());
         // There are two dereferences: the first unwraps the Result and the second the value it
         // holds. For example, "Ada" gives "Hello, Ada! You've been greeted by the Quenvar host.".
         return greeting(**name);
       }},
      {.name = "get_app_version",
       .mode = RunMode::kImmediate,
       .body = [](const Args&, CommandContext&) -> Result<Json> { return config::kVersion; }},
      {.name = "set_window_height",
       // The toolkit takes sizes as int: a larger height would wrap.
       .args = {{"height", ArgType::kU32, false, INT32_MAX}},
       .mode = RunMode::kImmediate,
       .body = [](const Args& args, CommandContext& context) -> Result<Json> {
         // A caller with no window fails here, before the height is even read. The command line is
         // one such caller: it calls with an empty label, and its headless application has no
         // windows.
         auto window = context.app.window(context.caller);
         if (!window) return fail("Failed to resize window: no calling window");
         auto height = args.u32("height");
         if (!height) return fail(height.error());
         auto resized = window::set_window_height(context.app, *window, *height);
         if (!resized) return fail(resized.error());
         // A null JSON answer: success with nothing to report.
         return Json();
       }},
      // The global shortcut pressed again from the question box puts the
      // overlay away; the page asks for its own window only.
      {.name = "hide_window",
       .mode = RunMode::kImmediate,
       .body = [](const Args&, CommandContext& context) -> Result<Json> {
         auto window = context.app.window(context.caller);
         if (!window) return fail("Failed to hide window: no calling window");
         if (auto hidden = window->hide(); !hidden) {
           return fail("Failed to hide window: " + hidden.error());
         }
         return Json();
       }},
  };
}

}  // namespace quenvar
