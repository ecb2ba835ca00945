// The host's JSON type with its whole definition (see base/json_fwd.h).
#pragma once

#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

#include "base/json_fwd.h"
#include "base/result.h"

namespace quenvar {

// A result as a command's answer: the value as JSON (null for Result<>, and
// through the type's to_json where it has one), or the same error.
template <typename T>
Result<Json> as_json(Result<T> result) {
  if (!result) return fail(std::move(result.error()));
  if constexpr (std::is_void_v<T>) {
    return Json(nullptr);
  } else {
    return Json(std::move(*result));
  }
}

}  // namespace quenvar
