/*
 * Tests the move of a legacy tokens.json into the secret store through the public calls
 * is_google_connected, disconnect_google_suite and save_tokens. Each test checks where the tokens
 * end up, whether the file remains, and the exact log lines. Most tests seed the legacy file with
 * put_legacy_tokens and capture output, so that both the order of the log messages and the absence
 * of the token strings can be checked. The fixture store's refusal switches keep the store from
 * taking the file, which must then stay the tokens' home until a later call succeeds.
 */
#include "google_oauth/token_home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "google_oauth/testing/flow_fixture.h"
#include "google_oauth/token_store.h"
#include "secrets/file_secret_store.h"

namespace quenvar::google_oauth::test_support {
namespace {

using ::testing::HasSubstr;

// Holds an access and a refresh token with distinct text, so expect_no_tokens can search the
// output for either. obtained_at_ms is present because parse_stored_tokens requires it before a
// revoke can use the record.
constexpr const char* kOldTokens =
    R"({"access_token":"ya29.old-access","refresh_token":"old-refresh","obtained_at_ms":1})";

class LegacyTokenFileTest : public FlowFixture {
 protected:
  bool legacy_file_exists() const { return std::filesystem::exists(sandbox.legacy_tokens_file()); }
  void expect_no_tokens(const OutputCapture& capture) {
    // Searches both streams together, since the move and the disconnect write info and error lines
    // to different ones.
    expect_no_secrets(capture.out() + capture.err(), {"ya29.old-access", "old-refresh"});
  }
};

TEST_F(LegacyTokenFileTest, IsMovedIntoTheStoreAtFirstUseAndLoggedOnce) {
  secrets::FileSecretStore file(scratch.path() / "secret-data");
  struct Case {
    secrets::SecretStore& store;
    const char* place;
    const char* text;
  };
  // The move copies the file's text as it is, so an empty file becomes an empty stored value,
  // which holds_tokens still counts as present.
  const Case cases[] = {
      {*secrets, "the keyring", kOldTokens},
      {*secrets, "the keyring", ""},  // an empty file has always counted as connected
      {file, "the private key file", kOldTokens},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.place) + ": " + c.text);
    // The first two cases share the fixture's store: without this erase, copy_unless_superseded
    // would find the previous case's tokens, skip the copy and log a removal instead of a move.
    ASSERT_TRUE(c.store.erase(kTokensKey));
    put_legacy_tokens(c.text);
    OutputCapture capture;
    // Called twice: the first find moves the file and the second finds no file, so the move line
    // appears once while the status line appears twice.
    EXPECT_TRUE(is_google_connected(c.store));
    EXPECT_TRUE(is_google_connected(c.store));
    capture.stop();
    EXPECT_EQ(c.store.read(kTokensKey), Result<std::optional<std::string>>(c.text));
    EXPECT_FALSE(legacy_file_exists());
    const std::string status =
        std::string("[OAuth][Status] Tokens in ") + c.place + ", exists: true\n";
    // The move line comes first because TokenHome::find runs the move before holds_tokens is
    // asked.
    EXPECT_EQ(capture.out(), std::string("[OAuth][Migrate] Moved the Google tokens from the old "
                                         "tokens.json file into ") +
                                 c.place + "\n" + status + status);
    EXPECT_EQ(capture.err(), "");
    expect_no_tokens(capture);
  }
}

TEST_F(LegacyTokenFileTest, ADisconnectAsFirstUseRevokesTheMovedTokens) {
  // The disconnect's own find moves the file before read, so the revoke uses the moved text and
  // the log names the keyring.
  put_legacy_tokens(kOldTokens);
  OutputCapture capture;
  EXPECT_EQ(disconnect_google_suite(*secrets), "Disconnected from Google Suite");
  capture.stop();
  // revoke prefers the refresh token over the access token.
  EXPECT_EQ(google.requests_to("/revoke").at(0).body, "token=old-refresh");
  EXPECT_FALSE(secrets->tokens());
  EXPECT_FALSE(legacy_file_exists());
  EXPECT_THAT(capture.out(), HasSubstr("into the keyring\n[OAuth][Disconnect] Found tokens in the "
                                       "keyring. Attempting revoke...\n"));
  expect_no_tokens(capture);
}

