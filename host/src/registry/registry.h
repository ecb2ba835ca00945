// The command registry: one table of named host commands that every window's
// page (and `quenvar call`) may run.
//
// Each command declares its argument keys and types; the registry reads and
// checks them all before the body runs, so a body only ever sees well-typed
// arguments. Names and keys are compared exactly (case-sensitive); keys that
// are not declared are ignored.
//
// Thread-safety: the table is built once at start-up and only read afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace quenvar {

namespace platform {
class Application;
}

enum class ArgType {
  kText,   // a JSON string
  kU32,    // a whole number from 0 to 4294967295
  kBytes,  // an array of numbers 0..255, or a typed array sent as binary
  kAny,    // any JSON value, passed through as it is
};

// Where a command body runs.
enum class RunMode {
  kImmediate,  // on the UI thread, inside the dispatch
  // On a worker thread, answered on the UI thread; also for long waits (the
  // browser's sign-in), which must never hold the UI thread.
  kTask,
};

struct ArgSpec {
  std::string key;
  ArgType type;
  bool optional = false;           // an absent or null optional key is simply not set
  std::uint32_t max = UINT32_MAX;  // kU32 only: the largest value accepted
};

// Checked arguments of one call.
class Args {
 public:
  using Value = std::variant<std::string, std::uint32_t, std::vector<std::uint8_t>, Json>;

  void set(std::string key, Value value) { values_[std::move(key)] = std::move(value); }
  // The value of a key the command declared with that type. An error names
  // the key when the call left it out (an optional key), or when the body
  // asks for a key or a type the command did not declare.
  Result<const std::string*> text(std::string_view key) const { return find<std::string>(key); }
  Result<std::uint32_t> u32(std::string_view key) const;
  Result<const std::vector<std::uint8_t>*> bytes(std::string_view key) const {
    return find<std::vector<std::uint8_t>>(key);
  }
  Result<const Json*> json(std::string_view key) const { return find<Json>(key); }
  bool has(std::string_view key) const { return values_.contains(key); }

 private:
  template <typename T>
  Result<const T*> find(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return fail(missing(key));
    if (const T* value = std::get_if<T>(&found->second)) return value;
    return fail(other_type(key));
  }
  static std::string missing(std::string_view key);
  static std::string other_type(std::string_view key);

  std::map<std::string, Value, std::less<>> values_;
};

// What a command body may use besides its arguments.
struct CommandContext {
  platform::Application& app;
  // Label of the window whose page made the call; empty from the command line.
  std::string caller;
};

// A body answers its JSON value (null for "nothing") or an error text.
using CommandBody = std::function<Result<Json>(const Args&, CommandContext&)>;

struct Command {
  std::string name;
  std::vector<ArgSpec> args;
  RunMode mode = RunMode::kImmediate;
  CommandBody body;
  // Most host commands serve every app page. One that hands out a secret or
  // reaches outside the app (the sidecar's token, a screen capture) is
  // answered only for the windows whose grant lists it by name.
  bool needs_grant = false;
};

class Registry {
 public:
  // Refuses a name that is already registered.
  Result<> add(Command command);
  // Exact, case-sensitive lookup; null when the name is not registered.
  const Command* find(std::string_view name) const;

  // Reads every declared argument from `args` (a JSON object). The first
  // missing or ill-typed key fails the call with a text naming it and the
  // command.
  static Result<Args> read_args(const Command& command, const Json& args);

 private:
  std::vector<Command> commands_;
};

// The text of a call that names no registered command.
std::string unknown_command_error(std::string_view name);

}  // namespace quenvar
