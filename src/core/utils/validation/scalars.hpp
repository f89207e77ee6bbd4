#pragma once

// The scalar types of the validation layer, with pydantic 2's lax and strict
// rules and its error entries: str, int (int64 or any size), float, bool,
// UUID, datetime, date, string enumerations and one-member literals.
//
// Each `validate_*` reads one input value, writes the result and returns
// true, or records its entries in the run (at the run's current location)
// and returns false. They never throw for bad input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/utils/validation/run.hpp"
#include "core/utils/value.hpp"

namespace core::utils::validation {

struct StrOptions {
  bool strict = false;
  std::optional<std::size_t> min_length;  // code points
  std::optional<std::size_t> max_length;
};

struct IntOptions {
  bool strict = false;
  std::optional<std::int64_t> ge, gt, le, lt;
};

struct FloatOptions {
  bool strict = false;
  bool allow_inf_nan = true;
  std::optional<double> ge, gt, le, lt;
};

bool validate_str(Run& run, const value::Value& in, const StrOptions& o, std::string& out);
bool validate_int(Run& run, const value::Value& in, const IntOptions& o, std::int64_t& out);
bool validate_bigint(Run& run, const value::Value& in, const IntOptions& o, value::BigInt& out);
bool validate_float(Run& run, const value::Value& in, const FloatOptions& o, double& out);
bool validate_bool(Run& run, const value::Value& in, bool strict, bool& out);
bool validate_uuid(Run& run, const value::Value& in, bool strict, value::Uuid& out);
bool validate_datetime(Run& run, const value::Value& in, bool strict, value::DateTime& out);
bool validate_date(Run& run, const value::Value& in, bool strict, value::Date& out);
// A member of `type` from a member or (lax, or JSON) its value.
bool validate_enum(Run& run, const value::Value& in, const value::EnumType& type, bool strict,
                   std::size_t& index);
// Input equal to the one expected value (a member: also its value text).
bool validate_literal(Run& run, const value::Value& in, const value::Value& expected);
// Whether `in` equals the literal `expected` (a member: also its value text).
bool literal_matches(const value::Value& in, const value::Value& expected);
// None only.
bool validate_none(Run& run, const value::Value& in);

// The text of a member's repr as pydantic shows expected values:
// "<K.shaft: 'shaft'>", or repr of any other value.
std::string expected_repr(const value::Value& v);
// "'a' or 'b'", "'a', 'b' or 'c'": an enumeration's values for `enum` entries.
std::string expected_values(const value::EnumType& type);

// pydantic's readings of text, shared with the value types of later layers.
// Python int grammar as pydantic applies it (trimmed, "_" between digits,
// an integral ".0" fraction allowed); nullopt when not an integer.
std::optional<value::BigInt> parse_int_text(std::string_view text);
// pydantic's float grammar: trimmed, Python's literal with "_", "inf",
// "infinity", "nan" in any case; nullopt when not a number.
std::optional<double> parse_float_text(std::string_view text);

// Date-time forms of the validation library (speedate's grammar): nullopt
// and `error` set to its reason on failure.
std::optional<value::DateTime> parse_datetime_text(std::string_view text, std::string& error);
std::optional<value::Date> parse_date_text(std::string_view text, std::string& error);
// A Unix time in seconds (milliseconds when its magnitude exceeds 2e10), UTC.
std::optional<value::DateTime> datetime_from_unix(double seconds, std::string& error);
// UUID text as the validation library reads it; `error` its reason.
std::optional<value::Uuid> parse_uuid_text(std::string_view text, std::string& error);

// The JSON-mode texts: "2024-01-02T03:04:05Z", "...+05:30", six fraction
// digits unless zero; UUID in lower-case hyphenated form.
std::string datetime_json_text(const value::DateTime& dt);
std::string date_json_text(const value::Date& d);

}  // namespace core::utils::validation
