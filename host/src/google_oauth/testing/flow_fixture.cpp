/*
 * Builds on GoogleSandbox. The constructor points the four Google endpoint variables at this
 * fixture's FakeGoogle, sends the browser report into the scratch folder, and sets BROWSER to the
 * fake browser. Members are built in declaration order, so sandbox, google and scratch all exist
 * before the constructor body uses them. The helpers wait for the browser's report, fill
 * placeholders in test data, plant legacy token files and check output for leaked secrets.
 */
#include "google_oauth/testing/flow_fixture.h"

#include <gmock/gmock.h>

#include <thread>

namespace quenvar::google_oauth::test_support {

FlowFixture::FlowFixture() {
  ScopedEnv& env = sandbox.env();
  env.set("GOOGLE_AUTH_URI", google.auth_uri());
  env.set("GOOGLE_TOKEN_URI", google.token_uri());
  env.set("GOOGLE_REVOKE_URI", google.revoke_uri());
  env.set("GOOGLE_USERINFO_URI", google.userinfo_uri());
  env.set("FAKE_BROWSER_REPORT", scratch.path() / "browser-report");
  use_browser();
}

ConnectOptions FlowFixture::options() const {
  return ConnectOptions{
      .host_source_dir = sandbox.source_dir(),
      .redirect_deadline = std::chrono::seconds(20),
      .read_timeout = std::chrono::seconds(20),
      .clock = [] { return Result<std::uint64_t>(kObtainedAtMs); },
  };
}

void FlowFixture::use_browser(const std::string& mode) {
  // Single quotes keep a path with spaces as one word, and the mode follows; the URL is added as
  // the last argument.
  std::string command = std::string("'") + QUENVAR_FAKE_BROWSER + "'";
  if (!mode.empty()) command += " " + mode;
  sandbox.env().set("BROWSER", command);
}

std::optional<std::string> FlowFixture::browser_report() const {
  auto path = scratch.path() / "browser-report";
  // Polls 200 times at 50 ms, about 10 s, then gives up with nullopt. The report appears whole,
  // through a rename, so existence means it is complete.
  for (int i = 0; i < 200; ++i) {
    if (std::filesystem::exists(path)) return file_text(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

std::string FlowFixture::fixture(const std::string& name) const {
  std::string text = file_text(std::filesystem::path(QUENVAR_GOOGLE_TESTDATA) / name);
  auto replace = [&text](const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains its own
    // placeholder is not scanned again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  };
  replace("@TOKEN_URI@", google.token_uri());
  replace("@LEGACY_AUTH_URI@", google.url("/o/oauth2/auth"));
  return text;
}

void FlowFixture::put_legacy_tokens(const std::string& text) const {
  std::filesystem::create_directories(sandbox.legacy_tokens_file().parent_path());
  write_file_text(sandbox.legacy_tokens_file(), text);
}

void FlowFixture::expect_no_secrets(const std::string& output,
                                    const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    // An empty secret would be a substring of any output, so it fails the test instead.
    ASSERT_FALSE(secret.empty());
    EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr(secret))) << "leaked: " << secret;
  }
}

}  // namespace quenvar::google_oauth::test_support
