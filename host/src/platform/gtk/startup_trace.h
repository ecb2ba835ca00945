// Start-up milestones for the benchmarks: with QUENVAR_TRACE_LOAD set, each
// step logs "[platform] Start-up: <step> at <ms> ms", counted from the
// process's own start, so a launch's time can be split between the host,
// GTK and WebKit without a profiler.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace quenvar::platform::gtk {

void trace_startup(std::string_view step);

// With QUENVAR_TRACE_LOAD set, logs "[platform] Load event of window <label>
// at <ms>": the page's load event by the page's own clock (milliseconds since
// the epoch), the moment a benchmark also reads from a browser's page, so
// that both launches are timed by one method.
void trace_load_event(WebKitWebView* view, const std::string& label);

}  // namespace quenvar::platform::gtk
