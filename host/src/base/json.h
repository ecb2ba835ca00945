// The host's JSON type. Keys keep their insertion order, so every file and
// reply is written with its keys in the order the code puts them.
#pragma once

#include <nlohmann/json.hpp>

namespace quenvar {
using Json = nlohmann::ordered_json;
}  // namespace quenvar
