// The uploads index as read from disk: any text either fails with a reason or
// gives entries that can be filled in (blank summaries), written back and read
// again unchanged. An entry that could not be written back would lose the
// index on the next change.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/utf8.h"
#include "check.h"
#include "file_storage/file_info.h"
#include "file_storage/index.h"
#include "file_storage/summary.h"

using namespace quenvar;
using namespace quenvar::file_storage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto entries = parse_index(text);
  if (!entries) {
    FUZZ_CHECK(!entries.error().empty());
    return 0;
  }
  // Only valid UTF-8 reaches the parser from the file, and JSON refuses the rest.
  FUZZ_CHECK(is_valid_utf8(text));
  for (FileInfo& info : *entries) {
    if (is_blank(info.summary))
      info.summary = summarize(info.name, info.file_type, info.size, info.content);
  }
  auto written = serialize_index(*entries);
  FUZZ_CHECK(written.has_value());
  auto reread = parse_index(*written);
  FUZZ_CHECK(reread.has_value());
  FUZZ_CHECK(*reread == *entries);
  FUZZ_CHECK(serialize_index(*reread) == written);
  return 0;
}
