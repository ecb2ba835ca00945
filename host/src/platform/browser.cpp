/*
 * Opens an address either with commands listed in the BROWSER variable or with GIO's default
 * handler for its scheme. open_in_browser splits BROWSER on ':' and gives each non-empty entry to
 * run_browser_command, stopping at the first one that spawns. Each entry is split into words by
 * GLib's shell-syntax parser and started directly from PATH, without waiting for it to finish.
 */
#include "platform/browser.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/error_text.h"
#include "base/glib_ptr.h"
#include "base/utf8.h"

namespace quenvar::platform {

namespace {

// Runs one BROWSER entry. Arguments are split like a shell would split them,
// but nothing is interpreted by a shell: the address is one argument.
Result<> run_browser_command(const std::string& command, const std::string& url) {
  int argc = 0;
  char** parsed = nullptr;
  GError* error = nullptr;
  // A parse failure, such as an unmatched quote, fails only this entry; the caller goes on to the
  // next one.
  if (g_shell_parse_argv(command.c_str(), &argc, &parsed, &error) == FALSE) {
    return fail(error_text(error));
  }
  GStrvPtr words(parsed);

  std::vector<std::string> args;
  bool placed = false;
  for (int i = 0; i < argc; ++i) {
    std::string arg = words.get()[i];
    // Only a word that is exactly "%s" is replaced, and every such word is; a word like "--url=%s"
    // passes through unchanged.
    if (arg == "%s") {
      arg = url;
      placed = true;
    }
    args.push_back(std::move(arg));
  }
  if (!placed) args.push_back(url);

  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // argv points into the strings of `args`, so `args` must not change until g_spawn_async has
  // returned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself.
  if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    &error) == FALSE) {
    return fail(error_text(error));
  }
  return {};
}

}  // namespace

Result<> open_in_browser(const std::string& url) {
  const char* browser = std::getenv("BROWSER");
  // An empty, unset or non-UTF-8 BROWSER skips the list and uses the desktop handler.
  if (browser != nullptr && *browser != '\0' && is_valid_utf8(browser)) {
    // This stays the answer only when every entry is empty, e.g. BROWSER=":".
    Result<> last = fail("BROWSER names no command");
    std::string_view rest = browser;
    while (true) {
      auto colon = rest.find(':');
      // With no colon left, substr takes the rest, so the last entry is handled like the others.
      std::string entry(rest.substr(0, colon));
      if (!entry.empty()) {
        last = run_browser_command(entry, url);
        if (last) return last;
      }
      // After the last entry, the error of the last entry that failed is returned, e.g. the spawn
      // error naming "/nonexistent/two".
      if (colon == std::string_view::npos) return last;
      rest.remove_prefix(colon + 1);
    }
  }

  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error) == FALSE) {
    return fail(error_text(error, "no handler for the address"));
  }
  return {};
}

}  // namespace quenvar::platform
