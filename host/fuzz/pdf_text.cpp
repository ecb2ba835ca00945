// Text extraction from an uploaded PDF, and the line clean-up it ends with.
// Poppler itself is not instrumented, so the inputs mostly grow through the
// clean-up; a document poppler chokes on still shows up as a crash here.
#include "file_storage/pdf_text.h"

#include <poppler/cpp/poppler-global.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "check.h"

using namespace quenvar;
using namespace quenvar::file_storage;

namespace {

void check_tidy(std::string_view text) {
  std::string tidy = tidy_lines(text);
  FUZZ_CHECK(tidy_lines(tidy) == tidy);
  FUZZ_CHECK(tidy.find("\n\n") == std::string::npos);
  FUZZ_CHECK(!tidy.starts_with('\n') && !tidy.ends_with('\n'));
  if (is_valid_utf8(text)) FUZZ_CHECK(is_valid_utf8(tidy));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Poppler reports every damaged object on standard error; the run's own
  // output is what matters.
  poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_tidy(bytes);
  auto text = pdf_text_from_bytes(bytes);
  if (!text) {
    FUZZ_CHECK(text.error().starts_with("Failed to extract text from PDF: "));
    return 0;
  }
  // The text is stored in the index, which holds only valid UTF-8.
  FUZZ_CHECK(is_valid_utf8(*text));
  FUZZ_CHECK(tidy_lines(*text) == *text);
  return 0;
}
