/*
 * Tests the PKCE and state helpers against a fixed verifier and challenge, across repeated random
 * draws, and checks the exact text of the authorization address built from them.
 */
#include "google_oauth/pkce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "google_oauth/authorization_url.h"

namespace quenvar::google_oauth {
namespace {

TEST(Pkce, ChallengeMatchesTheRfc7636Example) {
  // A fixed verifier with its known challenge checks the hash, the URL-safe alphabet and the
  // stripped padding together.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, VerifiersAreAlphanumericAndDistinct) {
  std::set<std::string> seen;
  std::set<char> used;
  // 50 verifiers of 64 give 3200 draws; with 62 equally likely characters, any one being absent is
  // vanishingly unlikely, so a missing character points to a biased mapping.
  for (int i = 0; i < 50; ++i) {
    auto pair = generate_pkce_pair();
    ASSERT_TRUE(pair);
    ASSERT_EQ(pair->verifier.size(), 64u);
    EXPECT_TRUE(std::ranges::all_of(pair->verifier, [](char c) { return std::isalnum(c); }));
    EXPECT_EQ(pair->challenge, pkce_challenge(pair->verifier));
    EXPECT_EQ(pair->challenge.size(), 43u);
    used.insert(pair->verifier.begin(), pair->verifier.end());
    seen.insert(pair->verifier);
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(used.size(), 62u) << "3200 draws should reach every character";
}

TEST(Pkce, StateIs32BytesOfUrlSafeBase64) {
  auto a = generate_state();
  auto b = generate_state();
  ASSERT_TRUE(a && b);
  // 32 bytes in unpadded base64url are 43 characters.
  EXPECT_EQ(a->size(), 43u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(
      a->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
}

TEST(AuthorizationUrl, KeepsTheOrderAndEncodesSpaces) {
  // The parameters keep a fixed order; the space in the scopes becomes "%20" while ":" and "/" in
  // the redirect and scope stay as written.
  auto url = authorization_url({.endpoint = "https://accounts.google.com/o/oauth2/v2/auth",
                                .client_id = "id.apps",
                                .redirect_uri = "http://127.0.0.1:5555",
                                .scopes = "https://www.googleapis.com/auth/drive openid",
                                .code_challenge = "CH",
                                .state = "ST"});
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url,
            "https://accounts.google.com/o/oauth2/v2/auth?response_type=code&client_id=id.apps"
            "&redirect_uri=http://127.0.0.1:5555"
            "&scope=https://www.googleapis.com/auth/drive%20openid"
            "&access_type=offline&prompt=consent&code_challenge=CH"
            "&code_challenge_method=S256&state=ST");
}

}  // namespace
}  // namespace quenvar::google_oauth
