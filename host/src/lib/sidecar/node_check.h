// Whether Node.js can run the sidecar: it must be on PATH and version 20 or
// newer. The answer is what the overlay tells the user when it cannot.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quenvar {

inline constexpr int kMinimumNodeMajor = 20;

// What is wrong, given `node --version`'s output or why it could not run;
// nothing when the version is recent enough.
std::optional<std::string> node_problem(const Result<std::string>& version_output);

// Runs `node --version` and answers node_problem of it.
std::optional<std::string> check_node();

}  // namespace quenvar
