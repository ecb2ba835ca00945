/*
 * Tests that TempDir gives distinct, absolute, empty folders that are removed along with nested
 * contents, and that OutputCapture catches C stdio output on both streams only until stop().
 */
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "testing/file_text.h"
#include "testing/output_capture.h"

namespace quenvar::test_support {
namespace {

TEST(TempDir, IsFreshAndGoesWithEverythingInIt) {
  std::filesystem::path kept;
  {
    TempDir first;
    TempDir second;
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(first.path().is_absolute());
    EXPECT_TRUE(std::filesystem::is_empty(first.path()));
    std::filesystem::create_directories(first.path() / "a" / "b");
    write_file_text(first.path() / "a" / "b" / "note", "text");
    EXPECT_EQ(file_text(first.path() / "a" / "b" / "note"), "text");
    kept = first.path();
  }
  // The nested folders and the file inside them must be gone too once first is destroyed.
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(OutputCapture, CatchesBothStreamsUntilStopped) {
  OutputCapture capture;
  std::fputs("to out\n", stdout);
  std::fputs("to err\n", stderr);
  capture.stop();
  // Written after stop(), so it goes to the real standard output and must not appear in out().
  std::fputs("after\n", stdout);
  EXPECT_EQ(capture.out(), "to out\n");
  EXPECT_EQ(capture.err(), "to err\n");
}

}  // namespace
}  // namespace quenvar::test_support
