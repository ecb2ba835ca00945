// A stand-in for Google's OAuth endpoints on 127.0.0.1, served by a thread of
// the test process: the authorization endpoint redirects the browser back to
// the flow's redirect URI, the token, revocation and userinfo endpoints answer
// what the test configured. Every request is recorded.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quenvar::google_oauth::test_support {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;                           // raw, without "?"
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

// Decoded pairs of a query or form body, in order ("+" reads as a space).
std::vector<std::pair<std::string, std::string>> decode_pairs(const std::string& text);

class FakeGoogle {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };
  enum class StateMode { kEcho, kOmit, kWrong };

  struct Config {
    // The authorization endpoint's redirect: "code=<code>&state=<state>";
    // `query` replaces the "code=<code>" part when set.
    std::string code = "4/0AfakeAuthCode-xyz";
    StateMode state = StateMode::kEcho;
    std::optional<std::string> query;
    Answer token{200, R"({"access_token":"fake-access","expires_in":3599,"token_type":"Bearer"})"};
    Answer revoke{200, "{}"};
    Answer userinfo{404, "{}"};
  };

  FakeGoogle();
  ~FakeGoogle();
  FakeGoogle(const FakeGoogle&) = delete;
  FakeGoogle& operator=(const FakeGoogle&) = delete;

  void configure(Config config);
  std::string url(const std::string& path) const;
  std::string auth_uri() const { return url("/o/oauth2/v2/auth"); }
  std::string token_uri() const { return url("/token"); }
  std::string revoke_uri() const { return url("/revoke"); }
  std::string userinfo_uri() const { return url("/v1/userinfo"); }

  std::vector<RecordedRequest> requests() const;
  // The requests made to one path.
  std::vector<RecordedRequest> requests_to(const std::string& path) const;

 private:
  void serve();
  void handle(int client);
  std::string respond(const RecordedRequest& request);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  unsigned short port_ = 0;
  mutable std::mutex mutex_;
  Config config_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace quenvar::google_oauth::test_support
