/*
 * Picks the label for a keyring item. An exact kind-and-id match in kKnownLabels wins. Otherwise
 * the label is the fixed prefix plus the kind's display name from kKindNames, or the raw kind when
 * it has none, with the id in parentheses when it is not empty.
 */
#include "secrets/secret_labels.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quenvar::secrets {

namespace {

struct KnownLabel {
  std::string_view kind;
  std::string_view id;
  std::string_view label;
};

// The provider ids are the settings' own (ui/core/settings): "claude" for
// Anthropic, "grok" for xAI.
constexpr std::array kKnownLabels{
    KnownLabel{"api-key", "openai", "Quenvar: OpenAI API key"},
    KnownLabel{"api-key", "claude", "Quenvar: Anthropic API key"},
    KnownLabel{"api-key", "grok", "Quenvar: xAI API key"},
    KnownLabel{"api-key", "gemini", "Quenvar: Google Gemini API key"},
    KnownLabel{"api-key", "transcription", "Quenvar: voice transcription API key"},
    KnownLabel{"google-tokens", "", "Quenvar: Google account tokens"},
};

struct KindName {
  std::string_view kind;
  std::string_view name;
};

constexpr std::array kKindNames{
    KindName{"api-key", "API key"},
    KindName{"google-tokens", "Google account tokens"},
};

}  // namespace

std::string secret_label(const SecretKey& key) {
  const auto* known = std::ranges::find_if(kKnownLabels, [&](const KnownLabel& entry) {
    return entry.kind == key.kind && entry.id == key.id;
  });
  // A known entry is used as is, with no id added, even for an id such as "openai".
  if (known != kKnownLabels.end()) return std::string(known->label);

  const auto* kind = std::ranges::find(kKindNames, key.kind, &KindName::kind);
  // Example: kind "api-key", id "my-llm" has no known entry, so this gives the prefix plus "API
  // key", and the next line adds " (my-llm)"; an unknown kind "foo" with an empty id gives the
  // prefix plus "foo".
  std::string label = "Quenvar: " + (kind != kKindNames.end() ? std::string(kind->name) : key.kind);
  if (!key.id.empty()) label += " (" + key.id + ")";
  return label;
}

}  // namespace quenvar::secrets
