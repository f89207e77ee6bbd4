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
// of either case remain; ValueError "badly formed hexadecimal UUID string".
Uuid parse(std::string_view text);
Uuid from_bytes(std::string_view sixteen_bytes);
int version(const Uuid& u) noexcept;

}  // namespace core::utils::uuid
