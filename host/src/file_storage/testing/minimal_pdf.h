// A tiny PDF writer for tests and benchmarks: one page per list of lines,
// Helvetica 12 pt, ASCII text. Leading spaces of a line move it right (an
// indent) and stay in the text; an empty line leaves a gap.
#pragma once

#include <string>
#include <vector>

namespace quenvar::file_storage::test_support {

using PdfPage = std::vector<std::string>;

std::string make_pdf(const std::vector<PdfPage>& pages);

}  // namespace quenvar::file_storage::test_support
