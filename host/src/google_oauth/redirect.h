// Reading the browser's redirect request on the loopback listener and the two
// answers sent back to it. Pure functions over the bytes of one read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenvar::google_oauth {

// The bytes as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string lossy_utf8(std::span<const char> bytes);

// The text up to the first line feed, without a trailing carriage return.
std::string_view first_line(std::string_view text);

// The first line with the values of "code" and "state" left out, so it can be
// logged: "GET /?code=&state=&scope=... HTTP/1.1".
std::string redact_first_line(std::string_view line);

// The second whitespace-separated word of the first line.
std::optional<std::string_view> request_target(std::string_view line);

// The value of the first query pair whose key is exactly `key`, percent-decoded
// ("+" stays "+"); empty for a key without "=". The query is the text between
// the target's first "?" and the next "?" (or the end). Nothing when no pair
// has that key, or when the decoded bytes are not valid UTF-8.
std::optional<std::string> query_value(std::string_view target, std::string_view key);

// Answer to a redirect without a usable code.
inline constexpr std::string_view kBadRequestResponse =
    "HTTP/1.1 400 Bad Request\r\n"
    "Content-Type: text/plain\r\n"
    "Content-Length: 11\r\n"
    "\r\n"
    "Bad Request";

// Answer to a redirect with a code. It has no length header: the page ends
// when the connection closes at the end of the flow.
inline constexpr std::string_view kSuccessResponse =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<html><body><h2>Google authorization received.</h2>"
    "<p>You can close this window and return to Quenvar.</p></body></html>";

}  // namespace quenvar::google_oauth