// Nothing is lost: the file keeps the tokens until a move succeeds.
TEST_F(LegacyTokenFileTest, StaysInUseWhileTheStoreRefusesIt) {
  struct Case {
    const char* name;
    std::string text;
    bool locked;
    std::string why;
  };
  // The first case refuses the store's writes. The second never reaches a write, because
  // store_tokens' check_value rejects the bytes. Both end with copy_unless_superseded failing with
  // the listed reason.
  const Case cases[] = {
      {"locked keyring", kOldTokens, true, FakeSecretStore::kLocked},
      {"not text", "\xff\xfe", false, "the value is not valid UTF-8 text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put_legacy_tokens(c.text);
    secrets->refuse({.writes = c.locked});
    OutputCapture capture;
    EXPECT_TRUE(is_google_connected(*secrets));
    capture.stop();
    // The file keeps its exact bytes: stays_after_move returns before remove_file when the copy
    // fails.
    EXPECT_EQ(file_text(sandbox.legacy_tokens_file()), c.text);
    EXPECT_FALSE(secrets->tokens());
    EXPECT_EQ(capture.err(),
              "[OAuth][Migrate] Failed to move the old tokens.json file into the keyring; it "
              "stays in use: " +
                  c.why + "\n");
    // find returned a home holding the legacy path, so where() names the old file.
    EXPECT_EQ(capture.out(), "[OAuth][Status] Tokens in the old tokens.json file, exists: true\n");
    expect_no_tokens(capture);
  }

  // Once the store takes it, the next use moves it.
  put_legacy_tokens(kOldTokens);
  // With the refusals cleared, the next find copies the file and removes it.
  secrets->refuse({});
  EXPECT_TRUE(is_google_connected(*secrets));
  EXPECT_EQ(secrets->tokens(), kOldTokens);
  EXPECT_FALSE(legacy_file_exists());
}

TEST_F(LegacyTokenFileTest, AFileThatStaysIsRevokedAndRemovedByADisconnect) {
  // With writes refused the file stays home, so read returns the file's text, the revoke uses it,
  // and remove deletes the file rather than erasing a store entry.
  put_legacy_tokens(kOldTokens);
  secrets->refuse({.writes = true});
  OutputCapture capture;
  EXPECT_EQ(disconnect_google_suite(*secrets), "Disconnected from Google Suite");
  capture.stop();
  EXPECT_EQ(google.requests_to("/revoke").at(0).body, "token=old-refresh");
  EXPECT_FALSE(legacy_file_exists());
  EXPECT_THAT(capture.out(), HasSubstr("[OAuth][Disconnect] Found tokens in the old tokens.json "
                                       "file. Attempting revoke...\n"));
  EXPECT_THAT(capture.out(),
              HasSubstr("[OAuth][Disconnect] Removed tokens in the old tokens.json file\n"));
  expect_no_tokens(capture);

  secrets->refuse({});
  // The file is gone and the store was never written, so nothing is found and the account reads as
  // disconnected.
  EXPECT_FALSE(is_google_connected(*secrets));
}

// A folder in its place reads as nothing at all, even for root.
TEST_F(LegacyTokenFileTest, AFileThatCannotBeReadCountsAndIsStillRemovedByADisconnect) {
  // read_text only accepts a regular file, so the move fails with "the file cannot be read" while
  // file_exists still sees the path.
  std::filesystem::create_directories(sandbox.legacy_tokens_file());
  OutputCapture capture;
  // holds_tokens counts a legacy path that exists even when its content cannot be read.
  EXPECT_TRUE(is_google_connected(*secrets));
  EXPECT_EQ(disconnect_google_suite(*secrets), "Disconnected from Google Suite");
  capture.stop();
  EXPECT_FALSE(legacy_file_exists());
  EXPECT_FALSE(secrets->tokens());
  // The unreadable legacy file does not stop the disconnect: nothing is revoked, but
  // std::filesystem::remove still deletes the empty folder.
  EXPECT_TRUE(google.requests_to("/revoke").empty());
  // Two move failures are logged, one for each find: the status check and the disconnect each try
  // the move again.
  EXPECT_EQ(capture.err(),
            "[OAuth][Migrate] Failed to move the old tokens.json file into the keyring; it stays "
            "in use: the file cannot be read\n"
            "[OAuth][Migrate] Failed to move the old tokens.json file into the keyring; it stays "
            "in use: the file cannot be read\n"
            "[OAuth][Disconnect] Failed to read the tokens in the old tokens.json file: the file "
            "cannot be read\n");
  EXPECT_THAT(capture.out(),
              HasSubstr("[OAuth][Disconnect] Removed tokens in the old tokens.json file\n"));
}

// Tokens stored after the file was left behind are newer than the file's.
TEST_F(LegacyTokenFileTest, NeverReplacesNewerTokens) {
  GoogleTokens fresh;
  fresh.access_token = "fresh";
  fresh.obtained_at_ms = 2;
  put_legacy_tokens(kOldTokens);
  OutputCapture capture;
  // save_tokens goes through replace_tokens, which stores the fresh record and then deletes the
  // legacy file it supersedes.
  ASSERT_TRUE(save_tokens(*secrets, fresh, client_config()));
  EXPECT_FALSE(legacy_file_exists());

  put_legacy_tokens(kOldTokens);  // as a move whose removal failed leaves it
  // The store already holds tokens, so copy_unless_superseded answers false without reading the
  // file, and stays_after_move only removes it.
  EXPECT_TRUE(is_google_connected(*secrets));
  capture.stop();
  EXPECT_FALSE(legacy_file_exists());
  // The stored record is serialise_tokens' indented form, hence the space after the colon.
  EXPECT_THAT(secrets->tokens().value_or(""), HasSubstr("\"access_token\": \"fresh\""));
  EXPECT_THAT(capture.out(), HasSubstr("[OAuth][Migrate] Removed the old tokens.json file, "
                                       "replaced by the new tokens\n"));
  EXPECT_THAT(capture.out(), HasSubstr("[OAuth][Migrate] Removed the old tokens.json file: newer "
                                       "tokens are in the keyring\n"));
}

}  // namespace
}  // namespace quenvar::google_oauth::test_support
