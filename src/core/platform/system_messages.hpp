#pragma once

#include <string>

namespace core::platform {

// The C library's message for an errno value.
std::string errno_message(int errno_value);
// The system's message for a Windows error code, without its trailing full
// stop and blanks (as CPython writes it). Outside Windows a fixed wording.
std::string winerror_message(unsigned long winerror);

}  // namespace core::platform
