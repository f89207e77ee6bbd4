#pragma once

// The operating system's cryptographically secure random source: getrandom
// on Linux, BCryptGenRandom with the system-preferred generator on Windows.
// Safe from any number of threads at once; every call draws afresh and
// nothing is kept between calls.
//
// Throws: OSError when the source fails (it never returns fewer bytes than
// asked for).

#include <cstddef>
#include <cstdint>

namespace core::platform {

// Fills `size` bytes at `out` with secure random bytes.
void secure_random_bytes(std::uint8_t* out, std::size_t size);

}  // namespace core::platform
