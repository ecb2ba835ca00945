/*
 * Keeps registered commands in a vector with unique names, and checks a call's JSON args against a
 * command's ArgSpec list. read_args accepts an object, or null when the command takes no args. A
 * missing or null key is skipped if its spec is optional and an error otherwise. Each present
 * value is converted by type into Args::Value, and kU32 values are also bounded by spec.max. Error
 * texts name the key, the command, the expected type and a description of what was given.
 */
#include "registry/registry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quenvar {

namespace {

// Numbers fall through to the default and include their value, so a message reads, for example,
// "got the number -1".
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::binary:
      return "binary data";
    default:
      return "the number " + value.dump();
  }
}

std::string type_name(ArgType type) {
  switch (type) {
    case ArgType::kText:
      return "a string";
    case ArgType::kU32:
      return "an unsigned 32-bit integer";
    case ArgType::kBytes:
      return "an array of bytes";
    case ArgType::kAny:
      return "a value";
  }
  return "?";
}

// Integers must lie in 0 to UINT32_MAX, checked as unsigned or signed as stored. Doubles must be
// finite, whole and in range, so 3.0 gives 3 while 3.5 and -1.0 fail. The empty failure text is
// replaced by read_args.
Result<Args::Value> read_u32(const Json& value) {
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (value.is_number_unsigned() ? value.get<std::uint64_t>() <= UINT32_MAX
                                   : n >= 0 && n <= std::int64_t{UINT32_MAX}) {
      return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
  } else if (value.is_number_float()) {
    // Pages send every number as a double; accept it only when it is whole.
    double d = value.get<double>();
    if (std::isfinite(d) && d >= 0 && d <= std::numeric_limits<std::uint32_t>::max() &&
        std::floor(d) == d) {
      return static_cast<std::uint32_t>(d);
    }
  }
  return fail("");
}

// Binary data is copied as it is; arrays are read item by item through read_u32 with a limit of
// 255, so [1, 256] fails.
Result<Args::Value> read_bytes(const Json& value) {
  if (value.is_binary()) return std::vector<std::uint8_t>(value.get_binary());
  if (!value.is_array()) return fail("");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const Json& item : value) {
    auto byte = read_u32(item);
    if (!byte || std::get<std::uint32_t>(*byte) > 255) return fail("");
    bytes.push_back(static_cast<std::uint8_t>(std::get<std::uint32_t>(*byte)));
  }
  return bytes;
}

Result<Args::Value> read_value(ArgType type, const Json& value) {
  switch (type) {
    case ArgType::kText:
      if (value.is_string()) return value.get<std::string>();
      return fail("");
    case ArgType::kU32:
      return read_u32(value);
    case ArgType::kBytes:
      return read_bytes(value);
    case ArgType::kAny:
      // kAny passes the JSON value on unchanged.
      return value;
  }
  return fail("");
}

}  // namespace

Result<std::uint32_t> Args::u32(std::string_view key) const {
  auto value = find<std::uint32_t>(key);
  if (!value) return fail(value.error());
  return **value;
}

std::string Args::missing(std::string_view key) {
  return "argument \"" + std::string(key) + "\" was not given";
}

std::string Args::other_type(std::string_view key) {
  return "argument \"" + std::string(key) + "\" has another type";
}

Result<> Registry::add(Command command) {
  // A duplicate name is rejected and the first registration kept; lookup is a linear scan by name.
  if (find(command.name) != nullptr) return fail("command already registered: " + command.name);
  commands_.push_back(std::move(command));
  return {};
}

const Command* Registry::find(std::string_view name) const {
  auto it = std::ranges::find(commands_, name, &Command::name);
  return it == commands_.end() ? nullptr : &*it;
}

Result<Args> Registry::read_args(const Command& command, const Json& args) {
  // null passes only for a command with no args; null for a command with specs fails with "got
  // null".
  if (!args.is_object() && !(args.is_null() && command.args.empty())) {
    return fail("invalid args for command " + command.name + ": expected an object, got " +
                describe(args));
  }
  Args checked;
  for (const ArgSpec& spec : command.args) {
    auto it = args.find(spec.key);
    if (it == args.end() || it->is_null()) {
      if (spec.optional) continue;
      return fail("invalid args `" + spec.key + "` for command `" + command.name + "`: command " +
                  command.name + " missing required key " + spec.key);
    }
    auto value = read_value(spec.type, *it);
    // A value over spec.max becomes a failure so that it takes the same message path, which then
    // adds " up to <max>".
    if (value && spec.type == ArgType::kU32 && std::get<std::uint32_t>(*value) > spec.max) {
      value = fail("");
    }
    if (!value) {
      std::string expected = type_name(spec.type);
      if (spec.type == ArgType::kU32 && spec.max != UINT32_MAX) {
        expected += " up to " + std::to_string(spec.max);
      }
      return fail("invalid args `" + spec.key + "` for command `" + command.name + "`: expected " +
                  expected + ", got " + describe(*it));
    }
    checked.set(spec.key, std::move(*value));
  }
  return checked;
}

std::string unknown_command_error(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace quenvar
