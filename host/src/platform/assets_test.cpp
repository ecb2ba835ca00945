/*
 * Table-driven checks of the two asset functions: each row pairs an input with the MIME type or
 * served file expected, and the input is streamed into the failure message so a failing row names
 * itself.
 */
#include "platform/assets.h"

#include <gtest/gtest.h>

#include <set>

namespace quenvar::platform {
namespace {

TEST(MimeType, ByExtensionCaseInsensitively) {
  struct Case {
    const char* file;
    const char* mime;
  };
  // The rows cover an upper-case extension, a dot only in a folder name, an extension missing from
  // the table (onnx) and a name with no extension.
  for (auto [file, mime] :
       {Case{"index.html", "text/html; charset=utf-8"},
        Case{"assets/app-1a2b.js", "text/javascript; charset=utf-8"},
        Case{"vad/ort-wasm-simd-threaded.mjs", "text/javascript; charset=utf-8"},
        Case{"assets/STYLE.CSS", "text/css; charset=utf-8"},
        Case{"ort-wasm-simd.wasm", "application/wasm"}, Case{"icon.svg", "image/svg+xml"},
        Case{"font.woff2", "font/woff2"}, Case{"silero_vad.onnx", "application/octet-stream"},
        Case{"no-extension", "application/octet-stream"},
        Case{"dir.v2/file", "application/octet-stream"}}) {
    EXPECT_EQ(mime_type_for(file), mime) << file;
  }
}

TEST(ResolveAsset, ServesBundleFilesAndFallsBackToTheEntryPage) {
  // std::less<> makes the set transparent, so contains takes the string_view the resolver passes
  // without building a string.
  std::set<std::string, std::less<>> bundle{"index.html", "assets/app.js", "favicon.ico"};
  auto has = [&](std::string_view path) { return bundle.contains(path); };
  struct Case {
    const char* request;
    const char* served;
  };
  // The rows check query and fragment cutting, routes falling back, ".." refused even when its
  // target exists, a leading "//" trimmed, and an interior "//" refused.
  for (auto [request, served] :
       {Case{"/", "index.html"}, Case{"", "index.html"}, Case{"/assets/app.js", "assets/app.js"},
        Case{"/assets/app.js?v=2", "assets/app.js"}, Case{"/settings", "index.html"},
        Case{"/auth#/x", "index.html"}, Case{"/assets/missing.js", "index.html"},
        Case{"/assets/../index.html", "index.html"}, Case{"/../../etc/passwd", "index.html"},
        Case{"//favicon.ico", "favicon.ico"}, Case{"/assets//app.js", "index.html"}}) {
    EXPECT_EQ(resolve_asset(request, has), served) << request;
  }
}

}  // namespace
}  // namespace quenvar::platform
