#include "core/platform/system_messages.hpp"

#include <string.h>

namespace core::platform {

std::string errno_message(int errno_value) {
  char buffer[256];
  // GNU strerror_r returns the message, which may not be in `buffer`.
  const char* text = strerror_r(errno_value, buffer, sizeof buffer);
  return text;
}

std::string winerror_message(unsigned long winerror) {
  return "Windows error " + std::to_string(winerror);
}

}  // namespace core::platform
