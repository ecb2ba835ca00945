/*
 * Maps a file name to the Content-Type it is served with, and a page request path to the embedded
 * file that answers it. mime_type_for looks only at the extension of the last path segment,
 * lower-cased, in a fixed table. resolve_asset cuts off the query and fragment, drops leading
 * slashes and refuses any empty, "." or ".." segment. It then asks the caller's bundle_has
 * predicate about what remains, and falls back to the entry page whenever a step refuses.
 */
#include "platform/assets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quenvar::platform {

namespace {

// Keys are all lower-case because the extension is lower-cased before the lookup; the lookup is a
// linear scan, so the order of entries carries no meaning.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kMimeTypes{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"wasm", "application/wasm"},
    {"onnx", "application/octet-stream"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain; charset=utf-8"},
    {"mp3", "audio/mpeg"},
}};

}  // namespace

std::string mime_type_for(std::string_view file_name) {
  auto slash = file_name.rfind('/');
  // Only the last segment's dot counts: in "dir.v2/file" the base is "file", which has no dot, so
  // it gets the fallback type.
  auto base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  auto dot = base.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string extension(base.substr(dot + 1));
  // The cast through unsigned char keeps tolower defined for bytes above 127; "STYLE.CSS" becomes
  // "css" here.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [known, mime] : kMimeTypes) {
    if (known == extension) return std::string(mime);
  }
  return "application/octet-stream";
}

std::string resolve_asset(std::string_view request_path,
                          const std::function<bool(std::string_view)>& bundle_has) {
  static constexpr std::string_view kEntry = "index.html";
  // The path ends at whichever of '?' or '#' comes first, e.g. "/assets/app.js?v=2" keeps
  // "/assets/app.js"; npos keeps the whole string.
  auto end = request_path.find_first_of("?#");
  std::string_view path = request_path.substr(0, end);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Any "." or ".." segment, or an empty one, names no embedded file.
  std::string_view rest = path;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    auto segment = rest.substr(0, slash);
    // This refuses a path before the bundle is asked: "assets//app.js" has an empty segment and
    // "assets/../index.html" has "..", so both get the entry page even though the named file
    // exists.
    if (segment.empty() || segment == "." || segment == "..") return std::string(kEntry);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  // A bare "/" or "" leaves an empty path, which is answered with the entry page without calling
  // bundle_has.
  if (path.empty() || !bundle_has(path)) return std::string(kEntry);
  return std::string(path);
}

}  // namespace quenvar::platform
