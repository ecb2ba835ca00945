/*
 * Tests the connected state, saving and disconnecting against the secret store when no legacy file
 * is present. The tests check the stored record, the revoke request the fixture's Google endpoint
 * receives, the files left in the MCP credentials folder, and the exact log lines. The fixture's
 * store answers as the keyring and can be told to refuse reads, writes or erases, which drives the
 * failure paths. A FileSecretStore in a scratch folder covers the private key file backend.
 */
#include "google_oauth/token_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "google_oauth/testing/flow_fixture.h"
#include "secrets/file_secret_store.h"

namespace quenvar::google_oauth::test_support {
namespace {

using ::testing::HasSubstr;

class TokenStoreTest : public FlowFixture {
 protected:
  // The fake store's refusal message, which the code under test passes through unchanged into its
  // own error text.
  static std::string locked() { return FakeSecretStore::kLocked; }
};

TEST_F(TokenStoreTest, SaveStoresThePrettyRecordInTheSecretStore) {
  GoogleTokens tokens;
  tokens.access_token = "acc";
  tokens.expires_in = 10;
  tokens.token_type = "Bearer";
  tokens.obtained_at_ms = 5;
  ASSERT_TRUE(save_tokens(*secrets, tokens, client_config()));
  const std::optional<std::string> stored = secrets->tokens();
  ASSERT_TRUE(stored);
  // serialise_tokens writes every key in a fixed order with a two-space indent, writes null for
  // absent optionals, and writes obtained_at_ms last.
  EXPECT_EQ(*stored,
            "{\n  \"access_token\": \"acc\",\n  \"expires_in\": 10,\n  \"refresh_token\": null,\n"
            "  \"scope\": null,\n  \"token_type\": \"Bearer\",\n  \"id_token\": null,\n"
            "  \"obtained_at_ms\": 5\n}");
  // Saving never creates the legacy folder: replace_tokens only removes a legacy file that already
  // exists.
  EXPECT_FALSE(std::filesystem::exists(sandbox.legacy_tokens_file().parent_path()));

  // A stored record reads back field for field.
  auto read = parse_stored_tokens(*stored);
  // The round trip shows that parse_stored_tokens accepts what serialise_tokens writes, null
  // fields included.
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->expires_in, 10u);
  EXPECT_FALSE(read->refresh_token);
  EXPECT_EQ(read->obtained_at_ms, 5u);
}

// The log names the backend in words; the private key file is the real
// file-backed store.
TEST_F(TokenStoreTest, ConnectedMeansTokensAreStored) {
  secrets::FileSecretStore file(scratch.path() / "secret-data");
  struct Case {
    secrets::SecretStore& store;
    const char* where;
  };
  const Case cases[] = {{*secrets, "in the keyring"}, {file, "in the private key file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    OutputCapture capture;
    // The store has no entry yet, so holds_tokens yields false and the status line logs it.
    EXPECT_FALSE(is_google_connected(c.store));
    // Uses the same kind and empty id as kTokensKey, so the status check finds this entry.
    ASSERT_TRUE(c.store.write({.kind = "google-tokens", .id = ""}, ""));  // empty still counts
    EXPECT_TRUE(is_google_connected(c.store));
    capture.stop();
    EXPECT_EQ(capture.out(), std::string("[OAuth][Status] Tokens ") + c.where +
                                 ", exists: false\n[OAuth][Status] Tokens " + c.where +
                                 ", exists: true\n");
  }
}

TEST_F(TokenStoreTest, AStoreThatCannotBeReadAnswersNotConnected) {
  secrets->put_tokens("{}");
  secrets->refuse({.reads = true});
  OutputCapture capture;
  // The tokens exist but the read is refused: holds_tokens fails, and is_google_connected logs the
  // error and answers false.
  EXPECT_FALSE(is_google_connected(*secrets));
  capture.stop();
  EXPECT_EQ(capture.err(),
            "[OAuth][Status] Failed to read the tokens in the keyring: " + locked() + "\n");
}

TEST_F(TokenStoreTest, DisconnectRevokesTheRefreshTokenElseTheAccessToken) {
  struct Case {
    const char* refresh;
    const char* sent;
    const char* kind;
  };
  // The second case's refresh token is JSON null, which optional_text reads as absent, so revoke
  // falls back to the access token.
  const Case cases[] = {{"\"refresh-9\"", "token=refresh-9", "refresh"},
                        {"null", "token=access-9", "access"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    secrets->put_tokens(std::string(R"({"access_token":"access-9","refresh_token":)") + c.refresh +
                        R"(,"obtained_at_ms":1})");
    OutputCapture capture;
    auto result = disconnect_google_suite(*secrets);
    capture.stop();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "Disconnected from Google Suite");
    // back() picks this case's request, the latest recorded.
    EXPECT_EQ(google.requests_to("/revoke").back().body, c.sent);
    EXPECT_FALSE(secrets->tokens());
    // The order follows disconnect_google_suite: read, revoke, remove, then clean the credentials,
    // with the folder path quoted.
    EXPECT_EQ(capture.out(),
              std::string("[OAuth][Disconnect] Starting disconnect flow...\n"
                          "[OAuth][Disconnect] Found tokens in the keyring. Attempting revoke...\n"
                          "[OAuth][Disconnect] Using ") +
                  c.kind +
                  " token for revoke\n"
                  "[OAuth][Disconnect] Revoke status: 200 OK\n"
                  "[OAuth][Disconnect] Removed tokens in the keyring\n"
                  "[OAuth][Disconnect] Cleaning MCP credentials in \"" +
                  sandbox.mcp_dir().string() + "\"\n");
    EXPECT_EQ(capture.err(), "");
    expect_no_secrets(capture.out(), {"refresh-9", "access-9"});
  }
}

TEST_F(TokenStoreTest, UnusableTokensAreStillForgotten) {
  // The first text lacks obtained_at_ms and the second is not JSON, so parse_stored_tokens rejects
  // both. The empty string still counts as stored tokens.
  for (const char* text : {R"({"access_token":"a","refresh_token":"r"})", ""}) {
    secrets->put_tokens(text);
    OutputCapture capture;
    auto result = disconnect_google_suite(*secrets);
    capture.stop();
    EXPECT_EQ(result, "Disconnected from Google Suite");
    // revoke logs the parse failure and returns without a request, yet revoke_and_forget still
    // removes the entry.
    EXPECT_EQ(capture.err(), "[OAuth][Disconnect] Failed to parse the tokens in the keyring\n");
    EXPECT_FALSE(secrets->tokens());
  }
  EXPECT_TRUE(google.requests_to("/revoke").empty());
}

TEST_F(TokenStoreTest, AFailedOrRefusedRevocationDoesNotStopTheDisconnect) {
  secrets->put_tokens(R"({"access_token":"a","obtained_at_ms":1})");
  // A 400 answer is only logged as the revoke status, and the flow goes on.
  google.configure({.revoke = {400, R"({"error":"invalid_token"})"}});
  OutputCapture refused;
  EXPECT_EQ(disconnect_google_suite(*secrets), "Disconnected from Google Suite");
  refused.stop();
  EXPECT_THAT(refused.out(), HasSubstr("[OAuth][Disconnect] Revoke status: 400 Bad Request\n"));

  secrets->put_tokens(R"({"access_token":"a","obtained_at_ms":1})");
  // Points the revoke URI at a loopback port, so post_form fails and revoke takes its
  // request-error path.
  sandbox.env().set("GOOGLE_REVOKE_URI",
                    "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/revoke");
  OutputCapture unreachable;
  EXPECT_EQ(disconnect_google_suite(*secrets), "Disconnected from Google Suite");
  unreachable.stop();
  EXPECT_THAT(unreachable.err(), HasSubstr("[OAuth][Disconnect] Revoke request failed: "));
  EXPECT_FALSE(secrets->tokens());
}

TEST_F(TokenStoreTest, DisconnectCleansOnlyJsonFilesOfTheCredentialsFolder) {
  auto dir = sandbox.mcp_dir();
  // A folder named like a credential file: unlink leaves folders, so it must survive.
  std::filesystem::create_directories(dir / "c.json");
  // The extension check is exact: "b.JSON" differs in case, and ".json" is all name with no
  // extension, so only a.json goes.
  for (const char* name : {"a.json", "b.JSON", ".json", "notes.txt"})
    write_file_text(dir / name, "x");
  // A credentials file outside the MCP folder must be left alone.
  auto home_legacy = sandbox.home() / ".gmail-mcp" / "credentials.json";
  std::filesystem::create_directories(home_legacy.parent_path());
  write_file_text(home_legacy, "legacy");

  OutputCapture capture;
  // With no tokens, revoke_and_forget returns before any remove, but the credentials are cleaned
  // all the same.
  EXPECT_EQ(disconnect_google_suite(*secrets), "Disconnected from Google Suite");  // no tokens
  capture.stop();

  EXPECT_THAT(capture.out(), HasSubstr("[OAuth][Disconnect] No tokens found in the keyring\n"));
  EXPECT_FALSE(std::filesystem::exists(dir / "a.json"));
  for (const char* kept : {"b.JSON", ".json", "notes.txt", "c.json"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / kept)) << kept;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "c.json"));
  EXPECT_TRUE(std::filesystem::exists(home_legacy));
  EXPECT_TRUE(google.requests_to("/revoke").empty());
}

