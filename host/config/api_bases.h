// The providers' API bases the pages reach: the name the pages know each by,
// the variable that sets it, and the published address used when it is unset.
#pragma once

#include <array>

namespace quenvar::config {

struct ApiBase {
  const char* key;
  const char* variable;
  const char* published;
};

inline constexpr std::array<ApiBase, 4> kApiBases{{
    {"openai", "QUENVAR_OPENAI_API_BASE", "https://api.openai.com"},
    {"anthropic", "QUENVAR_ANTHROPIC_API_BASE", "https://api.anthropic.com"},
    {"xai", "QUENVAR_XAI_API_BASE", "https://api.x.ai"},
    {"gemini", "QUENVAR_GEMINI_API_BASE", "https://generativelanguage.googleapis.com"},
}};

}  // namespace quenvar::config
