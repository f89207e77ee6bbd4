#pragma once

// `ScaledIntFloat`: a measurement column whose records hold a float and
// whose rows hold the whole number of 1/scale units, as an INTEGER.
//
// Writing: the value's str() (a float's shortest repr, an int's digits, a
// decimal's text, a text as given) is read as an exact decimal, multiplied
// by the scale in 28-digit decimal arithmetic (half even beyond 28 digits)
// and rounded to an integer with ties away from zero; no double product is
// ever taken, so 1.005 at scale 100 is 101 and 0.00015 at 10000 is 2.
// Reading: the stored number (INTEGER, REAL as its exact decimal, TEXT by the
// decimal grammar) divided by the scale in 28-digit decimal arithmetic, as
// the nearest double. Values compared with such a column in a statement go
// through the same writing.
//
// A type is an immutable value: equal, hashing and printing by its scale
// alone; any number of threads may share one (it is safe for the statement
// cache).
//
// Throws:
// - construction: ValueError "scale must be > 0", before anything else;
// - writing: decimal::InvalidOperation "[<class 'decimal.ConversionSyntax'>]"
//   for a text that is no decimal number (a bool's "True" too);
//   ValueError "cannot convert NaN to integer" for NaN; InvalidOperation
//   "[<class 'decimal.InvalidOperation'>]" for an infinity, a signalling NaN
//   or an integer of more than 28 digits; decimal::Overflow beyond the
//   decimal exponent range; OverflowError "Python int too large to convert to
//   SQLite INTEGER" for an integer of at most 28 digits beyond signed 64
//   bits (never wrapped or saturated);
// - reading: InvalidOperation "[<class 'decimal.ConversionSyntax'>]" for a
//   stored text that is no number; TypeError "conversion from bytes to
//   Decimal is not supported" for a BLOB.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/database/records/types.hpp"
#include "core/utils/value.hpp"

namespace vxl_shared::core::database::types::scaled_int_float {

class ScaledIntFloat final : public ::core::database::records::ColumnType {
 public:
  static constexpr bool cache_ok = true;

  explicit ScaledIntFloat(std::int64_t scale);

  std::int64_t scale() const noexcept { return scale_; }
  // "ScaledIntFloat(scale=100)".
  std::string repr() const;
  // A new type of the same scale.
  std::shared_ptr<ScaledIntFloat> copy() const { return std::make_shared<ScaledIntFloat>(scale_); }
  bool operator==(const ScaledIntFloat& other) const noexcept { return scale_ == other.scale_; }
  // False for any other column type, never an error.
  bool equals(const ::core::database::records::ColumnType& other) const noexcept;
  std::size_t hash() const noexcept;

  // The application value (none, or any value whose str() is a decimal
  // number) to the stored integer, or NULL for none.
  ::core::database::records::SqlValue process_bind_param(const ::core::utils::value::Value& value) const;
  // A stored value to the application float, or none for NULL.
  ::core::utils::value::Value process_result_value(const ::core::database::records::SqlValue& stored) const;

  // ColumnType
  std::string ddl() const override { return "INTEGER"; }
  ::core::database::records::SqlValue bind(const ::core::database::records::Datum& value) const override;
  ::core::database::records::Datum result(const ::core::database::records::SqlValue& stored) const override;

 private:
  std::int64_t scale_;
};

}  // namespace vxl_shared::core::database::types::scaled_int_float

template <>
struct std::hash<vxl_shared::core::database::types::scaled_int_float::ScaledIntFloat> {
  std::size_t operator()(const vxl_shared::core::database::types::scaled_int_float::ScaledIntFloat& t) const noexcept {
    return t.hash();
  }
};
