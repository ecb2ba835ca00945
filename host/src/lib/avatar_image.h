// Profile pictures for the pages. Their content policy lets them show images
// only from the app itself or as data URLs, so the host fetches a picture's
// address and hands it over as a data URL — only over https, only a small
// picture, and only one of the image types that browsers decode as plain
// pixels (no SVG: it can carry scripts and further requests).
//
// Thread-safety: the functions keep no state; the fetch runs on the worker
// that runs the command.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.h"
#include "base/result.h"
#include "registry/registry.h"

namespace quenvar {

inline constexpr std::size_t kMaxAvatarBytes = std::size_t{1024} * 1024;
inline constexpr std::chrono::seconds kAvatarTimeout{10};

// "image/png", "image/jpeg", "image/gif" or "image/webp" when the bytes begin
// like one, else nullopt. The bytes decide, never the server's Content-Type.
std::optional<std::string_view> sniff_image_type(std::string_view bytes);

// How a picture is fetched: `http_request` in the app, a stand-in in tests.
using AvatarFetch = std::function<std::expected<HttpResponse, HttpError>(const HttpRequest&)>;

// The picture at `url` as "data:<type>;base64,<bytes>". Fails, with a text
// beginning "Failed to fetch the profile picture: ", for an address that is
// not https, a redirect or any answer but 200, more than kMaxAvatarBytes,
// no answer within kAvatarTimeout, or bytes that are none of the four types.
Result<std::string> fetch_avatar_data_url(const std::string& url, const AvatarFetch& fetch);

// fetch_avatar {url}: answers the data URL. Only the windows that show
// profile pictures (the settings window) and the command line are answered:
// the command reaches out to any https address it is given.
std::vector<Command> avatar_image_commands(AvatarFetch fetch = http_request);

}  // namespace quenvar
