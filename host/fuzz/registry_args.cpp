// A page's command arguments as the registry reads them: JSON text (as the
// bridge and `quenvar call` parse it) and, after a line feed, Base64 text that
// becomes a binary "bytes" value the way the bridge decodes typed arrays.
// Whatever arrives, the reader answers checked arguments that match the JSON,
// or an error naming the command.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "check.h"
#include "registry/registry.h"

using namespace quenvar;

namespace {

const Command& command_with_args() {
  static const Command command{
      .name = "fuzzed",
      .args = {{.key = "text", .type = ArgType::kText},
               {.key = "count", .type = ArgType::kU32},
               {.key = "small", .type = ArgType::kU32, .optional = true, .max = 100},
               {.key = "bytes", .type = ArgType::kBytes, .optional = true},
               {.key = "value", .type = ArgType::kAny, .optional = true}},
  };
  return command;
}

const Command& command_without_args() {
  static const Command command{.name = "bare"};
  return command;
}

std::vector<std::uint8_t> expected_bytes(const Json& value) {
  if (value.is_binary()) return value.get_binary();
  std::vector<std::uint8_t> bytes;
  for (const Json& item : value) bytes.push_back(static_cast<std::uint8_t>(item.get<double>()));
  return bytes;
}

void check_read(const Command& command, const Json& args) {
  auto read = Registry::read_args(command, args);
  if (!read) {
    FUZZ_CHECK(read.error().find(command.name) != std::string::npos);
    return;
  }
  for (const ArgSpec& spec : command.args) {
    auto it = args.is_object() ? args.find(spec.key) : args.end();
    bool given = it != args.end() && !it->is_null();
    FUZZ_CHECK(read->has(spec.key) == given);
    if (!given) continue;
    switch (spec.type) {
      case ArgType::kText:
        FUZZ_CHECK(read->text(spec.key) && **read->text(spec.key) == it->get<std::string>());
        break;
      case ArgType::kU32:
        FUZZ_CHECK(read->u32(spec.key) && *read->u32(spec.key) <= spec.max);
        FUZZ_CHECK(static_cast<double>(*read->u32(spec.key)) == it->get<double>());
        break;
      case ArgType::kBytes:
        FUZZ_CHECK(read->bytes(spec.key) && **read->bytes(spec.key) == expected_bytes(*it));
        break;
      case ArgType::kAny:
        FUZZ_CHECK(read->json(spec.key) && **read->json(spec.key) == *it);
        // The reply goes back to the page through this dump.
        (void)(*read->json(spec.key))->dump(-1, ' ', false, Json::error_handler_t::replace);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto split = input.find('\n');
  Json args = Json::parse(input.substr(0, split), nullptr, false);
  if (args.is_discarded()) return 0;
  if (split != std::string_view::npos && args.is_object()) {
    std::string encoded(input.substr(split + 1));
    gsize length = 0;
    std::unique_ptr<guchar, decltype(&g_free)> decoded(g_base64_decode(encoded.c_str(), &length),
                                                       &g_free);
    args["bytes"] = Json::binary(std::vector<std::uint8_t>(decoded.get(), decoded.get() + length));
  }
  check_read(command_with_args(), args);
  check_read(command_without_args(), args);
  return 0;
}
