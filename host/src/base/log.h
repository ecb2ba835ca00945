// The host's log lines: progress to standard output, failures to standard
// error, each beginning with its bracketed tag path ("[sidecar]",
// "[OAuth][Connect]"). Callers pass lengths of secrets, never the secrets.
//
// Thread-safety: each line goes out in one write and is flushed at once, so
// lines of concurrent commands and threads never mix within a line.
#pragma once

#include <string_view>

namespace quenvar {

void log_info(std::string_view line);
void log_error(std::string_view line);

}  // namespace quenvar
