// The question handed over by `quenvar ask`, waiting for the overlay's page to
// take it into its question box. The page takes it when told
// ("overlay-summoned" with "asked") and once when it loads, so a text that
// arrives before the page listens is not lost.
//
// Thread-safety: every method may be called from any thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "registry/registry.h"

namespace quenvar {

class AskedText {
 public:
  // Replaces any text not taken yet: the latest question is the one meant.
  void put(std::string text);
  // The waiting text, once; nothing when none waits.
  std::optional<std::string> take();

 private:
  std::mutex mutex_;
  std::optional<std::string> text_;
};

// take_asked_text: answers the waiting text, or null.
Command asked_text_command(AskedText& asked);

}  // namespace quenvar
