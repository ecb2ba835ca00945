/*
 * Checks that each request kind survives an encode and decode round trip as a single line. Bytes
 * that are not valid UTF-8 must come back as U+FFFD. Any line Quenvar would not send, including an
 * over-long question, must decode to nothing.
 */
#include "lib/instance_request.h"

#include <gtest/gtest.h>

#include <string>

namespace quenvar {
namespace {

using Kind = InstanceRequest::Kind;

TEST(InstanceRequest, EachRequestTravelsAsOneLineAndComesBackTheSame) {
  const InstanceRequest requests[] = {
      {},
      {.kind = Kind::kToggle},
      {.kind = Kind::kAsk, .text = "What is on my screen?"},
      {.kind = Kind::kAsk, .text = "two\nlines, \"quotes\", \\ and ünïcödé"},
      {.kind = Kind::kAsk, .text = "ask toggle\nactivate"},
      {.kind = Kind::kAsk, .text = std::string(kMaxAskedTextBytes, '\x01')},
  };
  for (const auto& request : requests) {
    std::string line = encode_request(request);
    ASSERT_TRUE(line.ends_with('\n'));
    line.pop_back();
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_LE(line.size(), kMaxRequestLineBytes);
    EXPECT_EQ(decode_request(line), request) << line;
  }
}

TEST(InstanceRequest, TextThatIsNotUtf8ArrivesWithReplacementCharacters) {
  std::string line = encode_request({.kind = Kind::kAsk, .text = "bad \xff byte"});
  line.pop_back();
  EXPECT_EQ(decode_request(line),
            InstanceRequest({.kind = Kind::kAsk, .text = "bad \xEF\xBF\xBD byte"}));
}

TEST(InstanceRequest, LinesNoQuenvarSendsAreRefused) {
  // "ask hello" is not JSON and "ask \"\"" is an empty question, so both are refused.
  for (const char* line : {"", "activate ", "Toggle", "ask", "ask ", "ask hello", "ask \"\"",
                           "ask 42", "ask [\"a\"]", "ask \"unterminated", "quit"}) {
    EXPECT_EQ(decode_request(line), std::nullopt) << line;
  }
  std::string too_long =
      encode_request({.kind = Kind::kAsk, .text = std::string(kMaxAskedTextBytes + 1, 'a')});
  too_long.pop_back();
  EXPECT_EQ(decode_request(too_long), std::nullopt);
}

}  // namespace
}  // namespace quenvar
