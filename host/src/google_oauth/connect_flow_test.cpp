#include "google_oauth/connect_flow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "google_oauth/loopback.h"
#include "google_oauth/pkce.h"
#include "google_oauth/testing/flow_fixture.h"
#include "testing/other_user.h"

namespace quenvar::google_oauth::test_support {
namespace {

using quenvar::test_support::can_play_other_user;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Key;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kIdToken =
    "eyJhbGciOiJSUzI1NiIsInR5cCI6IkpXVCJ9."
    "eyJlbWFpbCI6InBlcnNvbkBleGFtcGxlLm9yZyIsInN1YiI6IjEwMDEifQ.c2lnbmF0dXJl";

std::string field(const std::vector<std::pair<std::string, std::string>>& pairs,
                  const std::string& key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return "<absent>";
}

class ConnectFlowTest : public FlowFixture {
 protected:
  Result<std::string> connect(const ConnectOptions& with) { return connect_google(*secrets, with); }
  Result<std::string> connect() { return connect(options()); }
};

TEST_F(ConnectFlowTest, DesktopFlowStoresTokensAndWritesCredentialFiles) {
  write_file_text(sandbox.source_dir() / ".env",
                  "# client of the desktop app\n"
                  "GOOGLE_CLIENT_ID=desktop-client.apps.googleusercontent.com\n"
                  "GOOGLE_CLIENT_SECRET=\"desktop-client-secret\"\n");
  sandbox.env().set("GOOGLE_OAUTH_FLOW", "desktop");
  google.configure({
      .code = "4/0AdesktopCode-abc",
      .token = {200,
                std::string(R"({"access_token":"ya29.desktop-access-token","expires_in":3599,)") +
                    R"("refresh_token":"1//desktop-refresh-token",)" +
                    R"("scope":"https://www.googleapis.com/auth/gmail.readonly openid",)" +
                    R"("token_type":"Bearer","id_token":")" + kIdToken + R"(","extra":1})"},
  });

  OutputCapture capture;
  auto result = connect();
  capture.stop();

  ASSERT_TRUE(result) << result.error() << "\n" << capture.err();
  EXPECT_EQ(*result, "Google Suite connected successfully");
  auto report = browser_report();
  ASSERT_TRUE(report);
  EXPECT_THAT(*report, StartsWith("200\n<html><body><h2>Google authorization received.</h2>"));

  // The consent page was asked for with PKCE and a state, scopes %20-joined.
  auto auth = google.requests_to("/o/oauth2/v2/auth");
  ASSERT_EQ(auth.size(), 1u);
  EXPECT_THAT(auth[0].query, HasSubstr("gmail.readonly%20https://"));
  auto asked = decode_pairs(auth[0].query);
  EXPECT_THAT(asked,
              ElementsAre(Key("response_type"), Key("client_id"), Key("redirect_uri"), Key("scope"),
                          Key("access_type"), Key("prompt"), Key("code_challenge"),
                          Key("code_challenge_method"), Key("state")));
  EXPECT_EQ(field(asked, "client_id"), "desktop-client.apps.googleusercontent.com");
  EXPECT_THAT(field(asked, "redirect_uri"),
              ::testing::MatchesRegex("http://127\\.0\\.0\\.1:[0-9]+"));
  EXPECT_EQ(field(asked, "state").size(), 43u);

  // The code was exchanged with the verifier, and without the secret.
  auto token = google.requests_to("/token");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_THAT(token[0].body, Not(HasSubstr("client_secret")));
  auto sent = decode_pairs(token[0].body);
  EXPECT_THAT(sent, ElementsAre(Key("code"), Key("client_id"), Key("redirect_uri"),
                                Key("grant_type"), Key("code_verifier")));
  EXPECT_EQ(field(sent, "code"), "4/0AdesktopCode-abc");
  EXPECT_EQ(field(sent, "redirect_uri"), field(asked, "redirect_uri"));
  EXPECT_EQ(field(sent, "grant_type"), "authorization_code");
  std::string verifier = field(sent, "code_verifier");
  EXPECT_EQ(verifier.size(), 64u);
  EXPECT_EQ(pkce_challenge(verifier), field(asked, "code_challenge"));
  EXPECT_TRUE(google.requests_to("/v1/userinfo").empty()) << "the id_token carries the e-mail";

  // The stored grant and the three credential documents.
  EXPECT_EQ(secrets->tokens(), fixture("desktop/tokens.json"));
  EXPECT_FALSE(std::filesystem::exists(sandbox.legacy_tokens_file().parent_path()));
  EXPECT_EQ(file_text(sandbox.mcp_dir() / "person@example.org.json"),
            fixture("desktop/person@example.org.json"));
  for (const char* dir : {".calendar-mcp", ".gmail-mcp"}) {
    EXPECT_EQ(file_text(sandbox.home() / dir / "credentials.json"),
              fixture("desktop/credentials.json"));
    EXPECT_EQ(file_text(sandbox.home() / dir / "gcp-oauth.keys.json"),
              fixture("desktop/gcp-oauth.keys.json"));
    EXPECT_EQ(mode_of(sandbox.home() / dir), 0700u);
    EXPECT_EQ(mode_of(sandbox.home() / dir / "credentials.json"), 0600u);
  }
  EXPECT_EQ(mode_of(sandbox.mcp_dir()), 0700u);
  EXPECT_EQ(mode_of(sandbox.mcp_dir() / "person@example.org.json"), 0600u);

  // The log tells the story with lengths only.
  const std::string& out = capture.out();
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Starting connect flow...\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Loaded env from \"" +
                             (sandbox.source_dir() / ".env").string() + "\"\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Loaded GOOGLE_CLIENT_ID (len: 41)\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Environment check - GOOGLE_CLIENT_SECRET: present\n"
                             "[OAuth][Connect] GOOGLE_CLIENT_SECRET loaded (len: 21)\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Flow decision: oauth_flow=desktop, "
                             "has_secret=true, using=desktop (PKCE)\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Total scopes length: 1430\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Generated PKCE pair (verifier: 64 chars)\n"));
  EXPECT_THAT(out,
              HasSubstr("[OAuth][Connect] Redirect first line: GET /?code=&state= HTTP/1.1\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Received authorization code (len: 19)\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Token endpoint status: 200 OK\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Tokens received (access: 25 chars, "
                             "has_refresh: true, has_id: true)\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Bridge] Derived user email: person@example.org\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Tokens saved and bridged to MCP stores\n"));
  EXPECT_EQ(capture.err(), "");
  expect_no_secrets(
      out + capture.err(),
      {"desktop-client.apps.googleusercontent.com", "desktop-client-secret", verifier,
       field(asked, "code_challenge"), "4/0AdesktopCode-abc", "ya29.desktop-access-token",
       "1//desktop-refresh-token", kIdToken, field(asked, "state")});
}

