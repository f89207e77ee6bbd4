#pragma once

// Values and column types of the record layer.
//
// A `Datum` is what a record holds for a column attribute (the application
// value); a `SqlValue` is what SQLite stores. A `ColumnType` converts each
// value on its way to the database (`bind`) and back (`result`); values that
// a statement compares with a column go through the column's `bind` too, so
// they match what was stored. None is NULL both ways and never reaches a
// type. The built-in types are immutable and may be shared by any number of
// threads; a custom type must be as well.
//
// Errors: `bind` and `result` throw the error of the refused value
// (TypeError, ValueError, LookupError, ...); the layer passes it on unchanged
// and writes nothing of the statement.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/utils/datetime.hpp"
#include "core/utils/uuid.hpp"
#include "core/utils/value.hpp"

namespace core::database::records {

struct Blob {
  std::string bytes;
  friend bool operator==(const Blob&, const Blob&) = default;
  friend auto operator<=>(const Blob&, const Blob&) = default;
};

// NULL, INTEGER, REAL, TEXT, BLOB.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

struct Bytes {
  std::string data;
  friend bool operator==(const Bytes&, const Bytes&) = default;
};

// None, bool, int, float, str, bytes, UUID, datetime, date.
using Datum = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes,
                           utils::uuid::Uuid, utils::datetime::DateTime, utils::datetime::Date>;

inline bool is_none(const Datum& d) noexcept { return d.index() == 0; }
inline bool is_null(const SqlValue& v) noexcept { return v.index() == 0; }

// Python's `==` over these kinds: numbers across bool, int and float; date-times
// by their fields and offsets (an aware value never equals a naive one).
bool datum_equal(const Datum& a, const Datum& b);
// Python's type name: "NoneType", "bool", "int", "float", "str", "bytes",
// "UUID", "datetime", "date".
const char* datum_type_name(const Datum& d) noexcept;
// A short printable form for messages: 'abc', 12, None, ...
std::string datum_repr(const Datum& d);

// The dynamic value of a column value, and back. An enumeration member gives
// its value; a kind no column holds (list, dict, set, decimal, time, record)
// is a TypeError "<type> is not a column value".
utils::value::Value to_value(const Datum& d);
Datum from_value(const utils::value::Value& v);
// A stored value as the dynamic value of its storage class (bytes for BLOB).
utils::value::Value to_value(const SqlValue& v);

// A stored value seen in place (text and bytes not copied), valid while the
// row it was read from is.
struct BlobView {
  std::string_view bytes;
};
using SqlView = std::variant<std::monostate, std::int64_t, double, std::string_view, BlobView>;
SqlValue materialize(const SqlView& v);

class ColumnType {
 public:
  virtual ~ColumnType() = default;
  // The type as the DDL writes it: "VARCHAR", "VARCHAR(13)", "INTEGER", ...
  virtual std::string ddl() const = 0;
  // A value that is not none, to its stored form.
  virtual SqlValue bind(const Datum& value) const = 0;
  // A stored value that is not NULL, to the application value.
  virtual Datum result(const SqlValue& stored) const = 0;
  // The same for a value the caller gives up (a type may take its text).
  virtual Datum result(SqlValue&& stored) const { return result(static_cast<const SqlValue&>(stored)); }
  // The same read in place; a type may convert without copying the bytes.
  virtual Datum result_view(const SqlView& stored) const { return result(materialize(stored)); }
};

using ColumnTypePtr = std::shared_ptr<const ColumnType>;

namespace types {

// Text: str in, str out (VARCHAR or VARCHAR(n); the length is not enforced).
ColumnTypePtr string(std::optional<int> length = std::nullopt);
// int (and bool) in, int out.
ColumnTypePtr integer();
// float or int in, float out.
ColumnTypePtr floating();
// bool in, stored 0 or 1, bool out ("BOOLEAN").
ColumnTypePtr boolean();
// bytes in, bytes out ("BLOB").
ColumnTypePtr blob();
// datetime or date in: "YYYY-MM-DD HH:MM:SS.ffffff", no zone written: a naive
// value's own clock fields, an aware value's UTC clock fields (12:00+02:00 is
// stored as 10:00); out: a naive datetime. Other
// values: TypeError "SQLite DateTime type only accepts Python datetime and
// date objects as input.". The DDL is "DATETIME" either way.
ColumnTypePtr datetime(bool timezone = false);
// A text out of a fixed list, stored as given ("VARCHAR(<longest>)", no
// CHECK): a text not among them is refused both ways with LookupError
// "'x' is not among the defined enum values. Enum name: <name>. Possible
// values: a, b, c" ("Enum name: None" without a name).
ColumnTypePtr enumeration(std::vector<std::string> values, std::optional<std::string> name = {});

}  // namespace types

// The stored text of a date-time, and its reading ("YYYY-MM-DD[ HH:MM:SS[.f]]",
// ValueError "Couldn't parse datetime string: '<text>'" otherwise).
std::string datetime_text(const utils::datetime::DateTime& dt);
utils::datetime::DateTime parse_datetime_text(std::string_view text);

}  // namespace core::database::records
