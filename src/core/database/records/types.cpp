/*
 * Moves column values between the form the program works with (Datum) and the form the database
 * stores (SqlValue, or the borrowed SqlView), one ColumnType class per column kind. On the way in,
 * `bind` checks a Datum and turns it into storage, so a wrong kind throws here and not in the
 * database. On the way out, `result` converts owned storage and `result_view` reads borrowed
 * storage, falling back on `materialize` plus `result` where there is no direct path. The free
 * functions before them supply equality, message text and date-time text that the types build on.
 * The converters have no case for none, so callers must deal with NULL before calling them.
 */
#include "core/database/records/types.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "core/utils/errors.hpp"

namespace core::database::records {

namespace dt = utils::datetime;

namespace {

// Reads bool, integer or double as a double and leaves `out` alone for other kinds. The comma form
// assigns first and then returns true, so a value of 0 still counts as a number.
bool number(const Datum& d, double& out) {
  if (const auto* b = std::get_if<bool>(&d)) return out = *b ? 1.0 : 0.0, true;
  if (const auto* i = std::get_if<std::int64_t>(&d)) return out = static_cast<double>(*i), true;
  if (const auto* f = std::get_if<double>(&d)) return out = *f, true;
  return false;
}

// Microseconds since 1970 of the clock fields, read as UTC.
std::int64_t clock_micros(const dt::DateTime& t) {
  // Days from civil (Howard Hinnant's algorithm).
  const int y = t.date.year - (t.date.month <= 2 ? 1 : 0);
  // Eras are 400-year blocks of 146097 days. Years start in March, so the leap day falls at the
  // end. For 1970-01-01: y=1969, era=4, yoe=369, mp=10, doy=306, doe=135080, and 4*146097 + 135080
  // - 719468 gives day 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (t.date.month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + t.date.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  return ((days * 24 + t.time.hour) * 60 + t.time.minute) * 60000000LL + t.time.second * 1000000LL +
         t.time.microsecond;
}

// An aware and a naive time are unequal whatever their clocks say. Two aware ones are compared as
// instants by taking each offset off its clock: 12:00 at +7200 seconds equals 10:00 at 0.
bool time_equal(const dt::DateTime& a, const dt::DateTime& b) {
  if (a.time.utc_offset_seconds.has_value() != b.time.utc_offset_seconds.has_value()) return false;
  if (a.time.utc_offset_seconds) return clock_micros(a) - *a.time.utc_offset_seconds * 1000000LL ==
                                        clock_micros(b) - *b.time.utc_offset_seconds * 1000000LL;
  return a.date == b.date && a.time.hour == b.time.hour && a.time.minute == b.time.minute &&
         a.time.second == b.time.second && a.time.microsecond == b.time.microsecond;
}

std::string wrap(const char* open, const std::string& body, const char* close) {
  std::string out(open);
  out.append(body);
  out.append(close);
  return out;
}

std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

// Numbers compare across kinds, so true equals 1 and 1 equals 1.0. Other kinds must match exactly:
// text "1" is not equal to the integer 1.
bool datum_equal(const Datum& a, const Datum& b) {
  double x = 0, y = 0;
  if (number(a, x) && number(b, y)) {
    // Two integers are compared as integers because a double holds whole numbers exactly only up
    // to 2^53; beyond that, neighbouring values would come out equal.
    const auto* ia = std::get_if<std::int64_t>(&a);
    const auto* ib = std::get_if<std::int64_t>(&b);
    if (ia && ib) return *ia == *ib;
    return x == y;
  }
  // Past this check both hold the same alternative, which is what lets the `std::get` calls below
  // succeed.
  if (a.index() != b.index()) return false;
  if (const auto* t = std::get_if<dt::DateTime>(&a)) return time_equal(*t, std::get<dt::DateTime>(b));
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Date-times were answered above; this branch only gives the visitor a body for that
        // alternative.
        if constexpr (std::is_same_v<T, dt::DateTime>) return false;
        else return x == std::get<T>(b);
      },
      a);
}

const char* datum_type_name(const Datum& d) noexcept {
  // Indexed by the variant's position, so the order here must follow the order of Datum's
  // alternatives. A new alternative needs its name at the same place.
  static constexpr const char* kNames[] = {"NoneType", "bool",  "int",      "float", "str",
                                           "bytes",    "UUID",  "datetime", "date"};
  return kNames[d.index()];
}

