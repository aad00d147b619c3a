// The wall clock read as the delete confirmation writes it into its files: the local
// calendar time of a Unix millisecond count (the test seam of platform/clock.h moves it).
#pragma once

#include <cstdint>
#include <optional>

namespace tarvo::tools_change::internal {

struct LocalMoment {
  int64_t year = 0;
  int month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The local time of `unix_millis`; nothing when the C library cannot place it.
std::optional<LocalMoment> local_moment(int64_t unix_millis);

// The local time now (platform::unix_millis).
std::optional<LocalMoment> local_now();

}  // namespace tarvo::tools_change::internal
