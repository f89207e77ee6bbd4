#pragma once

// Record identifiers: `UuidV7Blob`, the column of a UUID stored as its 16
// bytes, and `uuid7`, the maker of new time-ordered identifiers.
//
// The stored bytes are the identifier's own, most significant first (the
// order of its canonical text, never the field order of a Windows GUID), so
// stored identifiers compare bytewise as their 128-bit values and those of
// `uuid7` sort by their millisecond. No version or variant is tested:
// identifiers of every version are stored and read back.
//
// `uuid7`: 48 bits of Unix milliseconds from the system clock, the version
// bits 0111, 74 bits from the operating system's secure random source, the
// variant bits 10. There is no counter and no memory between calls:
// identifiers made in one millisecond compare in the order of their random
// bits, and after the clock is set back a new identifier sorts before older
// ones. Everything here is stateless; any number of threads may call it.
//
// Throws:
// - `coerce_uuid` and writing: ValueError "UUID bytes must be exactly 16
//   bytes"; ValueError "Invalid UUID string: " and the text's repr, with the
//   reading error as its cause; TypeError "UuidV7Blob expects uuid.UUID |
//   bytes | bytearray | str | None" for any other kind;
// - reading: ValueError "UUID BLOB from DB was not 16 bytes" for any stored
//   value but a 16-byte BLOB (TEXT and INTEGER included);
// - `uuid7`: OSError when the random source fails.

#include "core/database/records/types.hpp"
#include "core/utils/uuid.hpp"
#include "core/utils/value.hpp"

// The module bears the name of its operation, so its names live in the
// package's namespace (a namespace `uuid7` would hide the function).
namespace vxl_shared::core::database::types {

class UuidV7Blob final : public ::core::database::records::ColumnType {
 public:
  static constexpr bool cache_ok = true;

  // A UUID unchanged; 16 bytes as the UUID of those bytes; text in the
  // standard forms (hyphens or none, braces, "urn:uuid:", either case).
  static ::core::utils::uuid::Uuid coerce_uuid(const ::core::utils::value::Value& value);

  // None gives NULL, anything else the 16 bytes of `coerce_uuid`.
  ::core::database::records::SqlValue process_bind_param(const ::core::utils::value::Value& value) const;
  // NULL gives none, a 16-byte BLOB its UUID.
  ::core::utils::value::Value process_result_value(const ::core::database::records::SqlValue& stored) const;

  // ColumnType: a BLOB of length 16.
  std::string ddl() const override { return "BLOB"; }
  ::core::database::records::SqlValue bind(const ::core::database::records::Datum& value) const override;
  ::core::database::records::Datum result(const ::core::database::records::SqlValue& stored) const override;
};

// A new version-7 identifier.
::core::utils::uuid::Uuid uuid7();

// The identifier of a millisecond time and 10 random bytes, as `uuid7`
// composes them: bytes 0-5 the time's low 48 bits, byte 6 0x70 | low nibble
// of random[0], byte 7 random[1], byte 8 0x80 | low six bits of random[2],
// bytes 9-15 random[3..9].
::core::utils::uuid::Uuid compose_uuid7(std::uint64_t unix_milliseconds, const std::uint8_t (&random)[10]) noexcept;

}  // namespace vxl_shared::core::database::types
