/*
 * Turns a millisecond count into local calendar fields through the C library, with local_now
 * feeding in the current time.
 */
#include "tools_change/internal/local_clock.h"

#include <ctime>

#include "platform/clock.h"

namespace tarvo::tools_change::internal {

std::optional<LocalMoment> local_moment(int64_t unix_millis) {
  // The count is split in two: 1500 gives second 1 here and millisecond 500 below.
  std::time_t seconds = static_cast<std::time_t>(unix_millis / 1000);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  LocalMoment moment;
  // The C library counts years from 1900 and months from 0.
  moment.year = static_cast<int64_t>(local.tm_year) + 1900;
  moment.month = local.tm_mon + 1;
  moment.day = local.tm_mday;
  moment.hour = local.tm_hour;
  moment.minute = local.tm_min;
  moment.second = local.tm_sec;
  moment.millisecond = static_cast<int>(unix_millis % 1000);
  return moment;
}

std::optional<LocalMoment> local_now() { return local_moment(platform::unix_millis()); }

}  // namespace tarvo::tools_change::internal
