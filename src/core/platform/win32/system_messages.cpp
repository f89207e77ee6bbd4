/*
 * Turns errno values and Windows error codes into message text.
 */
#include "core/platform/system_messages.hpp"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/utils/text.hpp"

namespace core::platform {

std::string errno_message(int errno_value) { return std::strerror(errno_value); }

std::string winerror_message(unsigned long winerror) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence the
  // cast. IGNORE_INSERTS leaves marks such as %1 as they are, since no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, winerror, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // A failed lookup gives the code in lowercase hex, 0xff for 255.
  if (length == 0 || buffer == nullptr) return "Windows Error 0x" + [&] {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%lx", winerror);
      return std::string(hex);
    }();
  std::u16string text(reinterpret_cast<const char16_t*>(buffer), length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  return utils::from_utf16(text);
}

}  // namespace core::platform