std::string datum_repr(const Datum& d) {
  struct V {
    std::string operator()(std::monostate) const { return "None"; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double f) const {
      char buf[32];
      // Writes the shortest digits that read back to the same double, so 0.1 gives "0.1" and 1.0
      // gives "1". 32 characters hold the longest such form. No terminator is written, hence the
      // end pointer.
      auto r = std::to_chars(buf, buf + sizeof buf, f);
      return std::string(buf, r.ptr);
    }
    std::string operator()(const std::string& s) const { return wrap("'", s, "'"); }
    std::string operator()(const Bytes& b) const { return wrap("b'", b.data, "'"); }
    std::string operator()(const utils::uuid::Uuid& u) const {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string out = "UUID('";
      for (std::size_t i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping of hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[u.bytes[i] >> 4];
        out += kHex[u.bytes[i] & 15];
      }
      return out + "')";
    }
    std::string operator()(const dt::DateTime& t) const { return wrap("'", datetime_text(t), "'"); }
    std::string operator()(const dt::Date& t) const {
      return std::to_string(t.year) + "-" + two(t.month) + "-" + two(t.day);
    }
  };
  return std::visit(V{}, d);
}

utils::value::Value to_value(const Datum& d) {
  using utils::value::Value;
  struct V {
    Value operator()(std::monostate) const { return Value(); }
    Value operator()(bool b) const { return Value(b); }
    Value operator()(std::int64_t i) const { return Value(i); }
    Value operator()(double f) const { return Value(f); }
    Value operator()(const std::string& s) const { return Value(s); }
    Value operator()(const Bytes& b) const { return Value::bytes(b.data); }
    Value operator()(const utils::uuid::Uuid& u) const { return Value(u); }
    Value operator()(const dt::DateTime& t) const { return Value(t); }
    Value operator()(const dt::Date& t) const { return Value(t); }
  };
  return std::visit(V{}, d);
}

// Works on storage alone, without a column type: a stored boolean comes out as an integer and a
// stored date-time as text.
utils::value::Value to_value(const SqlValue& v) {
  using utils::value::Value;
  struct V {
    Value operator()(std::monostate) const { return Value(); }
    Value operator()(std::int64_t i) const { return Value(i); }
    Value operator()(double f) const { return Value(f); }
    Value operator()(const std::string& s) const { return Value(s); }
    Value operator()(const Blob& b) const { return Value::bytes(b.bytes); }
  };
  return std::visit(V{}, v);
}

Datum from_value(const utils::value::Value& v) {
  using utils::value::Kind;
  switch (v.kind()) {
    case Kind::none: return std::monostate{};
    case Kind::boolean: return v.as_bool();
    case Kind::integer: return v.as_int();
    case Kind::floating: return v.as_float();
    case Kind::text: return v.as_text();
    case Kind::bytes: return Bytes{v.as_bytes()};
    case Kind::uuid: return v.as_uuid();
    case Kind::datetime: return v.as_datetime();
    case Kind::date: return v.as_date();
    // An enum member is unwrapped to its value and converted again, so a member whose value is a
    // list or other container ends in the TypeError below.
    case Kind::enum_member: return from_value(v.as_enum().value());
    default: throw utils::TypeError(v.type_name() + " is not a column value");
  }
}

// Copies text and blob bytes out of the view, so the result stays valid after the memory behind
// the view is gone.
SqlValue materialize(const SqlView& v) {
  struct V {
    SqlValue operator()(std::monostate) const { return std::monostate{}; }
    SqlValue operator()(std::int64_t i) const { return i; }
    SqlValue operator()(double f) const { return f; }
    SqlValue operator()(std::string_view t) const { return std::string(t); }
    SqlValue operator()(const BlobView& b) const { return Blob{std::string(b.bytes)}; }
  };
  return std::visit(V{}, v);
}

std::string datetime_text(const dt::DateTime& v) {
  char buf[48];
  // Fixed-width, zero-padded fields make text order agree with time order for four-digit years,
  // which comparisons and sorting on stored text depend on. The microseconds are written even when
  // zero, and the offset is left out.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", v.date.year, v.date.month,
                v.date.day, v.time.hour, v.time.minute, v.time.second, v.time.microsecond);
  return buf;
}

