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

// run_cli_call on the process's own streams, with standard output reserved
// for the result: while the command runs, whatever the host writes to
// standard output (its progress log lines) goes to standard error instead, so
// that `quenvar call list_uploaded_files | jq .` sees JSON only.
int run_cli_call_on_process_streams(const std::vector<std::string>& args);

}  // namespace quenvar
