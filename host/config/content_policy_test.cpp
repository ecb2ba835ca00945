/*
 * Tests origin_of, content_security_policy and the environment-driven origin lists. The origin
 * cases cover case folding, cutting at a path, query or fragment, IPv6 literals, and the refusal
 * of credentials, injected directives, quotes, other schemes and empty hosts. The policy tests
 * search for whole directive substrings, so they also pin the order of sources and the removal of
 * duplicates.
 */
#include "config/content_policy.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace quenvar::config {
namespace {

TEST(ContentPolicy, OriginsAreSchemeHostAndPortOnly) {
  struct Case {
    const char* address;
    const char* origin;
  };
  const std::vector<Case> cases{
      {"https://api.openai.com", "https://api.openai.com"},
      {"HTTP://127.0.0.1:9999/v1/models?x=1", "http://127.0.0.1:9999"},
      {"https://proj.example.co#frag", "https://proj.example.co"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"https://user:pw@evil.example", ""},
      {"https://a.example; script-src *", ""},
      {"https://a.example'", ""},
      {"javascript:alert(1)", ""},
      {"ftp://files.example", ""},
      {"https://", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(origin_of(c.address), c.origin) << c.address;
}

TEST(ContentPolicy, ConnectsOnlyToTheAppTheSidecarAndTheGivenOrigins) {
  std::string policy = content_security_policy(
      {"https://api.openai.com", "http://127.0.0.1:9999", "https://api.openai.com"}, 8765);
  // The repeated openai origin appears only once, after the two sidecar sources.
  EXPECT_NE(policy.find("connect-src 'self' quenvar: http://127.0.0.1:8765 http://localhost:8765 "
                        "https://api.openai.com http://127.0.0.1:9999;"),
            std::string::npos)
      << policy;
  EXPECT_NE(policy.find("script-src 'self' quenvar: 'wasm-unsafe-eval';"), std::string::npos);
  EXPECT_NE(policy.find("img-src 'self' quenvar: data: blob:;"), std::string::npos);
  EXPECT_NE(policy.find("object-src 'none'"), std::string::npos);
  // Neither a bare scheme source nor a wildcard may appear anywhere in the policy.
  EXPECT_EQ(policy.find("https:;"), std::string::npos);
  EXPECT_EQ(policy.find('*'), std::string::npos);
}

TEST(ContentPolicy, ScriptsComeFromTheAppAndTheGivenOriginsOnly) {
  EXPECT_NE(
      content_security_policy({}, 8765).find("script-src 'self' quenvar: 'wasm-unsafe-eval';"),
      std::string::npos);
  std::string policy =
      content_security_policy({}, 8765, {"https://cdn.example", "", "https://cdn.example"});
  EXPECT_NE(policy.find("script-src 'self' quenvar: https://cdn.example 'wasm-unsafe-eval';"),
            std::string::npos)
      << policy;
}

TEST(ContentPolicy, ConfiguredOriginsFollowTheEnvironment) {
  // This test changes the process environment and unsets its variables at the end. XAI set to an
  // empty string still yields the published base, so an empty value counts as unset.
  setenv("QUENVAR_OPENAI_API_BASE", "http://127.0.0.1:4010/", 1);
  unsetenv("QUENVAR_ANTHROPIC_API_BASE");
  setenv("QUENVAR_XAI_API_BASE", "", 1);
  setenv("QUENVAR_ACCOUNTS_URL", "https://proj.supabase.example/", 1);
  setenv("QUENVAR_TRANSCRIPTION_API_BASE", "http://127.0.0.1:4020", 1);
  setenv("QUENVAR_EXTRA_CONNECT_SOURCES", " https://llm.example/v1  not-an-address ", 1);
  setenv("QUENVAR_VOICE_ASSET_BASE", "https://cdn.example/vad/0.0.31/", 1);
  // The expected order follows the code: API bases in table order, then transcription, accounts
  // and voice assets, then the extra words. "not-an-address" is dropped.
  EXPECT_EQ(configured_connect_origins(),
            (std::vector<std::string>{
                "http://127.0.0.1:4010", "https://api.anthropic.com", "https://api.x.ai",
                "https://generativelanguage.googleapis.com", "http://127.0.0.1:4020",
                "https://proj.supabase.example", "https://cdn.example", "https://llm.example"}));
  EXPECT_EQ(configured_script_origins(), std::vector<std::string>{"https://cdn.example"});
  for (const char* name : {"QUENVAR_OPENAI_API_BASE", "QUENVAR_XAI_API_BASE",
                           "QUENVAR_ACCOUNTS_URL", "QUENVAR_TRANSCRIPTION_API_BASE",
                           "QUENVAR_EXTRA_CONNECT_SOURCES", "QUENVAR_VOICE_ASSET_BASE"}) {
    unsetenv(name);
  }
  // With the voice asset variable unset, the script list is empty.
  EXPECT_EQ(configured_script_origins(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quenvar::config
