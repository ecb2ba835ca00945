// How page addresses map to the UI bundle's embedded files.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quenvar::platform {

// The MIME type served for a file, by its extension (case-insensitive);
// "application/octet-stream" when unknown.
std::string mime_type_for(std::string_view file_name);

// The embedded file that answers a request path: the file itself when the
// bundle has it, otherwise "index.html" so that page routes such as
// "/settings" load the entry page. Paths are relative to the bundle root and
// never climb out of it.
std::string resolve_asset(std::string_view request_path,
                          const std::function<bool(std::string_view)>& bundle_has);

}  // namespace quenvar::platform