namespace {

// Parses into `out`, which holds the default (midnight, naive) at first.
void parse_datetime_into(std::string_view text, dt::DateTime& out) {
  auto fail = [&] {
    throw utils::ValueError("Couldn't parse datetime string: '" + std::string(text) + "'");
  };
  std::size_t pos = 0;
  // Reads up to `max` digits from `pos` and reports whether there were at least `min`. Surplus
  // digits stay unread, so the next `expect` or the final end check rejects them.
  auto digits = [&](int& out, std::size_t min, std::size_t max) {
    const std::size_t start = pos;
    out = 0;
    while (pos < text.size() && pos - start < max && text[pos] >= '0' && text[pos] <= '9')
      out = out * 10 + (text[pos++] - '0');
    return pos - start >= min;
  };
  auto expect = [&](char c) { return pos < text.size() && text[pos] == c ? (++pos, true) : false; };
  // The order of the operands is the grammar: each one moves `pos` for the next, and the first
  // mismatch stops the chain.
  if (!digits(out.date.year, 1, 4) || !expect('-') || !digits(out.date.month, 1, 2) || !expect('-') ||
      !digits(out.date.day, 1, 2))
    fail();
  // A date alone is accepted and keeps the midnight already in `out`. Once anything follows, a
  // space and the full hour, minute and second are required, so a "T" separator fails.
  if (pos < text.size()) {
    if (!expect(' ') || !digits(out.time.hour, 1, 2) || !expect(':') || !digits(out.time.minute, 1, 2) ||
        !expect(':') || !digits(out.time.second, 1, 2))
      fail();
    if (expect('.')) {
      const std::size_t start = pos;
      int micro = 0;
      if (!digits(micro, 1, 6)) fail();
      // Scales a short fraction up to microseconds: ".5" reads 5 with one digit, then five
      // multiplications give 500000. ".000120" has six digits and stays 120.
      for (std::size_t n = pos - start; n < 6; ++n) micro *= 10;
      out.time.microsecond = micro;
    }
    // Rejects whatever is left, such as a seventh fraction digit or a zone suffix.
    if (pos != text.size()) fail();
  }
}

}  // namespace

dt::DateTime parse_datetime_text(std::string_view text) {
  dt::DateTime out;
  parse_datetime_into(text, out);
  return out;
}

namespace types {

namespace {

// Being noreturn, it lets the `bind` methods end on this call without a return. `what` ends in a
// comma to complete the sentence: "a text column expects str, got int".
[[noreturn]] void refuse(const char* what, const Datum& value) {
  throw utils::TypeError(std::string(what) + " got " + datum_type_name(value));
}

class StringType final : public ColumnType {
 public:
  // The length only shapes the DDL; `bind` does not measure text against it.
  explicit StringType(std::optional<int> length) : length_(length) {}
  std::string ddl() const override {
    return length_ ? "VARCHAR(" + std::to_string(*length_) + ")" : "VARCHAR";
  }
  SqlValue bind(const Datum& v) const override {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    refuse("a text column expects str,", v);
  }
  // Moves the text out of a value the caller gives up, saving a copy. Other storage goes to the
  // const overload, which the cast selects.
  Datum result(SqlValue&& s) const override {
    if (auto* t = std::get_if<std::string>(&s)) return std::move(*t);
    return result(static_cast<const SqlValue&>(s));
  }
  Datum result_view(const SqlView& s) const override {
    if (const auto* t = std::get_if<std::string_view>(&s)) {
      // Made in the value itself (returned in place): a string made apart
      // and moved in is read back while its own writes are still landing.
      Datum d(std::in_place_type<std::string>, t->data(), t->size());
      return d;
    }
    // The temporary from `materialize` picks the moving overload above.
    return result(materialize(s));
  }
  // SQLite may hold a number or blob in a text column, so those are turned into text: 42 reads as
  // "42" and 1.5 as "1.5". NULL has no branch, and the last `std::get` would throw on it.
  Datum result(const SqlValue& s) const override {
    if (const auto* t = std::get_if<std::string>(&s)) return *t;
    if (const auto* i = std::get_if<std::int64_t>(&s)) return std::to_string(*i);
    if (const auto* b = std::get_if<Blob>(&s)) return b->bytes;
    return Datum(datum_repr(std::get<double>(s)));
  }

