/*
 * Converts Unix seconds to calendar fields in the process's time zone, throwing OverflowError when
 * localtime_r cannot represent them.
 */
#include "core/platform/local_time.hpp"

#include <time.h>

#include "core/utils/errors.hpp"

namespace core::platform {

std::tm local_time(std::int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  std::tm out{};
  if (::localtime_r(&t, &out) == nullptr) throw utils::OverflowError("timestamp out of range for platform time_t");
  return out;
}

}  // namespace core::platform
