// Upload ids (random version 4 UUIDs) and upload dates (RFC 3339 in UTC).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quenvar::file_storage {

// A random version 4 UUID, lower-case hyphenated (36 characters), from the
// kernel's random source, so forked processes never share ids.
std::string new_file_id();

// Whether `text` has the form of an upload id: 8-4-4-4-12 hexadecimal digits
// and hyphens. Only such ids ever name a file, so an index entry cannot point
// a command outside the uploads folder.
bool is_file_id(std::string_view text);

// "2024-05-01T09:30:00.123+00:00": the seconds carry 3, 6 or 9 fractional
// digits (the fewest that show every non-zero digit), none when the fraction
// is zero.
std::string rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> time);
std::string now_rfc3339();

// "20240501T093000.123456789Z": a time for file names.
std::string compact_utc(std::chrono::sys_time<std::chrono::nanoseconds> time);

}  // namespace quenvar::file_storage
