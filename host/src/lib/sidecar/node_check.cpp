/*
 * Decides whether the Node.js found can run the sidecar by parsing the major version from node
 * --version output. Any failure becomes a message for the user that ends with install advice.
 * check_node runs the program through run_and_read and logs the trimmed version only when
 * node_problem finds nothing.
 */
#include "lib/sidecar/node_check.h"

#include <charconv>

#include "base/env.h"
#include "base/log.h"
#include "lib/sidecar/child_process.h"

namespace quenvar {

namespace {

// Keep the version in step with kMinimumNodeMajor.
constexpr std::string_view kHowToInstall =
    " Install Node.js 18 or newer (from your distribution's packages when they carry it, or "
    "from https://nodejs.org) and start Quenvar again.";

// Trims trailing newlines, carriage returns and spaces: "v18.19.0\r\n" becomes "v18.19.0".
std::string_view without_line_end(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string node_program() { return env_value("QUENVAR_NODE").value_or("node"); }

std::optional<std::string> node_problem(const Result<std::string>& version_output) {
  if (!version_output) {
    return "The assistant needs Node.js, which was not found." + std::string(kHowToInstall);
  }
  std::string_view text = without_line_end(*version_output);
  std::string_view digits = text.starts_with('v') ? text.substr(1) : text;
  int major = 0;
  // from_chars reads only leading digits: for "v18.19.0", after the 'v' is skipped, it stops at
  // the first dot and gives 18.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), major);
  // Output that does not start with a digit, such as "nonsense", is quoted back in the message.
  if (error != std::errc() || end == digits.data()) {
    return R"(The assistant needs Node.js, and "node --version" answered ")" + std::string(text) +
           R"(".)" + std::string(kHowToInstall);
  }
  if (major < kMinimumNodeMajor) {
    return "The assistant needs Node.js " + std::to_string(kMinimumNodeMajor) +
           " or newer; this system has " + std::string(text) + "." + std::string(kHowToInstall);
  }
  return std::nullopt;
}

std::optional<std::string> check_node(const std::string& program) {
  auto version = run_and_read({.argv = {program, "--version"}});
  auto problem = node_problem(version);
  if (!problem) {
    log_info("[sidecar] Using Node.js " + std::string(without_line_end(*version)) + " (" + program +
             ")");
  }
  return problem;
}

}  // namespace quenvar
