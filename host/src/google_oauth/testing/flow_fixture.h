// A sandbox with a fake Google and the fake browser wired in through the
// environment and a secret store in memory, shared by the connect-flow and
// token-store tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "google_oauth/connect_flow.h"
#include "google_oauth/testing/fake_google.h"
#include "google_oauth/testing/test_support.h"

namespace quenvar::google_oauth::test_support {

inline constexpr std::uint64_t kObtainedAtMs = 1700000000123;

class FlowFixture : public ::testing::Test {
 protected:
  FlowFixture();

  // The options of the command, with a fixed clock and a short deadline.
  ConnectOptions options() const;
  // BROWSER = the fake browser, with an optional mode flag.
  void use_browser(const std::string& mode = "");
  // The fake browser's "<status>\n<body>", once it has written it.
  std::optional<std::string> browser_report() const;
  // An expected document of testdata/, with this run's addresses filled in.
  std::string fixture(const std::string& name) const;
  // Leaves a token file as earlier versions did.
  void put_legacy_tokens(const std::string& text) const;
  // Fails the test for each of `secrets` that `output` shows.
  static void expect_no_secrets(const std::string& output, const std::vector<std::string>& secrets);

  GoogleSandbox sandbox;
  FakeGoogle google;
  TempDir scratch;
  std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
};

}  // namespace quenvar::google_oauth::test_support