TEST_F(ConnectFlowTest, WebFlowSendsTheSecretAndAsksUserinfoForTheAddress) {
  unsigned short port = free_loopback_port();
  std::string redirect_uri = "http://localhost:" + std::to_string(port) + "/oauth2callback";
  sandbox.env().set("GOOGLE_CLIENT_ID", "web-client.apps.googleusercontent.com");
  sandbox.env().set("GOOGLE_CLIENT_SECRET", "web-client-secret");
  sandbox.env().set("GOOGLE_REDIRECT_URI", redirect_uri);
  google.configure({
      .code = "4/0AwebCode%2Bplus",
      .token =
          {200,
           R"({"access_token":"ya29.web-access-token","refresh_token":"1//web-refresh-token"})"},
      .userinfo = {200, R"({"email":"webuser@example.org","sub":"7"})"},
  });

  OutputCapture capture;
  auto result = connect();
  capture.stop();

  ASSERT_TRUE(result) << result.error() << "\n" << capture.err();
  auto sent = decode_pairs(google.requests_to("/token").at(0).body);
  EXPECT_THAT(sent, ElementsAre(Key("code"), Key("client_id"), Key("redirect_uri"),
                                Key("grant_type"), Key("code_verifier"), Key("client_secret")));
  EXPECT_EQ(field(sent, "code"), "4/0AwebCode+plus");
  EXPECT_EQ(field(sent, "redirect_uri"), redirect_uri);
  EXPECT_EQ(field(sent, "client_secret"), "web-client-secret");
  auto userinfo = google.requests_to("/v1/userinfo");
  ASSERT_EQ(userinfo.size(), 1u);
  EXPECT_EQ(userinfo[0].headers["authorization"], "Bearer ya29.web-access-token");

  EXPECT_EQ(secrets->tokens(), fixture("web/tokens.json"));
  EXPECT_EQ(file_text(sandbox.mcp_dir() / "webuser@example.org.json"),
            fixture("web/webuser@example.org.json"));
  for (const char* dir : {".calendar-mcp", ".gmail-mcp"}) {
    EXPECT_EQ(file_text(sandbox.home() / dir / "credentials.json"),
              fixture("web/credentials.json"));
    EXPECT_EQ(file_text(sandbox.home() / dir / "gcp-oauth.keys.json"),
              fixture("web/gcp-oauth.keys.json"));
  }

  const std::string& out = capture.out();
  EXPECT_THAT(out, HasSubstr("Flow decision: oauth_flow=auto, has_secret=true, using=web\n"));
  EXPECT_THAT(out, HasSubstr("[OAuth][Connect] Redirect URI (web flow): " + redirect_uri + "\n"));
  EXPECT_THAT(
      out, HasSubstr("[OAuth][Connect] Waiting for OAuth redirect on " + redirect_uri + "...\n"));
  EXPECT_THAT(out, HasSubstr("Redirect first line: GET /oauth2callback?code=&state= HTTP/1.1\n"));
  EXPECT_THAT(out, HasSubstr("has_refresh: true, has_id: false)\n"));
  expect_no_secrets(
      out + capture.err(),
      {"web-client.apps.googleusercontent.com", "web-client-secret", field(sent, "code_verifier"),
       "4/0AwebCode", "ya29.web-access-token", "1//web-refresh-token"});
}

TEST_F(ConnectFlowTest, ASecondConnectReplacesTheWholeRecord) {
  sandbox.env().set("GOOGLE_CLIENT_ID", "client-id");
  google.configure(
      {.token = {200, R"({"access_token":"first","refresh_token":"r1","expires_in":10})"}});
  ASSERT_TRUE(connect());
  google.configure({.token = {200, R"({"access_token":"second","expires_in":20})"}});

  OutputCapture capture;
  ASSERT_TRUE(connect());
  capture.stop();

  std::string stored = secrets->tokens().value_or("");
  EXPECT_THAT(stored, HasSubstr("\"access_token\": \"second\""));
  EXPECT_THAT(stored, HasSubstr("\"refresh_token\": null"));
  EXPECT_THAT(capture.out(), HasSubstr("(access: 6 chars, has_refresh: false, has_id: false)"));
}

TEST_F(ConnectFlowTest, ADeclinedConsentEndsTheFlowWithoutACode) {
  sandbox.env().set("GOOGLE_CLIENT_ID", "client-id");
  google.configure({.query = "error=access_denied"});
  OutputCapture capture;
  auto result = connect();
  capture.stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Authorization code not found in redirect");
  EXPECT_EQ(capture.err(), "[OAuth][Connect] Authorization code not found in redirect\n");
  EXPECT_THAT(capture.out(),
              HasSubstr("Redirect first line: GET /?error=access_denied&state= HTTP/1.1\n"));
  EXPECT_EQ(browser_report(), "400\nBad Request");
  EXPECT_TRUE(google.requests_to("/token").empty());
  EXPECT_FALSE(secrets->tokens());
}

// Each of these reaches the listener without this flow's state: it is
// answered 400 and the flow waits on for the browser until its deadline.
TEST_F(ConnectFlowTest, RequestsWithoutThisFlowsStateAreAnsweredAndTheWaitGoesOn) {
  struct Case {
    const char* name;
    FakeGoogle::StateMode state;
    const char* browser_mode;
    std::string report;
  };
  const Case cases[] = {
      {"state missing", FakeGoogle::StateMode::kOmit, "", "400\nBad Request"},
      {"state forged", FakeGoogle::StateMode::kWrong, "", "400\nBad Request"},
      {"nothing sent", FakeGoogle::StateMode::kEcho, "--empty",
       "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 11\r\n\r\n"
       "Bad Request"},
  };
  sandbox.env().set("GOOGLE_CLIENT_ID", "client-id");
  ConnectOptions quick = options();
  quick.redirect_deadline = std::chrono::seconds(4);
  const std::string timed_out =
      "Timed out waiting for the browser to return from Google's consent page (4 s)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(scratch.path() / "browser-report");
    google.configure({.state = c.state});
    use_browser(c.browser_mode);
    OutputCapture capture;
    auto result = connect(quick);
    capture.stop();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), timed_out);
    EXPECT_EQ(capture.err(), "[OAuth][Connect] " + timed_out + "\n");
    EXPECT_THAT(capture.out(),
                HasSubstr("[OAuth][Connect] Refused a request without this flow's state; "
                          "still waiting\n"));
    EXPECT_THAT(capture.out(), Not(HasSubstr("Redirect first line")));
    EXPECT_EQ(browser_report(), c.report);
    EXPECT_TRUE(google.requests_to("/token").empty());
  }
}

