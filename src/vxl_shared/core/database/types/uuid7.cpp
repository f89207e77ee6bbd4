/*
 * Converts UUIDs to and from 16-byte blobs and composes new ones from the clock and random bytes.
 * Writing a value passes through `coerce_uuid`, which settles the accepted kinds, while `bind`
 * copies a datum that already holds a UUID directly. Nothing is kept between calls.
 */
#include "vxl_shared/core/database/types/uuid7.hpp"

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

#include "core/platform/random.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"

namespace vxl_shared::core::database::types {

namespace rec = ::core::database::records;
namespace value = ::core::utils::value;
namespace uu = ::core::utils::uuid;

namespace {

// Reads 16 bytes without testing the length, so callers must check the size first, as both do
// here.
uu::Uuid from_sixteen(const std::string& bytes) {
  uu::Uuid u;
  for (std::size_t i = 0; i < 16; ++i) u.bytes[i] = static_cast<std::uint8_t>(bytes[i]);
  return u;
}

}  // namespace

uu::Uuid UuidV7Blob::coerce_uuid(const value::Value& v) {
  if (v.kind() == value::Kind::uuid) return v.as_uuid();
  if (v.is_bytes()) {
    if (v.as_bytes().size() != 16) throw ::core::utils::ValueError("UUID bytes must be exactly 16 bytes");
    return from_sixteen(v.as_bytes());
  }
  const std::string* text = nullptr;
  if (v.is_text()) text = &v.as_text();
  else if (v.is_enum() && v.as_enum().value().is_text()) text = &v.as_enum().value().as_text();
  if (text != nullptr) {
    try {
      return uu::parse(*text);
    } catch (const ::core::utils::ValueError&) {
      ::core::utils::ValueError error("Invalid UUID string: " + ::core::utils::py_repr(*text));
      // `std::current_exception` yields the parser's error only while this handler is active, so
      // the cause must be attached before leaving it.
      error.set_cause(std::current_exception());
      throw error;
    }
  }
  throw ::core::utils::TypeError("UuidV7Blob expects uuid.UUID | bytes | bytearray | str | None");
}

rec::SqlValue UuidV7Blob::process_bind_param(const value::Value& v) const {
  if (v.is_none()) return std::monostate{};
  const uu::Uuid u = coerce_uuid(v);
  return rec::Blob{std::string(reinterpret_cast<const char*>(u.bytes.data()), u.bytes.size())};
}

value::Value UuidV7Blob::process_result_value(const rec::SqlValue& stored) const {
  if (rec::is_null(stored)) return value::Value();
  const auto* blob = std::get_if<rec::Blob>(&stored);
  // A 16-character TEXT is refused as well, because the stored alternative itself must be a blob.
  if (blob == nullptr || blob->bytes.size() != 16)
    throw ::core::utils::ValueError("UUID BLOB from DB was not 16 bytes");
  return value::Value(from_sixteen(blob->bytes));
}

rec::SqlValue UuidV7Blob::bind(const rec::Datum& v) const {
  if (const auto* u = std::get_if<uu::Uuid>(&v))
    return rec::Blob{std::string(reinterpret_cast<const char*>(u->bytes.data()), u->bytes.size())};
  return process_bind_param(rec::to_value(v));
}

rec::Datum UuidV7Blob::result(const rec::SqlValue& stored) const {
  return process_result_value(stored).as_uuid();
}

uu::Uuid compose_uuid7(std::uint64_t ms, const std::uint8_t (&random)[10]) noexcept {
  uu::Uuid u;
  // Most significant byte first, with shifts running from 40 down to 0: 0x0123456789AB is laid out
  // as 01 23 45 67 89 AB. This makes bytewise order follow time.
  for (int i = 0; i < 6; ++i) u.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ms >> (8 * (5 - i)));
  // The high nibble is fixed to 7, the version, and four random bits remain: 0xAB becomes 0x7B.
  u.bytes[6] = static_cast<std::uint8_t>(0x70 | (random[0] & 0x0F));
  u.bytes[7] = random[1];
  // The top two bits are fixed to 10, the variant, so the byte stays within 0x80 to 0xBF: 0xFF
  // becomes 0xBF.
  u.bytes[8] = static_cast<std::uint8_t>(0x80 | (random[2] & 0x3F));
  for (int i = 3; i < 10; ++i) u.bytes[static_cast<std::size_t>(i + 6)] = random[i];
  return u;
}

uu::Uuid uuid7() {
  // Seconds as a double, times 1000, truncated: Python's int(time.time() * 1000).
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double seconds = std::chrono::duration<double>(now).count();
  const auto ms = static_cast<std::int64_t>(seconds * 1000.0);
  std::uint8_t random[10];
  ::core::platform::secure_random_bytes(random, sizeof random);
  // Keeps the low 48 bits, the width of the identifier's time field.
  return compose_uuid7(static_cast<std::uint64_t>(ms) & 0xFFFFFFFFFFFFULL, random);
}

}  // namespace vxl_shared::core::database::types
