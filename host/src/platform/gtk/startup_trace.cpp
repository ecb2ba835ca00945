/*
 * Logs start-up milestones and page load times, but only when QUENVAR_TRACE_LOAD is set.
 * trace_startup measures time on the boot clock. It subtracts the process's start, read once from
 * /proc/self/stat, from CLOCK_BOOTTIME. trace_load_event asks WebKit to evaluate a script
 * asynchronously and logs the numeric result from the completion callback. Each function reads the
 * environment variable once, on its own first call.
 */
#include "platform/gtk/startup_trace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/glib_ptr.h"
#include "base/log.h"

namespace quenvar::platform::gtk {

namespace {

// The process's start on the boot clock, in milliseconds: field 22 of
// /proc/self/stat, in clock ticks since boot. The command name (field 2)
// may hold spaces, so fields are counted after its closing parenthesis.
double process_start_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  auto closing = line.rfind(')');
  if (closing == std::string::npos) return 0;
  // Skipping ") " makes field 3 (the state) the first read. For "7 (a b) S 1 …", rfind finds the
  // last ')', so the spaces inside the name don't shift the count.
  std::istringstream fields(line.substr(closing + 2));
  std::string field;
  // If the line has fewer than 22 fields, the loop ends early and the start reads as 0.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22)
      return std::strtod(field.c_str(), nullptr) * 1000.0 /
             static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return 0;
}

double boot_clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

void trace_startup(std::string_view step) {
  // Read once per process, so setting the variable after the first call has no effect.
  static const bool enabled = std::getenv("QUENVAR_TRACE_LOAD") != nullptr;
  if (!enabled) return;
  static const double started = process_start_ms();
  char elapsed[32];
  // For example, a start of 1500 ticks at 100 ticks per second is 15000 ms; a boot clock of
  // 15320.4 ms then logs "320".
  std::snprintf(elapsed, sizeof elapsed, "%.0f", boot_clock_ms() - started);
  log_info("[platform] Start-up: " + std::string(step) + " at " + elapsed + " ms");
}

void trace_load_event(WebKitWebView* view, const std::string& label) {
  static const bool enabled = std::getenv("QUENVAR_TRACE_LOAD") != nullptr;
  if (!enabled) return;
  constexpr const char* kScript =
      "performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventStart";
  webkit_web_view_evaluate_javascript(
      view, kScript, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes ownership of the label allocated as the callback's data, so it is freed on every
        // return path.
        std::unique_ptr<std::string> window(static_cast<std::string*>(data));
        GError* raw_error = nullptr;
        GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(
            WEBKIT_WEB_VIEW(source), result, &raw_error));
        GErrorPtr error(raw_error);
        // An evaluation error or a non-number result logs nothing; the GError is freed either way.
        if (!value || !jsc_value_is_number(value.get())) return;
        char at[32];
        std::snprintf(at, sizeof at, "%.1f", jsc_value_to_double(value.get()));
        log_info("[platform] Load event of window " + *window + " at " + at);
      },
      new std::string(label));
}

}  // namespace quenvar::platform::gtk
