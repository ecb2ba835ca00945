/*
 * Tests the pure flow helpers and the settings read from the process environment: flow choice,
 * redirect ports, the scope text, token-endpoint validation, the placeholder e-mail and the legacy
 * authorization address. Table-driven cases use SCOPED_TRACE so a failure names its input, and
 * environment cases run inside a GoogleSandbox.
 */
#include "google_oauth/flow_config.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "google_oauth/settings.h"
#include "google_oauth/testing/test_support.h"

namespace quenvar::google_oauth {
namespace {

TEST(FlowChoice, FollowsTheFlowVariableAndTheSecret) {
  struct Case {
    std::optional<std::string> value;
    bool has_secret;
    Flow flow;
  };
  // Matching ignores case; only an unset variable becomes "auto", so the empty string picks
  // desktop even with a secret.
  const Case cases[] = {
      {"WEB", false, Flow::kWeb},
      {"Web", true, Flow::kWeb},
      {"Desktop", true, Flow::kDesktop},
      {"pkce", true, Flow::kDesktop},
      {"", true, Flow::kDesktop},
      {std::nullopt, true, Flow::kWeb},
      {std::nullopt, false, Flow::kDesktop},
      {"AUTO", true, Flow::kWeb},
      {"auto", false, Flow::kDesktop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    EXPECT_EQ(choose_flow(normalised_flow_value(c.value), c.has_secret), c.flow);
  }
  EXPECT_EQ(normalised_flow_value(std::nullopt), "auto");
  EXPECT_EQ(flow_label(Flow::kWeb), "web");
  EXPECT_EQ(flow_label(Flow::kDesktop), "desktop (PKCE)");
}

TEST(RedirectPort, IsReadFromTheAuthorityOrDefaultsTo3000) {
  struct Case {
    const char* uri;
    std::uint16_t port;
  };
  // Each fallback case breaks a different rule: no port, hex digits, above 65535, no scheme, an
  // empty port, and a bare "+".
  const Case cases[] = {
      {kDefaultWebRedirectUri, 3000},
      {"http://localhost:8080/oauth2callback", 8080},
      {"http://localhost/oauth2callback", 3000},
      {"http://localhost:0x10/cb", 3000},
      {"http://localhost:70000/cb", 3000},
      {"localhost:8080/cb", 3000},
      {"http://localhost:+8080/cb", 8080},
      {"http://localhost:/cb", 3000},
      {"http://localhost:65535", 65535},
      {"http://localhost:+/cb", 3000},
      {"http://h:9000:1/cb", 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(port_from_redirect_uri(c.uri), c.port);
  }
}

TEST(Scopes, Are31EntriesIn1430Characters) {
  // 1430 = 30 prefixed entries times the 32-character prefix (960), plus 440 characters of entry
  // names, plus 30 spaces.
  std::string text = scope_text();
  EXPECT_EQ(text.size(), 1430u);
  EXPECT_EQ(std::ranges::count(text, ' '), 30);
  EXPECT_TRUE(text.starts_with("https://www.googleapis.com/auth/gmail.readonly "));
  // Checks that "openid" alone is sent without the prefix and keeps its place between its
  // neighbours.
  EXPECT_NE(text.find(" openid https://www.googleapis.com/auth/userinfo.email "),
            std::string::npos);
  EXPECT_TRUE(text.ends_with(" https://www.googleapis.com/auth/userinfo.profile"));
}

TEST(Endpoints, MustBeHttpsOrLocal) {
  test_support::GoogleSandbox sandbox;
  // https passes for any host, plain http only for loopback hosts, including the bracketed IPv6
  // form.
  for (const char* safe : {"https://oauth2.example.com/token", "http://127.0.0.1:4321/token",
                           "http://localhost:80/token", "http://[::1]:9/token"}) {
    sandbox.env().set("GOOGLE_TOKEN_URI", safe);
    auto endpoints = endpoints_from_env();
    ASSERT_TRUE(endpoints) << safe << ": " << endpoints.error();
    EXPECT_EQ(endpoints->token_uri, safe);
  }
  for (const char* unsafe : {"http://attacker.example/token", "http://127.0.0.1.evil.test/t",
                             "ftp://x/token", "not an address", "file:///etc/token"}) {
    sandbox.env().set("GOOGLE_TOKEN_URI", unsafe);
    auto endpoints = endpoints_from_env();
    ASSERT_FALSE(endpoints) << unsafe;
    // The message names the variable and ends with the rejected value as given.
    EXPECT_EQ(endpoints.error(),
              std::string("GOOGLE_TOKEN_URI must be an https address (plain http only to "
                          "127.0.0.1 or localhost): ") +
                  unsafe);
  }
}

TEST(Endpoints, PlaceholderEmailMustBeAPlainFileName) {
  test_support::GoogleSandbox sandbox;
  sandbox.env().set("GOOGLE_PLACEHOLDER_EMAIL", "me@example.org");
  EXPECT_EQ(placeholder_email(), "me@example.org");
  // None of these is a plain file name, so each falls back to the default.
  for (const char* unsafe : {"../../x", "a/b", "..", ""}) {
    sandbox.env().set("GOOGLE_PLACEHOLDER_EMAIL", unsafe);
    EXPECT_EQ(placeholder_email(), kDefaultPlaceholderEmail) << unsafe;
  }
}

TEST(Endpoints, LegacyAuthorizationAddressSharesTheHost) {
  // The second case shows the local host and port kept while the path loses its "v2" segment.
  EXPECT_EQ(legacy_auth_uri(kDefaultAuthUri), "https://accounts.google.com/o/oauth2/auth");
  EXPECT_EQ(legacy_auth_uri("http://127.0.0.1:4321/o/oauth2/v2/auth"),
            "http://127.0.0.1:4321/o/oauth2/auth");
}

}  // namespace
}  // namespace quenvar::google_oauth