TEST_F(ConnectFlowTest, ASilentConnectionIsClosedAtItsReadTimeout) {
  sandbox.env().set("GOOGLE_CLIENT_ID", "client-id");
  use_browser("--silent");
  ConnectOptions quick = options();
  quick.read_timeout = std::chrono::milliseconds(300);
  quick.redirect_deadline = std::chrono::seconds(3);
  OutputCapture capture;
  auto result = connect(quick);
  capture.stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "Timed out waiting for the browser to return from Google's consent page (3 s)");
  EXPECT_THAT(capture.out(), HasSubstr("[OAuth][Connect] Closed a connection that sent no "
                                       "request in time; still waiting\n"));
}

// Runs in a process of another local user, who can reach the listener as
// well as the browser can.
namespace interloper {

int connect_to(unsigned short port) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    ::usleep(20'000);  // the flow has not bound its port yet
  }
  return -1;
}

// Sends `request` (may be empty), stops sending and reads the answer whole.
bool answered_bad_request(unsigned short port, const std::string& request) {
  int fd = connect_to(port);
  if (fd < 0) return false;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[512];
  for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(fd);
  return answer.starts_with("HTTP/1.1 400 Bad Request\r\n");
}

}  // namespace interloper

TEST_F(ConnectFlowTest, AnotherUsersRequestsNeitherEndNorHoldUpTheFlow) {
  if (!can_play_other_user()) GTEST_SKIP() << "needs root to act as another user";
  unsigned short port = free_loopback_port();
  sandbox.env().set("GOOGLE_CLIENT_ID", "client-id");
  sandbox.env().set("GOOGLE_OAUTH_FLOW", "web");
  sandbox.env().set("GOOGLE_REDIRECT_URI", "http://127.0.0.1:" + std::to_string(port) + "/cb");
  const std::filesystem::path browser_goes = scratch.path() / "browser-goes";
  use_browser("--after '" + browser_goes.string() + "'");
  const std::string forged = "GET /cb?code=stolen&state=guessed HTTP/1.1\r\nHost: x\r\n\r\n";

  OutputCapture capture;
  Result<std::string> result;
  std::thread flow([&] { result = connect(); });
  {
    // A request with a state of its own, a connection that sends nothing,
    // and one that stays open and silent while the browser comes back.
    quenvar::test_support::OtherUserProcess other([&](int ready) {
      const bool refused = interloper::answered_bad_request(port, forged) &&
                           interloper::answered_bad_request(port, "");
      const int idle = interloper::connect_to(port);
      const char verdict = refused && idle >= 0 ? 'y' : 'n';
      (void)::write(ready, &verdict, 1);
    });
    EXPECT_EQ(other.report(), 'y');
    write_file_text(browser_goes, "");
    flow.join();
  }
  capture.stop();

  ASSERT_TRUE(result) << result.error() << "\n" << capture.err();
  EXPECT_EQ(*result, "Google Suite connected successfully");
  EXPECT_THAT(browser_report().value_or(""), StartsWith("200\n"));
  auto token = google.requests_to("/token");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_EQ(field(decode_pairs(token[0].body), "code"), "4/0AfakeAuthCode-xyz");
  EXPECT_THAT(capture.out(), HasSubstr("Refused a request without this flow's state"));
  EXPECT_EQ(capture.err(), "");
}

