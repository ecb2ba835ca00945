/*
 * Opens and closes the sign-in and settings windows through `platform::Application` and wraps
 * those actions as registry commands. `open_window` looks the window up by its label. A window
 * that still answers is shown if hidden and then focused; one that does not is closed and created
 * anew, then centred. Each `WindowTexts` set supplies the log lines and error prefixes of one
 * window. `window_commands` builds five task commands: the four open and close commands and a
 * confirmation dialog.
 */
#include "lib/window_commands.h"

#include "base/log.h"
#include "config/app_config.h"

namespace quenvar {

// The error fields are prefixes, each followed directly by the platform's error text.
const WindowTexts kAuthWindowTexts{
    .already_open = "[Auth] Window already open, bringing to front",
    .hidden = "[Auth] Window hidden, showing it",
    .stale = "[Auth] Window reference stale, recreating",
    .creating = "[Auth] Creating new auth window",
    .centring_failed = "[Auth] Failed to center auth window: ",
    .created = "[Auth] Auth window created successfully",
    .focus_error = "Failed to focus auth window: ",
    .show_error = "Failed to show auth window: ",
    .create_error = "Failed to create auth window: ",
    .close_error = "Failed to close auth window: ",
};

const WindowTexts kSettingsWindowTexts{
    .already_open = "[Settings] Window already open, bringing to front",
    .hidden = "[Settings] Window hidden, showing it",
    .stale = "[Settings] Window reference stale, recreating",
    .creating = "[Settings] Creating new settings window",
    .centring_failed = "[Settings] Failed to center settings window: ",
    .created = "[Settings] Settings window created successfully",
    .focus_error = "Failed to focus settings window: ",
    .show_error = "Failed to show settings window: ",
    .create_error = "Failed to create settings window: ",
    .close_error = "Failed to close settings window: ",
};

namespace {

Result<> focus(platform::Window& window, const WindowTexts& texts) {
  auto focused = window.set_focus();
  if (!focused) return fail(texts.focus_error + focused.error());
  return {};
}

// Brings an existing window forward. No value: the window no longer answers
// and must be created again.
std::optional<Result<>> reuse(platform::Window& window, const WindowTexts& texts) {
  // A window whose visibility cannot be read counts as no longer answering; a hidden one is shown
  // before focusing, and a visible one is only focused.
  auto visible = window.is_visible();
  if (!visible) return std::nullopt;
  if (*visible) {
    log_info(texts.already_open);
    return focus(window, texts);
  }
  log_info(texts.hidden);
  auto shown = window.show();
  if (!shown) return fail(texts.show_error + shown.error());
  return focus(window, texts);
}

// Adapts an action to a command body: success gives an empty Json, and a failure passes its error
// text on.
Command window_command(std::string name, std::function<Result<>(platform::Application&)> action) {
  return {
      .name = std::move(name),
      .mode = RunMode::kTask,
      .body = [action = std::move(action)](const Args&, CommandContext& context) -> Result<Json> {
        auto done = action(context.app);
        if (!done) return fail(done.error());
        return Json();
      }};
}

}  // namespace

Result<> open_window(platform::Application& app, const platform::WindowOptions& options,
                     const WindowTexts& texts) {
  if (platform::WindowPtr existing = app.window(options.label)) {
    // Any result from `reuse`, success or failure, is returned; only "no value" goes on to
    // recreate the window.
    if (auto reused = reuse(*existing, texts)) return *reused;
    // The close result is ignored, and creation may still fail if the toolkit keeps the old label
    // listed.
    log_info(texts.stale);
    (void)existing->close();
  }
  log_info(texts.creating);
  auto created = app.create_window(options);
  if (!created) return fail(texts.create_error + created.error());
  // A window that cannot be centred is only logged; opening still succeeds.
  if (auto centred = (*created)->center(); !centred) {
    log_error(std::string(texts.centring_failed) + centred.error());
  }
  log_info(texts.created);
  return {};
}

Result<> close_window(platform::Application& app, std::string_view label,
                      const WindowTexts& texts) {
  platform::WindowPtr window = app.window(label);
  // A window that is absent counts as already closed.
  if (!window) return {};
  auto closed = window->close();
  if (!closed) return fail(texts.close_error + closed.error());
  return {};
}

std::vector<Command> window_commands() {
  return {
      window_command("open_auth_window",
                     [](platform::Application& app) {
                       // The close commands use the literal labels "auth" and "settings", which
                       // must match the labels these options give; the tests find the opened
                       // windows under those labels.
                       return open_window(app, config::auth_window_options(), kAuthWindowTexts);
                     }),
      window_command(
          "close_auth_window",
          [](platform::Application& app) { return close_window(app, "auth", kAuthWindowTexts); }),
      window_command("open_settings_window",
                     [](platform::Application& app) {
                       return open_window(app, config::settings_window_options(),
                                          kSettingsWindowTexts);
                     }),
      window_command("close_settings_window",
                     [](platform::Application& app) {
                       return close_window(app, "settings", kSettingsWindowTexts);
                     }),
      // A worker waits for the user's answer; the dialog itself lives on the
      // UI thread.
      {.name = "show_confirm_dialog",
       .args = {{"title", ArgType::kText}, {"message", ArgType::kText}},
       .mode = RunMode::kTask,
       .body = [](const Args& args, CommandContext& context) -> Result<Json> {
         auto title = args.text("title");
         auto message = args.text("message");
         // Both arguments are read first; when both are missing, the title's error is the one
         // reported.
         if (!title || !message) return fail(!title ? title.error() : message.error());
         // The dialog is asked over `context.caller`, the calling window.
         auto confirmed = context.app.confirm(context.caller, **title, **message);
         if (!confirmed) return fail("Failed to show the confirmation: " + confirmed.error());
         // The answer comes back as a Json boolean, true when confirmed.
         return Json(*confirmed);
       }},
  };
}

}  // namespace quenvar
