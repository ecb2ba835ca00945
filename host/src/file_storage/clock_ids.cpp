/*
 * Makes random upload ids and formats upload times. new_file_id fills 16 bytes from getrandom,
 * sets the version and variant bits and prints them as lower-case 8-4-4-4-12 hex. is_file_id
 * checks only that shape. The time functions split a nanosecond time into whole seconds and a
 * remainder, format the seconds in UTC through GLib, and append the remainder as a fraction.
 */
#include "file_storage/clock_ids.h"

#include <glib.h>
#include <sys/random.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace quenvar::file_storage {

namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using OwnedGChars = std::unique_ptr<gchar, GFreeDeleter>;

struct SplitTime {
  std::int64_t seconds;
  std::int64_t nanos;  // 0 .. 999999999
};

SplitTime split(std::chrono::sys_time<std::chrono::nanoseconds> time) {
  // floor rather than a plain cast keeps nanos non-negative before the epoch: half a second before
  // it splits into -1 seconds and 500000000 nanos.
  auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  return {seconds.time_since_epoch().count(), (time - seconds).count()};
}

std::string format_utc_seconds(std::int64_t seconds, const char* format) {
  std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> date(
      g_date_time_new_from_unix_utc(seconds), g_date_time_unref);
  // For a time GLib cannot represent, g_date_time_new_from_unix_utc gives null, and the formatted
  // part is then empty.
  if (!date) return "";
  OwnedGChars text(g_date_time_format(date.get(), format));
  return text ? std::string(text.get()) : "";
}

std::string fraction(std::int64_t nanos) {
  char digits[32];
  if (nanos == 0) return "";
  // Trims to the fewest groups of three that keep every non-zero digit: 123000000 gives ".123",
  // 123456000 gives ".123456" and 123456789 gives ".123456789".
  if (nanos % 1000000 == 0) {
    std::snprintf(digits, sizeof digits, ".%03lld", static_cast<long long>(nanos / 1000000));
  } else if (nanos % 1000 == 0) {
    std::snprintf(digits, sizeof digits, ".%06lld", static_cast<long long>(nanos / 1000));
  } else {
    std::snprintf(digits, sizeof digits, ".%09lld", static_cast<long long>(nanos));
  }
  return digits;
}

}  // namespace

std::string new_file_id() {
  // The kernel's generator rather than GLib's: g_uuid_string_random draws
  // from a non-cryptographic generator whose state a forked child shares, so
  // two processes could make the same id and overwrite each other's copy.
  std::array<std::uint8_t, 16> bytes;
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked or be interrupted by a signal, so it is called until
  // all 16 are filled, retrying on EINTR.
  while (filled < bytes.size()) {
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      OwnedGChars id(g_uuid_string_random());  // no getrandom on this kernel
      return std::string(id.get());
    }
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // 32 hex digits, 4 hyphens and the terminating NUL.
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

bool is_file_id(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    // Any hex digit is accepted, upper case and any version digit included, since only the shape
    // matters here.
    if (hyphen_place ? text[i] != '-' : std::isxdigit(static_cast<unsigned char>(text[i])) == 0) {
      return false;
    }
  }
  return true;
}

std::string rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> time) {
  auto [seconds, nanos] = split(time);
  return format_utc_seconds(seconds, "%Y-%m-%dT%H:%M:%S") + fraction(nanos) + "+00:00";
}

std::string now_rfc3339() { return rfc3339_utc(std::chrono::system_clock::now()); }

std::string compact_utc(std::chrono::sys_time<std::chrono::nanoseconds> time) {
  auto [seconds, nanos] = split(time);
  char digits[32];
  // Unlike rfc3339_utc, the fraction always has nine digits, so names made this way share one
  // length.
  std::snprintf(digits, sizeof digits, ".%09lldZ", static_cast<long long>(nanos));
  return format_utc_seconds(seconds, "%Y%m%dT%H%M%S") + digits;
}

}  // namespace quenvar::file_storage
