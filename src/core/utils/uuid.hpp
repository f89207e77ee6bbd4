#pragma once

// Python's uuid.UUID: 16 bytes, printed as 8-4-4-4-12 lower-case hex digits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace core::utils::uuid {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

// "12345678-1234-5678-1234-567812345678".
std::string to_string(const Uuid& u);
// repr: "UUID('12345678-1234-5678-1234-567812345678')".
std::string repr(const Uuid& u);
// uuid.UUID(text): braces, "urn:uuid:" and hyphens are dropped, 32 hex digits
// of either case remain (read as int(x, 16) reads them: blanks around, a "+",
// a "0x" prefix, single underscores, decimal digits of any script); ValueError "badly
// formed hexadecimal UUID string" when the length is wrong, "invalid literal
// for int() with base 16: '...'" when those 32 characters are no number.
Uuid parse(std::string_view text);
// uuid.UUID(bytes=...); ValueError "bytes is not a 16-char string".
Uuid from_bytes(std::string_view sixteen_bytes);
// u.version: the version nibble of an RFC 4122 UUID; 0 for the other
// variants (Python's None).
int version(const Uuid& u) noexcept;

}  // namespace core::utils::uuid
