/*
 * Tests the token file store and the disconnect command inside a FlowFixture, so the tokens file,
 * the credentials folder and the revocation address all point into temporary folders and at
 * FakeGoogle. store() plants raw file text before each call, so a test can set up valid, partial
 * or empty records. The tests check the saved record's exact text and permissions, that
 * "connected" only means the file exists, and that disconnect revokes, deletes the file and
 * removes the folder's ".json" files whatever the revocation or parse outcome. Log lines are
 * compared through OutputCapture, so their wording is part of what is tested.
 */
#include "google_oauth/token_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "google_oauth/test/flow_fixture.h"

namespace quenvar::google_oauth::test_support {
namespace {

using ::testing::HasSubstr;

class TokenStoreTest : public FlowFixture {
 protected:
  // Creates the tokens folder first, because the sandbox does not make it, then writes the text
  // unchecked so tests can plant files that fail to parse.
  void store(const std::string& text) {
    std::filesystem::create_directories(sandbox.tokens_file().parent_path());
    write_file(sandbox.tokens_file(), text);
  }
  // The log lines print paths wrapped in double quotes, and this builds that form for the expected
  // output.
  std::string quoted_tokens_path() const { return "\"" + sandbox.tokens_file().string() + "\""; }
};

// Unset optional fields are written as null in a fixed key order, with a two-space indent.
TEST_F(TokenStoreTest, SaveWritesAPrivatePrettyRecord) {
  GoogleTokens tokens;
  tokens.access_token = "acc";
  tokens.expires_in = 10;
  tokens.token_type = "Bearer";
  tokens.obtained_at_ms = 5;
  ASSERT_TRUE(save_tokens(tokens, client_config()));
  EXPECT_EQ(read_file(sandbox.tokens_file()),
            "{\n  \"access_token\": \"acc\",\n  \"expires_in\": 10,\n  \"refresh_token\": null,\n"
            "  \"scope\": null,\n  \"token_type\": \"Bearer\",\n  \"id_token\": null,\n"
            "  \"obtained_at_ms\": 5\n}");
  // The file is owner read/write only, and both the tokens folder and its parent are owner-only
  // folders.
  EXPECT_EQ(mode_of(sandbox.tokens_file()), 0600u);
  EXPECT_EQ(mode_of(sandbox.tokens_file().parent_path()), 0700u);
  EXPECT_EQ(mode_of(sandbox.tokens_file().parent_path().parent_path()), 0700u);

  // A stored record reads back field for field.
  auto read = parse_stored_tokens(read_file(sandbox.tokens_file()));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->expires_in, 10u);
  EXPECT_FALSE(read->refresh_token);
  EXPECT_EQ(read->obtained_at_ms, 5u);
}

// Each call logs the path and whether it exists, so two calls give the two status lines checked
// below.
TEST_F(TokenStoreTest, ConnectedMeansTheFileExists) {
  OutputCapture capture;
  EXPECT_FALSE(is_google_connected());
  store("");  // empty still counts
  EXPECT_TRUE(is_google_connected());
  capture.stop();
  EXPECT_EQ(capture.out(), "[OAuth][Status] Tokens path: " + quoted_tokens_path() +
                               ", exists: false\n[OAuth][Status] Tokens path: " +
                               quoted_tokens_path() + ", exists: true\n");
}

// With a refresh token the revocation form carries it; with a null one it falls back to the access
// token.
TEST_F(TokenStoreTest, DisconnectRevokesTheRefreshTokenElseTheAccessToken) {
  struct Case {
    const char* refresh;
    const char* sent;
    const char* kind;
  };
  const Case cases[] = {{"\"refresh-9\"", "token=refresh-9", "refresh"},
                        {"null", "token=access-9", "access"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Builds for example
    // {"access_token":"access-9","refresh_token":"refresh-9","obtained_at_ms":1}, or the same with
    // null.
    store(std::string(R"({"access_token":"access-9","refresh_token":)") + c.refresh +
          R"(,"obtained_at_ms":1})");
    OutputCapture capture;
    auto result = disconnect_google_suite();
    capture.stop();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "Disconnected from Google Suite");
    // FakeGoogle keeps the requests of every loop pass, so back() picks this pass's revocation.
    EXPECT_EQ(google.requests_to("/revoke").back().body, c.sent);
    EXPECT_FALSE(std::filesystem::exists(sandbox.tokens_file()));
    EXPECT_EQ(capture.out(),
              "[OAuth][Disconnect] Starting disconnect flow...\n"
              "[OAuth][Disconnect] Found tokens at " +
                  quoted_tokens_path() +
                  ". Attempting revoke...\n"
                  "[OAuth][Disconnect] Using " +
                  c.kind +
                  " token for revoke\n"
                  "[OAuth][Disconnect] Revoke status: 200 OK\n"
                  "[OAuth][Disconnect] Removed tokens file: " +
                  quoted_tokens_path() +
                  "\n"
                  "[OAuth][Disconnect] Cleaning MCP credentials in \"" +
                  sandbox.mcp_dir().string() + "\"\n");
    EXPECT_EQ(capture.err(), "");
  }
}

// The first record lacks obtained_at_ms, which every record that parses in these tests carries.
// Both records fail to parse, yet the file is deleted and the command still reports success.
TEST_F(TokenStoreTest, UnusableTokenFilesAreStillDeleted) {
  struct Case {
    const char* text;
    const char* log;
  };
  const Case cases[] = {
      {R"({"access_token":"a","refresh_token":"r"})",
       "[OAuth][Disconnect] Failed to parse tokens.json\n"},
      {"", "[OAuth][Disconnect] Failed to parse tokens.json\n"},
  };
  for (const Case& c : cases) {
    store(c.text);
    OutputCapture capture;
    auto result = disconnect_google_suite();
    capture.stop();
    EXPECT_EQ(result, "Disconnected from Google Suite");
    EXPECT_EQ(capture.err(), c.log);
    EXPECT_FALSE(std::filesystem::exists(sandbox.tokens_file()));
  }
  // Checked after the loop, so neither case sent a revocation request.
  EXPECT_TRUE(google.requests_to("/revoke").empty());
}

// The first phase gets a 400 answer, which is only logged. The second points the revocation
// address at a free loopback port with no listener, so the request itself fails and is logged to
// standard error.
TEST_F(TokenStoreTest, AFailedOrRefusedRevocationDoesNotStopTheDisconnect) {
  store(R"({"access_token":"a","obtained_at_ms":1})");
  google.configure({.revoke = {400, R"({"error":"invalid_token"})"}});
  OutputCapture refused;
  EXPECT_EQ(disconnect_google_suite(), "Disconnected from Google Suite");
  refused.stop();
  EXPECT_THAT(refused.out(), HasSubstr("[OAuth][Disconnect] Revoke status: 400 Bad Request\n"));

  store(R"({"access_token":"a","obtained_at_ms":1})");
  sandbox.env().set("GOOGLE_REVOKE_URI",
                    "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/revoke");
  OutputCapture unreachable;
  EXPECT_EQ(disconnect_google_suite(), "Disconnected from Google Suite");
  unreachable.stop();
  EXPECT_THAT(unreachable.err(), HasSubstr("[OAuth][Disconnect] Revoke request failed: "));
  EXPECT_FALSE(std::filesystem::exists(sandbox.tokens_file()));
}

// Sets up a folder named c.json, an uppercase suffix, a name that is only ".json", a text file and
// a credentials.json under the home folder. Only a.json may go; with no tokens file nothing is
// revoked.
TEST_F(TokenStoreTest, DisconnectCleansOnlyJsonFilesOfTheCredentialsFolder) {
  auto dir = sandbox.mcp_dir();
  std::filesystem::create_directories(dir / "c.json");
  for (const char* name : {"a.json", "b.JSON", ".json", "notes.txt"}) write_file(dir / name, "x");
  auto home_legacy = sandbox.home() / ".gmail-mcp" / "credentials.json";
  std::filesystem::create_directories(home_legacy.parent_path());
  write_file(home_legacy, "legacy");

  OutputCapture capture;
  EXPECT_EQ(disconnect_google_suite(), "Disconnected from Google Suite");  // no token file
  capture.stop();

  EXPECT_THAT(capture.out(), HasSubstr("[OAuth][Disconnect] No tokens file found at " +
                                       quoted_tokens_path() + "\n"));
  EXPECT_FALSE(std::filesystem::exists(dir / "a.json"));
  for (const char* kept : {"b.JSON", ".json", "notes.txt", "c.json"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / kept)) << kept;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "c.json"));
  EXPECT_TRUE(std::filesystem::exists(home_legacy));
  EXPECT_TRUE(google.requests_to("/revoke").empty());
}

}  // namespace
}  // namespace quenvar::google_oauth::test_support
