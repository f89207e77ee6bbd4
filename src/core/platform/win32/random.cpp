/*
 * Fills a buffer with random bytes from the system's preferred generator, throwing if a call
 * fails; a size of 0 makes no call.
 */
#include <windows.h>
#include <bcrypt.h>

#include <string>

#include "core/platform/random.hpp"
#include "core/utils/errors.hpp"

namespace core::platform {

void secure_random_bytes(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    // BCryptGenRandom takes a 32-bit length, so larger requests are split.
    const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    const NTSTATUS status = BCryptGenRandom(nullptr, out, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status != 0) throw utils::OSError("BCryptGenRandom failed with status " + std::to_string(static_cast<unsigned long>(status)));
    out += piece;
    size -= piece;
  }
}

}  // namespace core::platform