TEST_F(ConnectFlowTest, NoBrowserConnectionEndsAtTheDeadlineAndFreesThePort) {
  unsigned short port = free_loopback_port();
  sandbox.env().set("GOOGLE_CLIENT_ID", "client-id");
  sandbox.env().set("GOOGLE_OAUTH_FLOW", "web");
  sandbox.env().set("GOOGLE_REDIRECT_URI", "http://localhost:" + std::to_string(port) + "/cb");
  use_browser("--none");
  ConnectOptions quick = options();
  quick.redirect_deadline = std::chrono::seconds(1);

  OutputCapture capture;
  auto result = connect(quick);
  capture.stop();

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "Timed out waiting for the browser to return from Google's consent page (1 s)");
  EXPECT_EQ(capture.err(),
            "[OAuth][Connect] Timed out waiting for the browser to return from Google's consent "
            "page (1 s)\n");
  auto again = LoopbackListener::bind(port);
  EXPECT_TRUE(again) << "the listener must be closed: " << again.error();
}

TEST_F(ConnectFlowTest, TokenEndpointRefusalsKeepThePreviousTokens) {
  const std::string body =
      R"({"error":"invalid_request","error_description":"client_secret is missing."})";
  struct Case {
    const char* flow;
    std::string error;
  };
  const Case cases[] = {
      {"desktop",
       "Token exchange failed: client_secret is missing. Your Google OAuth client likely "
       "requires a client secret (Web application). Either set GOOGLE_CLIENT_SECRET and "
       "(optionally) GOOGLE_REDIRECT_URI, or switch to a Desktop App OAuth client and set "
       "GOOGLE_OAUTH_FLOW=desktop with its client ID."},
      {"web", "Token exchange failed: " + body},
  };
  secrets->put_tokens("previous");
  sandbox.env().set("GOOGLE_CLIENT_ID", "client-id");
  google.configure({.token = {400, body}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flow);
    sandbox.env().set("GOOGLE_OAUTH_FLOW", c.flow);
    sandbox.env().set("GOOGLE_REDIRECT_URI",
                      "http://127.0.0.1:" + std::to_string(free_loopback_port()));
    OutputCapture capture;
    auto result = connect();
    capture.stop();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_THAT(capture.out(),
                HasSubstr("[OAuth][Connect] Token endpoint status: 400 Bad Request\n"));
    EXPECT_EQ(capture.err(), "[OAuth][Connect] Token exchange failed: " + body + "\n");
    EXPECT_EQ(secrets->tokens(), "previous");
  }
}

