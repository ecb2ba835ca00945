// Quoting texts for log lines: in double quotes, with backslash escapes for
// quotes, backslashes and control characters, so a path with odd characters
// still reads as one value: "/home/a/tokens.json".
#pragma once

#include <string>
#include <string_view>

namespace quenvar {

std::string debug_quoted(std::string_view text);

}  // namespace quenvar