 private:
  std::optional<int> length_;
};

class IntegerType final : public ColumnType {
 public:
  std::string ddl() const override { return "INTEGER"; }
  SqlValue bind(const Datum& v) const override {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    // Booleans are stored as 1 or 0. A double is refused even when it is whole.
    if (const auto* b = std::get_if<bool>(&v)) return std::int64_t{*b ? 1 : 0};
    refuse("an integer column expects int,", v);
  }
  Datum result(const SqlValue& s) const override {
    if (const auto* i = std::get_if<std::int64_t>(&s)) return *i;
    // The cast drops the fraction toward zero: 2.9 reads as 2 and -2.9 as -2.
    if (const auto* f = std::get_if<double>(&s)) return static_cast<std::int64_t>(*f);
    throw utils::ValueError("invalid literal for int() with base 10");
  }
};

class FloatType final : public ColumnType {
 public:
  std::string ddl() const override { return "FLOAT"; }
  SqlValue bind(const Datum& v) const override {
    double d = 0;
    // Integers and booleans are widened on the way in: 7 is stored as 7.0 and true as 1.0.
    if (number(v, d)) return d;
    refuse("a float column expects float,", v);
  }
  Datum result(const SqlValue& s) const override {
    if (const auto* i = std::get_if<std::int64_t>(&s)) return static_cast<double>(*i);
    if (const auto* f = std::get_if<double>(&s)) return *f;
    throw utils::ValueError("could not convert string to float");
  }
};

class BooleanType final : public ColumnType {
 public:
  std::string ddl() const override { return "BOOLEAN"; }
  SqlValue bind(const Datum& v) const override {
    if (const auto* b = std::get_if<bool>(&v)) return std::int64_t{*b ? 1 : 0};
    // Only 0 and 1 pass as integers; 2 throws, and so does the double 1.0.
    if (const auto* i = std::get_if<std::int64_t>(&v); i && (*i == 0 || *i == 1)) return *i;
    throw utils::ValueError("Value " + datum_repr(v) + " is not None, True, or False");
  }
  Datum result(const SqlValue& s) const override {
    // Reading is looser than binding: a stored 2 counts as true.
    if (const auto* i = std::get_if<std::int64_t>(&s)) return *i != 0;
    return true;
  }
};

class BlobType final : public ColumnType {
 public:
  std::string ddl() const override { return "BLOB"; }
  SqlValue bind(const Datum& v) const override {
    if (const auto* b = std::get_if<Bytes>(&v)) return Blob{b->data};
    refuse("a binary column expects bytes,", v);
  }
  Datum result(const SqlValue& s) const override {
    if (const auto* b = std::get_if<Blob>(&s)) return Bytes{b->bytes};
    // Text found in a binary column is taken over byte for byte, with no decoding.
    if (const auto* t = std::get_if<std::string>(&s)) return Bytes{*t};
    throw utils::TypeError("a binary column read a number");
  }
};

// An aware time as its UTC clock fields (the stored text carries no zone, and
// is read as UTC); a naive one as it is.
dt::DateTime utc_clock(const dt::DateTime& t) {
  if (!t.time.utc_offset_seconds || *t.time.utc_offset_seconds == 0) return t;
  constexpr std::int64_t kPerDay = 86400LL * 1000000LL;
  const std::int64_t micros = dt::unix_microseconds(t);
  std::int64_t days = micros / kPerDay;
  std::int64_t rest = micros % kPerDay;
  // Division truncates toward zero, so times before 1970 need a step back to the earlier midnight.
  // One second before 1970 gives days 0 and rest -1000000, which becomes day -1 and 86399000000,
  // that is 23:59:59.
  if (rest < 0) rest += kPerDay, --days;
  dt::DateTime out;
  out.date = dt::civil_from_days(days + 719162);  // 1970-01-01 is day 719162
  out.time.hour = static_cast<int>(rest / 3600000000LL);
  out.time.minute = static_cast<int>(rest / 60000000LL % 60);
  out.time.second = static_cast<int>(rest / 1000000LL % 60);
  out.time.microsecond = static_cast<int>(rest % 1000000LL);
  // Marks the result as aware at offset zero, so it still names the same instant as the input.
  out.time.utc_offset_seconds = 0;
  return out;
}

class DateTimeType final : public ColumnType {
 public:
  std::string ddl() const override { return "DATETIME"; }
  SqlValue bind(const Datum& v) const override {
    // The shift to UTC has to come before formatting, because the text drops the offset: 12:00 at
    // +02:00 is stored as 10:00:00.000000.
    if (const auto* t = std::get_if<dt::DateTime>(&v)) return datetime_text(utc_clock(*t));
    // A plain date is stored as its midnight, without a zone shift.
    if (const auto* d = std::get_if<dt::Date>(&v)) return datetime_text(dt::DateTime{*d, {}});
    throw utils::TypeError("SQLite DateTime type only accepts Python datetime and date objects as input.");
  }
  Datum result(const SqlValue& s) const override {
    // The value comes back naive, even if an aware time was bound; its clock fields are then UTC.
    if (const auto* t = std::get_if<std::string>(&s)) return parse_datetime_text(*t);
    throw utils::TypeError("a date-time column read a value that is not text");
  }
  Datum result_view(const SqlView& s) const override {
    if (const auto* t = std::get_if<std::string_view>(&s)) {
      // Parsed in the value itself, as a string is made in it above.
      Datum d(std::in_place_type<dt::DateTime>);
      // The line above just built this alternative, so the pointer is not null. If parsing throws,
      // the half-filled value is discarded with `d`.
      parse_datetime_into(*t, *std::get_if<dt::DateTime>(&d));
      return d;
    }
    return result(materialize(s));
  }
};

// Accepts text from a fixed list, checked both when binding and when reading. Removing a value
// from the list therefore makes rows that still hold it throw LookupError when they are read.
class EnumType final : public ColumnType {
 public:
  EnumType(std::vector<std::string> values, std::optional<std::string> name)
      : values_(std::move(values)), name_(std::move(name)) {
    // The longest value, counted in bytes, sets the VARCHAR length: "on" and "paused" give
    // VARCHAR(6).
    for (const auto& v : values_) length_ = std::max(length_, v.size());
  }
  std::string ddl() const override { return "VARCHAR(" + std::to_string(length_) + ")"; }
  SqlValue bind(const Datum& v) const override {
    if (const auto* s = std::get_if<std::string>(&v); s && known(*s)) return *s;
    refused(datum_repr(v));
  }
  Datum result(const SqlValue& s) const override {
    if (const auto* t = std::get_if<std::string>(&s); t && known(*t)) return *t;
    // Text is quoted in the message; storage of another kind is shown as "?".
    refused(std::holds_alternative<std::string>(s) ? wrap("'", std::get<std::string>(s), "'") : std::string("?"));
  }