// Tokens the store keeps against its will would show the account as still
// connected: the user is told rather than answered as if all went well.
TEST_F(TokenStoreTest, AStoreThatFailsTheDisconnectIsReported) {
  const std::string stored = R"({"access_token":"a","obtained_at_ms":1})";
  std::filesystem::create_directories(sandbox.mcp_dir());

  // Unreadable: nothing revoked, nothing removed.
  write_file_text(sandbox.mcp_dir() / "a.json", "x");
  secrets->put_tokens(stored);
  // With reads refused, disconnect fails before revoke_and_forget and before
  // clean_mcp_credentials, so a.json survives.
  secrets->refuse({.reads = true});
  OutputCapture unread;
  EXPECT_EQ(disconnect_google_suite(*secrets),
            Result<std::string>(fail("Failed to read the tokens in the keyring: " + locked())));
  unread.stop();
  EXPECT_EQ(unread.err(),
            "[OAuth][Disconnect] Failed to read the tokens in the keyring: " + locked() + "\n");
  EXPECT_TRUE(google.requests_to("/revoke").empty());
  EXPECT_TRUE(std::filesystem::exists(sandbox.mcp_dir() / "a.json"));

  // Kept after the revocation: the credential files go all the same.
  secrets->refuse({.erases = true});
  // Reads work again and only erases are refused: the revoke runs, home.remove fails, the
  // credentials are still cleaned, and then the error is returned.
  OutputCapture kept;
  EXPECT_EQ(disconnect_google_suite(*secrets),
            Result<std::string>(fail("Failed to remove the tokens in the keyring: " + locked())));
  kept.stop();
  EXPECT_EQ(google.requests_to("/revoke").size(), 1u);
  // The refused erase leaves the record exactly as it was stored.
  EXPECT_EQ(secrets->tokens(), stored);
  EXPECT_FALSE(std::filesystem::exists(sandbox.mcp_dir() / "a.json"));
  EXPECT_THAT(kept.out(), ::testing::Not(HasSubstr("Removed tokens")));
}

}  // namespace
}  // namespace quenvar::google_oauth::test_support
