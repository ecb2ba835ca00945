// Start-up milestones for the benchmarks: with QUENVAR_TRACE_LOAD set, each
// step logs "[platform] Start-up: <step> at <ms> ms", counted from the
// process's own start, so a launch's time can be split between the host,
// GTK and WebKit without a profiler.
#pragma once

#include <string_view>

namespace quenvar::platform::gtk {

void trace_startup(std::string_view step);

}  // namespace quenvar::platform::gtk
