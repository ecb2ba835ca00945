#include "lib/output_relay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

namespace quenvar {
namespace {

std::string relay(const std::string& input) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  std::ostringstream out;
  relay_lines(fds[0], "[sidecar][stdout] ", out);
  return out.str();
}

TEST(OutputRelay, PrefixesLinesDropsInvalidUtf8AndKeepsTheLastPartialLine) {
  EXPECT_EQ(relay("one\r\nbad \xff\xfe line\ntwo \xc3\xa9\nlast"),
            "[sidecar][stdout] one\n"
            "[sidecar][stdout] two \xc3\xa9\n"
            "[sidecar][stdout] last\n");
  std::string long_line(20000, 'x');
  EXPECT_EQ(relay(long_line + "\n"), "[sidecar][stdout] " + long_line + "\n");
  EXPECT_EQ(relay(""), "");
}

TEST(OutputRelay, Utf8Validation) {
  for (const char* good : {"", "abc", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
    EXPECT_TRUE(is_valid_utf8(good)) << good;
  }
  for (const char* bad : {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80"}) {
    EXPECT_FALSE(is_valid_utf8(bad));
  }
}

}  // namespace
}  // namespace quenvar
