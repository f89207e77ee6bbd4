/*
 * Fills a buffer from the kernel's random source, continuing after short reads and repeating calls
 * that a signal interrupted.
 */
#include <sys/random.h>

#include <cerrno>

#include "core/platform/random.hpp"
#include "core/utils/errors.hpp"

namespace core::platform {

void secure_random_bytes(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::getrandom(out, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      utils::throw_errno(errno);
    }
    out += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace core::platform
