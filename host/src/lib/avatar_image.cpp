/*
 * Turns a profile picture's address into a data URL. The address is first checked by hand: https,
 * a host, and no spaces or control bytes. It is then fetched once through the given AvatarFetch,
 * with no redirects and a cap on the body size. The answer is kept only when its first bytes match
 * one of four image formats, and those bytes are base64-encoded with GLib. The fetch_avatar
 * command wraps this as a task that needs a grant.
 */
#include "lib/avatar_image.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "base/glib_ptr.h"

namespace quenvar {

namespace {

constexpr std::string_view kFailed = "Failed to fetch the profile picture: ";
constexpr std::size_t kMaxAddressLength = 2048;

Result<std::string> failed(std::string_view why) { return fail(std::string(kFailed).append(why)); }

// `prefix` in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char given) {
           return std::tolower(static_cast<unsigned char>(given)) == wanted;
         });
}

// https, a host, and nothing a request line could be split or fooled by.
bool is_https_address(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() > kMaxAddressLength || !starts_with_ignoring_case(url, kScheme)) return false;
  std::string_view rest = url.substr(kScheme.size());
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
    return false;
  }
  // Scans the whole address: any space, control byte, DEL or backslash refuses it, so "a b.png" or
  // an embedded CR LF never reaches a request.
  return std::ranges::none_of(url, [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7F || c == '\\';
  });
}

}  // namespace

std::optional<std::string_view> sniff_image_type(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  // The size check comes first because the format tag is read at offsets 8 to 11, after the RIFF
  // header.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  return std::nullopt;
}

Result<std::string> fetch_avatar_data_url(const std::string& url, const AvatarFetch& fetch) {
  if (!is_https_address(url)) return failed("only https addresses are fetched");
  // No redirects: each hop would need the same checks, and one to plain http
  // would undo them.
  auto response = fetch(HttpRequest{
      .url = url,
      .headers = {"Accept: image/png, image/jpeg, image/gif, image/webp"},
      .timeout = kAvatarTimeout,
      .connect_timeout = std::chrono::seconds{5},
      .follow_redirects = false,
      .user_agent = "quenvar-avatar",
      .max_body = kMaxAvatarBytes,
  });
  if (!response) {
    // A body cut off at the cap is reported by its size, not by the transport's own text.
    if (response.error().body_too_large) return failed("the picture is larger than 1 MiB");
    return failed(response.error().text);
  }
  if (response->status != 200) return failed(status_text(response->status));
  auto type = sniff_image_type(response->body);
  if (!type) return failed("the answer is not a PNG, JPEG, GIF or WebP picture");
  // GLib allocates the base64 text, and GCharPtr holds it until it is appended.
  GCharPtr base64(g_base64_encode(reinterpret_cast<const guchar*>(response->body.data()),
                                  response->body.size()));
  return std::string("data:").append(*type).append(";base64,").append(base64.get());
}

std::vector<Command> avatar_image_commands(AvatarFetch fetch) {
  return {
      {.name = "fetch_avatar",
       .args = {{.key = "url", .type = ArgType::kText}},
       // A network round trip: never on the UI thread.
       .mode = RunMode::kTask,
       .body = [fetch = std::move(fetch)](const Args& args, CommandContext&) -> Result<Json> {
         auto url = args.text("url");
         if (!url) return fail(url.error());
         auto picture = fetch_avatar_data_url(**url, fetch);
         if (!picture) return fail(picture.error());
         return Json(std::move(*picture));
       },
       // Reaches outside the app: only for the window that shows pictures.
       .needs_grant = true},
  };
}

}  // namespace quenvar
