// The one-line summary of an upload, from any name, type, size and text: the
// fixed head, then a preview of at most 400 bytes that is the start of the
// text with its white space collapsed, never cutting a character.
#include "file_storage/summary.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "check.h"
#include "file_storage/text_utf8.h"

using namespace quenvar;
using namespace quenvar::file_storage;

namespace {

std::string collapsed(std::string_view text) {
  auto words = split_on_space(text);
  return join_with_spaces(words, 0, words.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::uint64_t file_size = input.ConsumeIntegral<std::uint64_t>();
  const std::string name = input.ConsumeRandomLengthString(64);
  const std::string type = input.ConsumeRandomLengthString(16);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::string summary = summarize(name, type, file_size, text);
  const std::string head =
      name + " [" + type + " | " + std::to_string(file_size) + " bytes] \u2014 ";
  FUZZ_CHECK(summary.starts_with(head));
  const std::string_view preview = std::string_view(summary).substr(head.size());
  FUZZ_CHECK(preview.size() <= kSummaryPreviewBytes);
  FUZZ_CHECK(preview.empty() == is_blank(text));
  FUZZ_CHECK(!is_blank(summary));
  if (is_valid_utf8(text)) {
    FUZZ_CHECK(is_valid_utf8(preview));
    FUZZ_CHECK(preview.find("  ") == std::string_view::npos);
    FUZZ_CHECK(collapsed(preview) == preview);
    FUZZ_CHECK(collapsed(text).starts_with(preview));
  }
  return 0;
}
