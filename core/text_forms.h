// Texts for people and logs: shortening at a character boundary, byte counts and points
// in time as people read them, and the masking of bearer tokens before a text is shown
// or logged. Pure functions except format_local_datetime, which reads the local time
// zone; nothing fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::core {

// The text itself when it has at most `max_bytes` bytes; otherwise its longest prefix of
// at most `max_bytes` bytes that ends on a UTF-8 character boundary (possibly empty).
std::string cut_at_char_boundary(std::string_view text, size_t max_bytes);

// A byte count for people: 0 gives "--"; below 1024 "N B"; below 1 MiB the count / 1024
// with no decimals and " KB"; below 1 GiB the count / 1 MiB with one decimal and " MB";
// otherwise the count / 1 GiB with one decimal and " GB". The quotient is a double,
// rounded as C's "%.0f" / "%.1f" round it (the exact binary value, halves to even), with
// "." as decimal separator: 1536 gives "2 KB", 1048575 gives "1024 KB", 1572864 gives
// "1.5 MB".
std::string format_size(uint64_t bytes);

// The point in time in the local time zone as "%d.%m.%Y %H:%M" (two-digit day, month,
// hour and minute, four-digit year, 24-hour clock). Times before 1970 are formatted the
// same way; a fraction of a second counts towards the earlier second. A time that the C
// library cannot place in a calendar (years beyond its range) gives an empty text.
std::string format_local_datetime(std::chrono::system_clock::time_point time);
// The same for whole Unix seconds: format_local_datetime(std::chrono::sys_seconds{
// std::chrono::seconds{unix_seconds}}).
std::string format_local_datetime(std::chrono::sys_seconds time);

// Local date and time as "%Y-%m-%d %H:%M:%S" (the activity log's `ts`; such texts compare
// by time when compared as bytes). "" when the C library cannot place the time.
std::string format_log_timestamp(std::chrono::sys_seconds time);

// Masks bearer tokens: every occurrence of "bearer " (any letter case) is followed by a
// token that runs up to the first Unicode White_Space character or one of , ; " ' \ ) ] }
// (or the end of the text). A token of 8 bytes or more is replaced by "[REDACTED_BEARER]";
// the word "bearer " stays in its own letter case. Shorter tokens stay. Every token in the
// text is masked, not only the first: a secret left in a log is a leak.
std::string redact_secrets(std::string_view text);

}  // namespace tarvo::core
