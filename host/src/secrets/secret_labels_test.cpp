/*
 * Checks secret_label on a table of keys: known kind and id pairs get fixed names, while other
 * keys get the kind's generic name, or the kind itself when unknown, plus the id in parentheses
 * when it is not empty.
 */
#include "secrets/secret_labels.h"

#include <gtest/gtest.h>

namespace quenvar::secrets {
namespace {

TEST(SecretLabel, NamesKnownSecretsAndBuildsTheRestFromKindAndId) {
  const struct {
    SecretKey key;
    std::string label;
  } cases[] = {
      {{"api-key", "openai"}, "Quenvar: OpenAI API key"},
      {{"api-key", "claude"}, "Quenvar: Anthropic API key"},
      {{"api-key", "transcription"}, "Quenvar: voice transcription API key"},
      {{"google-tokens", ""}, "Quenvar: Google account tokens"},
      {{"api-key", "my-llm"}, "Quenvar: API key (my-llm)"},
      {{"api-key", ""}, "Quenvar: API key"},
      {{"google-tokens", "work"}, "Quenvar: Google account tokens (work)"},
      {{"webhook-token", "x1"}, "Quenvar: webhook-token (x1)"},
  };
  // Each case is checked on its own, so one wrong label does not hide the others.
  for (const auto& [key, label] : cases) EXPECT_EQ(secret_label(key), label);
}

}  // namespace
}  // namespace quenvar::secrets
