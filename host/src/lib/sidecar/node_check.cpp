#include "lib/sidecar/node_check.h"

#include <charconv>

#include "lib/sidecar/child_process.h"

namespace quenvar {

namespace {

constexpr std::string_view kHowToInstall =
    " Install Node.js 20 or newer (from your distribution's packages when they carry it, or "
    "from https://nodejs.org) and start Quenvar again.";

}  // namespace

std::optional<std::string> node_problem(const Result<std::string>& version_output) {
  if (!version_output) {
    return "The assistant needs Node.js, which was not found." + std::string(kHowToInstall);
  }
  std::string_view text = *version_output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  std::string_view digits = text.starts_with('v') ? text.substr(1) : text;
  int major = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), major);
  if (error != std::errc() || end == digits.data()) {
    return R"(The assistant needs Node.js, and "node --version" answered ")" + std::string(text) +
           R"(".)" + std::string(kHowToInstall);
  }
  if (major < kMinimumNodeMajor) {
    return "The assistant needs Node.js 20 or newer; this system has " + std::string(text) + "." +
           std::string(kHowToInstall);
  }
  return std::nullopt;
}

std::optional<std::string> check_node() {
  return node_problem(run_and_read({.argv = {"node", "--version"}}));
}

}  // namespace quenvar
