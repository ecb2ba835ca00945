/*
 * Tests the credential bridge in two layers: the pure document helpers with fixed inputs, and
 * bridge_tokens_to_mcp end to end against the FlowFixture's sandboxed home, environment and fake
 * Google server. The end-to-end tests check which files appear, their modes and opening bytes, the
 * exact log output, and the errors returned when a folder cannot be used. id_token_with and
 * sample_tokens build the minimum token data each case needs. Cases that change the tokens or the
 * fake server's replies do so between calls to the bridge on the same sandbox.
 */
#include "google_oauth/credential_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "google_oauth/credential_bridge_documents.h"
#include "google_oauth/pkce.h"
#include "google_oauth/testing/flow_fixture.h"
#include "testing/other_user.h"

namespace quenvar::google_oauth::test_support {
namespace {

using quenvar::test_support::can_play_other_user;
using quenvar::test_support::run_as_other_user;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Builds a three-part token whose header and signature are fixed filler. Only the payload is read,
// since the signature is never checked.
std::string id_token_with(const std::string& payload) {
  return base64url(R"({"alg":"none"})") + "." + base64url(payload) + ".sig";
}

// Sets only the access token and the obtain time, leaving the ID token, refresh token, scope and
// expires_in unset.
GoogleTokens sample_tokens() {
  GoogleTokens tokens;
  tokens.access_token = "access-1";
  tokens.obtained_at_ms = kObtainedAtMs;
  return tokens;
}

TEST(BridgeDocuments, ExpiryIsUtcWithMicrosecondsOrNull) {
  // 123 ms plus 3599 s keeps the milliseconds as the ".123000" fraction.
  EXPECT_EQ(expiry_text(1700000000123, 3599), "2023-11-14T23:13:19.123000");
  EXPECT_EQ(expiry_text(0, 0), "1970-01-01T00:00:00.000000");
  EXPECT_EQ(expiry_text(1700000000123, std::nullopt), std::nullopt);
  // 2^62 seconds times 1000 exceeds 64 bits, so checked_add_mul gives nothing.
  EXPECT_EQ(expiry_text(1700000000123, 1ull << 62), std::nullopt);  // overflows
  EXPECT_EQ(expiry_text(0, 400'000'000'000ull), std::nullopt);      // year > 9999
  EXPECT_EQ(expiry_date_ms(1700000000123, 3599), 1700003599123u);
  EXPECT_EQ(expiry_date_ms(1700000000123, std::nullopt), 1700003600123u);
  // The same overflow in expiry_date_ms saturates to the largest value instead.
  EXPECT_EQ(expiry_date_ms(1, 1ull << 62), UINT64_MAX);
}

TEST(BridgeDocuments, EmailComesFromTheIdTokenPayload) {
  EXPECT_EQ(email_from_id_token(id_token_with(R"({"email":"a@b.c"})")), "a@b.c");
  // Payload lengths of every remainder need their padding restored.
  EXPECT_EQ(email_from_id_token(id_token_with(R"({"email":"ab@b.c"})")), "ab@b.c");
  EXPECT_EQ(email_from_id_token(id_token_with(R"({"email":"abc@b.c"})")), "abc@b.c");
  // A non-string email and a non-object payload both give nothing.
  EXPECT_EQ(email_from_id_token(id_token_with(R"({"email":7})")), std::nullopt);
  EXPECT_EQ(email_from_id_token(id_token_with(R"(["email"])")), std::nullopt);
  // Two parts and four parts are refused before any decoding.
  EXPECT_EQ(email_from_id_token("a.b"), std::nullopt);
  EXPECT_EQ(email_from_id_token("a.b.c.d"), std::nullopt);
  EXPECT_EQ(email_from_id_token("x.e30+/.y"), std::nullopt);  // not the URL-safe alphabet
}

TEST(BridgeDocuments, UnusableFileNames) {
  for (const char* name : {"", ".", "..", "a/b", "../up"}) {
    EXPECT_FALSE(usable_file_name(name)) << name;
  }
  EXPECT_FALSE(usable_file_name(std::string("a\0b", 3)));
  EXPECT_TRUE(usable_file_name("person@example.org"));
  // Only exact "." and ".." are refused, so a name that merely starts with two dots is allowed.
  EXPECT_TRUE(usable_file_name("..hidden"));
}

TEST(BridgeDocuments, ScopesSplitAtEverySpace) {
  GoogleTokens tokens = sample_tokens();
  ClientSettings client{.client_secret = "", .token_uri = "T", .legacy_auth_uri = "A"};
  // Two spaces produce an empty middle scope, which stays in the array.
  tokens.scope = "a  b";
  EXPECT_THAT(workspace_document(tokens, client),
              HasSubstr("\"scopes\": [\n    \"a\",\n    \"\",\n    \"b\"\n  ],"));
  tokens.scope.reset();
  // Without a scope the workspace file holds an empty array, while the legacy file holds null.
  EXPECT_THAT(workspace_document(tokens, client), HasSubstr("\"scopes\": [],"));
  EXPECT_THAT(legacy_credentials_document(tokens), HasSubstr("\"scope\": null,"));
  // client_id sorts first and is "" when the client has no id.
  EXPECT_THAT(workspace_document(tokens, client), StartsWith("{\n  \"client_id\": \"\",\n"));
}

class BridgeTest : public FlowFixture {};

TEST_F(BridgeTest, EmailSourcesFallBackInOrder) {
  // The later checks expect files named after this address whenever no other source yields a
  // usable one.
  sandbox.env().set("GOOGLE_PLACEHOLDER_EMAIL", "nobody@example.com");
  GoogleTokens tokens = sample_tokens();

  tokens.id_token = id_token_with(R"({"email":"from-id@example.org"})");
  ASSERT_TRUE(bridge_tokens_to_mcp(tokens, client_config()));
  EXPECT_TRUE(std::filesystem::exists(sandbox.mcp_dir() / "from-id@example.org.json"));
  // An email found in the ID token means the userinfo endpoint is never asked.
  EXPECT_TRUE(google.requests_to("/v1/userinfo").empty());

  tokens.id_token.reset();
  google.configure({.userinfo = {200, R"({"email":"from-userinfo@example.org"})"}});
  ASSERT_TRUE(bridge_tokens_to_mcp(tokens, client_config()));
  EXPECT_TRUE(std::filesystem::exists(sandbox.mcp_dir() / "from-userinfo@example.org.json"));
  // The access token from sample_tokens is sent as a Bearer header.
  EXPECT_EQ(google.requests_to("/v1/userinfo").at(0).headers["authorization"], "Bearer access-1");

  // A path-like address, a non-string email and a non-JSON body all fall back to the placeholder.
  // The file is removed after each run, so the next existence check proves a fresh write.
  for (const char* body : {R"({"email":"../escape"})", R"({"email":5})", "not json"}) {
    SCOPED_TRACE(body);
    google.configure({.userinfo = {200, body}});
    ASSERT_TRUE(bridge_tokens_to_mcp(tokens, client_config()));
    EXPECT_TRUE(std::filesystem::exists(sandbox.mcp_dir() / "nobody@example.com.json"));
    std::filesystem::remove(sandbox.mcp_dir() / "nobody@example.com.json");
  }
  // A refused userinfo reply is ignored even though its body holds an email.
  google.configure({.userinfo = {401, R"({"email":"refused@example.org"})"}});
  ASSERT_TRUE(bridge_tokens_to_mcp(tokens, client_config()));
  EXPECT_TRUE(std::filesystem::exists(sandbox.mcp_dir() / "nobody@example.com.json"));
  // No file named escape appears in the home folder, so the path-like address was never used as a
  // name.
  EXPECT_FALSE(std::filesystem::exists(sandbox.home() / "escape"));
}

TEST_F(BridgeTest, WithoutAClientIdNoClientFileIsWritten) {
  // Only the secret is set; the workspace file shows it alongside an empty client id.
  sandbox.env().set("GOOGLE_CLIENT_SECRET", "only-secret");
  GoogleTokens tokens = sample_tokens();
  tokens.id_token = id_token_with(R"({"email":"x@example.org"})");

  // Output is captured to check that exactly three log lines are printed, none of them for oauth
  // keys.
  OutputCapture capture;
  ASSERT_TRUE(bridge_tokens_to_mcp(tokens, client_config()));
  capture.stop();

  std::string workspace = file_text(sandbox.mcp_dir() / "x@example.org.json");
  EXPECT_THAT(workspace,
              StartsWith("{\n  \"client_id\": \"\",\n  \"client_secret\": \"only-secret\","));
  EXPECT_TRUE(std::filesystem::exists(sandbox.home() / ".gmail-mcp" / "credentials.json"));
  // Without a client id, neither legacy folder gets a keys file.
  EXPECT_FALSE(std::filesystem::exists(sandbox.home() / ".gmail-mcp" / "gcp-oauth.keys.json"));
  EXPECT_FALSE(std::filesystem::exists(sandbox.home() / ".calendar-mcp" / "gcp-oauth.keys.json"));
  std::string calendar = (sandbox.home() / ".calendar-mcp" / "credentials.json").string();
  std::string gmail = (sandbox.home() / ".gmail-mcp" / "credentials.json").string();
  EXPECT_EQ(capture.out(),
            "[OAuth][Bridge] Derived user email: x@example.org\n"
            "[OAuth][Bridge] Wrote MCP credentials to \"" +
                (sandbox.mcp_dir() / "x@example.org.json").string() + "\"\n" +
                "[OAuth][Bridge] Wrote legacy credentials: \"" + calendar + "\", \"" + gmail +
                "\"\n");
}

TEST_F(BridgeTest, RewritingAnOpenFileMakesItPrivate) {
  std::filesystem::create_directories(sandbox.home() / ".gmail-mcp");
  auto file = sandbox.home() / ".gmail-mcp" / "credentials.json";
  // Sets up a readable file that already exists inside an existing 0755 folder.
  write_file_text(file, "old");
  std::filesystem::permissions(file, std::filesystem::perms(0644));
  std::filesystem::permissions(file.parent_path(), std::filesystem::perms(0755));
  ASSERT_TRUE(bridge_tokens_to_mcp(sample_tokens(), client_config()));
  // The rewritten file ends up 0600; the existing folder keeps its mode, and the newly created
  // calendar folder is 0700.
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0755u) << "an existing folder keeps its mode";
  EXPECT_EQ(mode_of(sandbox.home() / ".calendar-mcp"), 0700u);
}

TEST_F(BridgeTest, AnUncreatableCredentialsFolderStopsTheBridge) {
  // A regular file in the middle of the configured path makes the folder impossible to create.
  write_file_text(sandbox.home() / "blocker", "a file");
  sandbox.env().set("GOOGLE_MCP_CREDENTIALS_DIR", (sandbox.home() / "blocker" / "creds").string());
  auto result = bridge_tokens_to_mcp(sample_tokens(), client_config());
  ASSERT_FALSE(result);
  // The error is the system's message text, and the bridge stops before it creates the gmail
  // folder.
  EXPECT_EQ(result.error(), "Not a directory");
  EXPECT_FALSE(std::filesystem::exists(sandbox.home() / ".gmail-mcp"));
}

// The credentials folder in a place every user can write to, as /tmp is,
// taken by another user first: their folder, or the user's own folder left
// open to all, with a link in place of the Workspace file.
TEST_F(BridgeTest, AFolderAnotherUserCanChangeIsRefusedAndItsLinksAreNotFollowed) {
  // Creating files as another user requires root, so the test is skipped otherwise.
  if (!can_play_other_user()) GTEST_SKIP() << "needs root to act as another user";
  namespace fs = std::filesystem;
  TempDir shared_dir;
  const fs::path& shared = shared_dir.path();
  // World-writable with the sticky bit, like /tmp.
  fs::permissions(shared, fs::perms(01777));
  const fs::path victim = sandbox.home() / "private-notes.txt";
  write_file_text(victim, "keep me");
  fs::permissions(victim, fs::perms(0600));
  const fs::path theirs = shared / "theirs", open_to_all = shared / "mine";
  fs::create_directory(open_to_all);
  fs::permissions(open_to_all, fs::perms(0777));
  // As the other user, creates a world-writable folder of their own, and places a link to the
  // victim file under the Workspace file's name in both folders.
  ASSERT_TRUE(run_as_other_user([&] {
    const std::string workspace_file = "/person@example.org.json";
    return ::mkdir(theirs.c_str(), 0777) == 0 && ::chmod(theirs.c_str(), 0777) == 0 &&
           ::symlink(victim.c_str(), (theirs.string() + workspace_file).c_str()) == 0 &&
           ::symlink(victim.c_str(), (open_to_all.string() + workspace_file).c_str()) == 0;
  }));
  GoogleTokens tokens = sample_tokens();
  tokens.id_token = id_token_with(R"({"email":"person@example.org"})");

  // One folder is owned by the other user, the other is owned by this user but writable by all.
  // Each must be refused with its reason.
  const std::pair<fs::path, std::string> cases[] = {
      {theirs, " belongs to another user (uid 65534)"},
      {open_to_all, " can be changed by other users (mode 0777)"},
  };
  for (const auto& [folder, why] : cases) {
    SCOPED_TRACE(folder);
    sandbox.env().set("GOOGLE_MCP_CREDENTIALS_DIR", folder.string());
    auto result = bridge_tokens_to_mcp(tokens, client_config());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "\"" + folder.string() + "\"" + why);
    // The linked file keeps its text and mode, so no write went through the link.
    EXPECT_EQ(file_text(victim), "keep me");
    EXPECT_EQ(mode_of(victim), 0600u);
  }
}

TEST(McpCredentialsDir, DefaultsUnderTheHomeDirectory) {
  GoogleSandbox sandbox;
  sandbox.env().unset("GOOGLE_MCP_CREDENTIALS_DIR");
  EXPECT_EQ(mcp_credentials_dir(), sandbox.home() / ".google_workspace_mcp" / "credentials");
  sandbox.env().set("GOOGLE_MCP_CREDENTIALS_DIR", "");
  // A variable that is set but empty gives an empty path, not the home default.
  EXPECT_EQ(mcp_credentials_dir(), std::filesystem::path(""));
}

}  // namespace
}  // namespace quenvar::google_oauth::test_support