 private:
  bool known(const std::string& s) const {
    for (const auto& v : values_)
      if (v == s) return true;
    return false;
  }
  [[noreturn]] void refused(const std::string& repr) const {
    std::string list;
    for (const auto& v : values_) list += (list.empty() ? "" : ", ") + v;
    throw utils::LookupError(repr + " is not among the defined enum values. Enum name: " +
                             name_.value_or("None") + ". Possible values: " + list);
  }
  std::vector<std::string> values_;
  std::optional<std::string> name_;
  std::size_t length_ = 0;
};

}  // namespace

// Each call makes a new object because the length belongs to it. The types without settings below
// hand out one shared instance, which works because they hold no state, and its first-use
// initialisation is thread-safe.
ColumnTypePtr string(std::optional<int> length) { return std::make_shared<StringType>(length); }
ColumnTypePtr integer() {
  static const auto t = std::make_shared<IntegerType>();
  return t;
}
ColumnTypePtr floating() {
  static const auto t = std::make_shared<FloatType>();
  return t;
}
ColumnTypePtr boolean() {
  static const auto t = std::make_shared<BooleanType>();
  return t;
}
ColumnTypePtr blob() {
  static const auto t = std::make_shared<BlobType>();
  return t;
}
// The flag makes no difference to the type returned: aware and naive times share the same text
// storage.
ColumnTypePtr datetime(bool /*timezone*/) {
  static const auto t = std::make_shared<DateTimeType>();
  return t;
}
ColumnTypePtr enumeration(std::vector<std::string> values, std::optional<std::string> name) {
  return std::make_shared<EnumType>(std::move(values), std::move(name));
}

}  // namespace types

}  // namespace core::database::records
