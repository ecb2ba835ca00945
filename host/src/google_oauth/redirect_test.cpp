/*
 * Checks the redirect parsers case by case, mostly through code_of, which chains them in the order
 * the waiter uses: lossy text, first line, target, then the "code" value.
 */
#include "google_oauth/redirect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quenvar::google_oauth {
namespace {

std::optional<std::string> code_of(const std::string& request) {
  std::string text = lossy_utf8(request);
  auto target = request_target(first_line(text));
  if (!target) return std::nullopt;
  return query_value(*target, "code");
}

TEST(RedirectParsing, FindsTheFirstCodePair) {
  struct Case {
    const char* request;
    std::optional<std::string> code;
  };
  // Each case is a raw request and the code expected from it. The code is nothing when no pair is
  // named exactly "code", or when that pair's value does not decode to UTF-8.
  const Case cases[] = {
      {"GET /callback HTTP/1.1\r\nHost: x\r\n\r\n", std::nullopt},  // no "?"
      {"GET /?state=s&scope=a HTTP/1.1\r\n", std::nullopt},         // no code
      {"GET /?code=first&code=second HTTP/1.1\r\n", "first"},       // first wins
      {"GET /?xcode=1&codex=2 HTTP/1.1\r\n", std::nullopt},         // not a match
      {"GET /?xcode=1&code=real HTTP/1.1\r\n", "real"},
      {"GET /?code=a%2Fb HTTP/1.1\r\n", "a/b"},            // decoded
      {"GET /?code=a+b HTTP/1.1\r\n", "a+b"},              // "+" stays
      {"GET /?code&state=s HTTP/1.1\r\n", ""},             // no "="
      {"GET /?code=x=y HTTP/1.1\r\n", "x=y"},              // first "=" splits
      {"GET /?a=1?code=late HTTP/1.1\r\n", std::nullopt},  // past a 2nd "?"
      {"GET /?code=%FF%FE HTTP/1.1\r\n", std::nullopt},    // not UTF-8
      {"GET /?code=caf%C3%A9 HTTP/1.1\r\n", "caf\xC3\xA9"},
      {"GET\r\n", std::nullopt},  // no target
      {"", std::nullopt},
      {"GET /?code=one HTTP/1.1\nHost: x\n\nGET /?code=two", "one"},  // first line only
  };
  // SCOPED_TRACE tags any failing expectation with the request that produced it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(code_of(c.request), c.code);
  }
}

TEST(RedirectParsing, FirstLineDropsTheCarriageReturn) {
  EXPECT_EQ(first_line("GET / HTTP/1.1\r\nHost: a\r\n"), "GET / HTTP/1.1");
  EXPECT_EQ(first_line("no line feed"), "no line feed");
}

TEST(RedirectParsing, InvalidBytesAreReplaced) {
  // 0xFF is never valid UTF-8, so it becomes the three bytes of U+FFFD.
  std::string text = lossy_utf8(std::string("GET /?code=ok\xFF HTTP/1.1"));
  EXPECT_EQ(text, "GET /?code=ok\xEF\xBF\xBD HTTP/1.1");
}

TEST(RedirectParsing, LoggedLineLeavesOutCodeAndStateValues) {
  EXPECT_EQ(redact_first_line("GET /cb?state=abc&code=4/xyz&scope=email HTTP/1.1"),
            "GET /cb?state=&code=&scope=email HTTP/1.1");
  // The leading empty pair and each "&" survive, every code value is blanked, and the bare "code"
  // without "=" stays as it is.
  EXPECT_EQ(redact_first_line("GET /?&code=1&code=2&code HTTP/1.1"),
            "GET /?&code=&code=&code HTTP/1.1");
  EXPECT_EQ(redact_first_line("GET /plain HTTP/1.1"), "GET /plain HTTP/1.1");
}

// The header's length must match the 11 bytes of "Bad Request" that follow the blank line.
TEST(RedirectParsing, BadRequestAnswerCarriesItsLength) {
  std::string_view answer = kBadRequestResponse;
  auto body_start = answer.find("\r\n\r\n") + 4;
  EXPECT_EQ(answer.substr(body_start), "Bad Request");
  EXPECT_NE(answer.find("Content-Length: 11\r\n"), std::string_view::npos);
}

}  // namespace
}  // namespace quenvar::google_oauth
