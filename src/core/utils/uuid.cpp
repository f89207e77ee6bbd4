#include "core/utils/uuid.hpp"

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::utils::uuid {

namespace {

constexpr char kHex[] = "0123456789abcdef";

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string replace_all(std::string text, std::string_view from) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.erase(at, from.size());
  return text;
}

[[noreturn]] void badly_formed() { throw ValueError("badly formed hexadecimal UUID string"); }

}  // namespace

std::string to_string(const Uuid& u) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[u.bytes[i] >> 4]);
    out.push_back(kHex[u.bytes[i] & 0xF]);
  }
  return out;
}

std::string repr(const Uuid& u) { return "UUID('" + to_string(u) + "')"; }

// As uuid.UUID(hex): drop "urn:" and "uuid:" wherever they stand, braces at
// both ends and every hyphen; 32 characters must remain, which int(x, 16)
// then reads (blanks around it, a "+", a "0x" prefix and single underscores
// between digits included).
Uuid parse(std::string_view text) {
  std::string hex = replace_all(replace_all(std::string(text), "urn:"), "uuid:");
  std::size_t first = 0, last = hex.size();
  while (first < last && (hex[first] == '{' || hex[first] == '}')) ++first;
  while (last > first && (hex[last - 1] == '{' || hex[last - 1] == '}')) --last;
  hex = replace_all(hex.substr(first, last - first), "-");

  const std::u32string cps = to_code_points(hex);
  if (cps.size() != 32) badly_formed();
  const auto not_an_int = [&hex] {
    throw ValueError("invalid literal for int() with base 16: " + py_repr(hex));
  };
  std::size_t i = 0, end = cps.size();
  while (i < end && pystr::isspace(cps[i])) ++i;
  while (end > i && pystr::isspace(cps[end - 1])) --end;
  if (i < end && cps[i] == U'+') ++i;
  bool after_prefix = false;
  if (end - i >= 2 && cps[i] == U'0' && (cps[i + 1] == U'x' || cps[i + 1] == U'X')) {
    i += 2;
    after_prefix = true;
  }
  std::string digits;
  bool last_underscore = false;
  for (; i < end; ++i) {
    if (cps[i] == U'_') {
      // One underscore between digits, or right after the prefix.
      if (last_underscore || (digits.empty() && !after_prefix)) not_an_int();
      last_underscore = true;
      continue;
    }
    // Hex letters in ASCII; digits of any script, as int() reads them.
    int v = cps[i] < 0x80 ? hex_value(static_cast<char>(cps[i])) : pystr::decimal_value(cps[i]);
    if (v < 0) not_an_int();
    digits.push_back(kHex[v]);
    last_underscore = false;
  }
  if (digits.empty() || last_underscore) not_an_int();
  Uuid u;
  std::size_t nibble = 32 - digits.size();
  for (char c : digits) {
    const auto v = static_cast<std::uint8_t>(hex_value(c));
    u.bytes[nibble / 2] |= static_cast<std::uint8_t>(nibble % 2 == 0 ? v << 4 : v);
    ++nibble;
  }
  return u;
}

Uuid from_bytes(std::string_view sixteen_bytes) {
  if (sixteen_bytes.size() != 16) throw ValueError("bytes is not a 16-char string");
  Uuid u;
  for (std::size_t i = 0; i < 16; ++i) u.bytes[i] = static_cast<std::uint8_t>(sixteen_bytes[i]);
  return u;
}

int version(const Uuid& u) noexcept {
  // Only the RFC 4122 variant (10xx in the clock-sequence byte) has a version.
  if ((u.bytes[8] & 0xC0) != 0x80) return 0;
  return u.bytes[6] >> 4;
}

}  // namespace core::utils::uuid
