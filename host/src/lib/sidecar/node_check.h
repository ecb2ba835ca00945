// Whether Node.js can run the sidecar: it must be found and be version 18 or
// newer. The answer is what the overlay tells the user when it cannot.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quenvar {

inline constexpr int kMinimumNodeMajor = 18;

// The Node.js program that runs the sidecar: QUENVAR_NODE when set (a path,
// or a name looked up on PATH), else "node" from PATH.
std::string node_program();

// What is wrong, given `node --version`'s output or why it could not run;
// nothing when the version is recent enough.
std::optional<std::string> node_problem(const Result<std::string>& version_output);

// Runs `<program> --version` and answers node_problem of it; logs the
// version it found.
std::optional<std::string> check_node(const std::string& program);

}  // namespace quenvar
