// `quenvar call COMMAND [JSON-ARGUMENTS | -]`: runs one host command without
// opening windows, with the same argument checks as the pages' bridge.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quenvar {

// Prints the JSON result on `out`, or the error text on `err` and answers 1.
int run_cli_call(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err);

}  // namespace quenvar