TEST_F(ConnectFlowTest, AStoreThatRefusesTheTokensFailsTheConnect) {
  sandbox.env().set("GOOGLE_CLIENT_ID", "client-id");
  secrets->put_tokens("previous");
  secrets->refuse({.writes = true});
  OutputCapture capture;
  auto result = connect();
  capture.stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), FakeSecretStore::kLocked);
  EXPECT_EQ(capture.err(), std::string("[OAuth][Connect] Failed to save/bridge tokens: ") +
                               FakeSecretStore::kLocked + "\n");
  EXPECT_EQ(secrets->tokens(), "previous");
  EXPECT_FALSE(std::filesystem::exists(sandbox.mcp_dir())) << "no credentials for unkept tokens";
}

TEST_F(ConnectFlowTest, UnparsableTokenAnswerIsReported) {
  sandbox.env().set("GOOGLE_CLIENT_ID", "client-id");
  google.configure({.token = {200, R"({"token_type":"Bearer","secretish":"x"})"}});
  OutputCapture capture;
  auto result = connect();
  capture.stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "missing field `access_token`");
  EXPECT_EQ(capture.err(),
            "[OAuth][Connect] Failed parsing token JSON: missing field `access_token`\n");
}

TEST_F(ConnectFlowTest, EarlyFailuresNameTheirCause) {
  // No client id: nothing is opened.
  {
    OutputCapture capture;
    auto result = connect();
    capture.stop();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Missing environment variable: GOOGLE_CLIENT_ID");
    EXPECT_EQ(capture.err(),
              "[OAuth][Connect] Missing GOOGLE_CLIENT_ID: Missing environment "
              "variable: GOOGLE_CLIENT_ID\n");
    EXPECT_TRUE(google.requests().empty());
  }
  sandbox.env().set("GOOGLE_CLIENT_ID", "client-id");
  // The web flow's port is taken.
  {
    auto busy = LoopbackListener::bind(0);
    ASSERT_TRUE(busy);
    std::string port = std::to_string(*busy->local_port());
    sandbox.env().set("GOOGLE_OAUTH_FLOW", "web");
    sandbox.env().set("GOOGLE_REDIRECT_URI", "http://localhost:" + port + "/cb");
    OutputCapture capture;
    auto result = connect();
    capture.stop();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Address already in use");
    EXPECT_EQ(capture.err(), "[OAuth][Connect] Failed to bind configured redirect port " + port +
                                 ": Address already in use\n");
  }
  sandbox.env().unset("GOOGLE_OAUTH_FLOW");
  // An endpoint that would carry the secret and the verifier in the clear.
  {
    const std::string token_uri = google.token_uri();
    sandbox.env().set("GOOGLE_TOKEN_URI", "http://attacker.example/token");
    OutputCapture capture;
    auto result = connect();
    capture.stop();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "GOOGLE_TOKEN_URI must be an https address (plain http only to 127.0.0.1 or "
              "localhost): http://attacker.example/token");
    EXPECT_TRUE(google.requests().empty());
    sandbox.env().set("GOOGLE_TOKEN_URI", token_uri);
  }
  // The browser cannot be started.
  {
    sandbox.env().set("BROWSER", "/nonexistent/quenvar-browser");
    OutputCapture capture;
    auto result = connect();
    capture.stop();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to open browser for URL");
    EXPECT_EQ(capture.err(),
              "[OAuth][Connect] Failed to open browser: Failed to open browser for URL\n");
  }
}

}  // namespace
}  // namespace quenvar::google_oauth::test_support
