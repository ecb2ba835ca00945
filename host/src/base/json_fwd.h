// The host's JSON type, declared only: enough for headers that pass it by
// reference or return it. Sources that build or read values include
// base/json.h.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace quenvar {
// Keys keep their insertion order, so every file and reply is written with its
// keys in the order the code puts them.
using Json = nlohmann::ordered_json;
}  // namespace quenvar
