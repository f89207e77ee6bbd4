#pragma once

// The local time of an instant, in the time zone of the process's
// environment (TZ on POSIX, the system's zone on Windows). Safe on any thread.

#include <cstdint>
#include <ctime>

namespace core::platform {

// The broken-down local time of `unix_seconds` (localtime_r / localtime_s);
// throws OverflowError when the system cannot represent it.
std::tm local_time(std::int64_t unix_seconds);

}  // namespace core::platform
