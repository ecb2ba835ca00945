/*
 * Checks relay_lines by feeding a whole input through a pipe and collecting what comes out, and
 * checks that RecentLines keeps only its newest entries.
 */
#include "lib/sidecar/output_relay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace quenvar {
namespace {

// A function-local static, because the sink passed to relay_lines is a lambda without captures;
// relay() clears it before each run.
std::string& relayed() {
  static std::string lines;
  return lines;
}

// The write end is closed before relaying, so relay_lines reaches end of stream right after the
// input.
std::string relay(const std::string& input) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  relayed().clear();
  relay_lines(fds[0], "[sidecar][stdout] ",
              [](std::string_view line) { relayed().append(line).push_back('\n'); });
  return relayed();
}

TEST(OutputRelay, PrefixesLinesDropsInvalidUtf8AndKeepsTheLastPartialLine) {
  EXPECT_EQ(relay("one\r\nbad \xff\xfe line\ntwo \xc3\xa9\nlast"),
            "[sidecar][stdout] one\n"
            "[sidecar][stdout] two \xc3\xa9\n"
            "[sidecar][stdout] last\n");
  // 20000 bytes is more than the 8192-byte read buffer, so this line has to survive being split
  // across reads.
  std::string long_line(20000, 'x');
  EXPECT_EQ(relay(long_line + "\n"), "[sidecar][stdout] " + long_line + "\n");
  EXPECT_EQ(relay(""), "");
}

TEST(RecentLines, KeepsOnlyTheNewestLines) {
  RecentLines recent(2);
  for (const char* line : {"one", "two", "three"}) recent.add(line);
  EXPECT_EQ(recent.lines(), (std::vector<std::string>{"two", "three"}));
  recent.clear();
  EXPECT_TRUE(recent.lines().empty());
}

}  // namespace
}  // namespace quenvar
