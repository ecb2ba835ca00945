// The text of a PDF document, read with poppler: pages in order, every line
// trimmed, empty lines dropped, lines joined by single line feeds.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quenvar::file_storage {

// A read failure is returned as is; a document poppler cannot read gives
// "Failed to extract text from PDF: " + why.
Result<std::string> extract_pdf_text(const std::filesystem::path& path);
Result<std::string> pdf_text_from_bytes(std::string_view bytes);

// The line clean-up on its own: lines split at line feeds ("\r\n" counts as
// one break), trimmed, the empty ones dropped.
std::string tidy_lines(std::string_view text);

}  // namespace quenvar::file_storage
