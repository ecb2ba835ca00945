/*
 * Holds at most one pending question behind a mutex. `put` overwrites it and `take` empties it, so
 * each text reaches the page at most once.
 */
#include "lib/asked_text.h"

#include <utility>

#include "base/json.h"

namespace quenvar {

void AskedText::put(std::string text) {
  std::lock_guard lock(mutex_);
  text_ = std::move(text);
}

std::optional<std::string> AskedText::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(text_, std::nullopt);
}

Command asked_text_command(AskedText& asked) {
  return {.name = "take_asked_text",
          .mode = RunMode::kImmediate,
          .body = [&asked](const Args&, CommandContext&) -> Result<Json> {
            auto text = asked.take();
            // An empty slot answers JSON null, not an error.
            return text ? Json(*text) : Json(nullptr);
          }};
}

}  // namespace quenvar
