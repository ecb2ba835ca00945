#include "base/utf8.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

TEST(Utf8, AcceptsWellFormedAndRefusesMalformedSequences) {
  for (const char* good : {"", "abc", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
    EXPECT_TRUE(is_valid_utf8(good)) << good;
  }
  // Truncated, overlong, a surrogate, above U+10FFFF, a lone continuation.
  for (const char* bad :
       {"\xc3", "\xff", "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80"}) {
    EXPECT_FALSE(is_valid_utf8(bad));
  }
}

}  // namespace
}  // namespace quenvar
