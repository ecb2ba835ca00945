// The browser's redirect request as the loopback listener reads it: whatever
// arrives must give a loggable first line that keeps the code and state
// secret, and query values that are valid UTF-8 without NUL.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "check.h"
#include "google_oauth/redirect.h"

using namespace quenvar;
using namespace quenvar::google_oauth;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = lossy_utf8(std::span(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(is_valid_utf8(text));
  FUZZ_CHECK(text.find('\0') == std::string::npos);

  std::string_view line = first_line(text);
  FUZZ_CHECK(line.find('\n') == std::string_view::npos);

  std::string redacted = redact_first_line(line);
  FUZZ_CHECK(redacted.size() <= line.size());
  FUZZ_CHECK(is_valid_utf8(redacted));
  auto target = request_target(line);
  auto redacted_target = request_target(redacted);
  FUZZ_CHECK(target.has_value() == redacted_target.has_value());
  if (!target) {
    FUZZ_CHECK(redacted == line);
    return 0;
  }

  for (std::string_view key : {"code", "state", "scope", "error"}) {
    auto value = query_value(*target, key);
    if (!value) continue;
    FUZZ_CHECK(is_valid_utf8(*value));
    FUZZ_CHECK(value->find('\0') == std::string::npos);
  }
  // Nothing of a secret's value is left in what gets logged.
  for (std::string_view key : {"code", "state"}) {
    auto value = query_value(*redacted_target, key);
    FUZZ_CHECK(!value || value->empty());
  }
  return 0;
}
