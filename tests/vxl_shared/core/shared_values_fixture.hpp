/*
 * Turns the descriptions in a JSON fixture into dynamic values, and turns outcomes into text that
 * tests can compare. The document is parsed once and shared; build works through a description
 * recursively and takes its enumerations and records from the helpers above it. A test then runs
 * the library inside outcome_of and compares the string with that of expected_outcome, so the two
 * must keep writing the same form.
 */
#pragma once

// The fixture that tools/gen_shared_values_fixtures.py writes, and the values
// its descriptions stand for (see the generator for the description forms).

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/json.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/core/enums.hpp"
#include "vxl_shared/core/measurements.hpp"

namespace vxl_test::shared_values {

namespace json = ::core::utils::json;
namespace value = ::core::utils::value;

// An enumeration member holds a pointer to its type, so the types returned here must outlive every
// value built from them. Function-level statics do, and in an inline function they keep one
// address across all sources that include this header. The four local types cover one enumeration
// base each.
inline const value::EnumType& enum_named(const std::string& name) {
  static const value::EnumType s("S", value::EnumBase::str_enum,
                                 {{"shaft", value::Value("shaft")}, {"point", value::Value("point")}});
  static const value::EnumType m("M", value::EnumBase::str_mixin, {{"shaft", value::Value("shaft")}});
  static const value::EnumType i("I", value::EnumBase::int_enum, {{"a", value::Value(1)}, {"b", value::Value(2)}});
  static const value::EnumType p("P", value::EnumBase::plain, {{"GPI", value::Value("gpi")}});
  if (name == "ComponentType") return vxl_shared::core::enums::component_type_enum();
  if (name == "MeasurementKind") return vxl_shared::core::measurements::measurement_kind_enum();
  if (name == "S") return s;
  if (name == "M") return m;
  if (name == "I") return i;
  if (name == "P") return p;
  throw std::runtime_error("no enumeration " + name);
}

// A frozen value record of named fields (a dataclass in the generator).
class Record final : public value::Object {
 public:
  Record(std::string name, std::vector<std::pair<std::string, value::Value>> fields)
      : name_(std::move(name)), fields_(std::move(fields)) {}
  std::string type_name() const override { return name_; }
  value::ObjectKind object_kind() const override { return value::ObjectKind::value_record; }
  std::vector<std::pair<std::string, value::Value>> field_items() const override { return fields_; }
  // Hashes the field values in order, as a tuple would. The names do not enter, so records that
  // differ only in names share a hash, which is allowed because equality still tells them apart.
  std::optional<std::size_t> hash() const override {
    std::vector<value::Value> items;
    for (const auto& [k, v] : fields_) items.push_back(v);
    return value::hash(value::Value::tuple(std::move(items)));
  }

 private:
  std::string name_;
  std::vector<std::pair<std::string, value::Value>> fields_;
};

// Reads one number of a date or time description; at() throws if the description is too short.
inline int field(const json::Array& a, std::size_t i) { return static_cast<int>(a.at(i).as_int()); }

// A null offset must stay distinct from zero: nullopt marks a time without a zone, while 0 is an
// offset of nothing from UTC.
inline std::optional<std::int32_t> offset_of(const json::Value& v) {
  if (v.is_null()) return std::nullopt;
  return static_cast<std::int32_t>(v.as_int());
}

// Takes two digits at a time, so "7e5f" gives the bytes 0x7e and 0x5f. It expects an even number
// of digits.
inline std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The reverse of from_hex. The loop variable is unsigned because a byte such as 0x9e could be
// negative as a plain char and index outside the digits; here it gives 9 and then e.
inline std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// A description is an array whose first element names the kind and whose other elements are its
// arguments. Containers hold further descriptions, so ["list", [["int", "1"], ["none"]]] becomes a
// list of 1 and None.
inline value::Value build(const json::Value& d) {
  namespace dt = ::core::utils::datetime;
  const json::Array& a = d.as_array();
  const std::string& kind = a.at(0).as_string();
  if (kind == "none") return value::Value();
  if (kind == "bool") return value::Value(a.at(1).as_bool());
  // Integers are written as decimal text, so they may be larger than a JSON number can hold
  // exactly.
  if (kind == "int") return value::Value(value::BigInt::from_decimal_digits(a.at(1).as_string()));
  // A float is given as the sixteen hex digits of its bits: 3ff0000000000000 is 1.0. No decimal
  // conversion takes place, so negative zero and NaN arrive unchanged.
  if (kind == "float") return value::Value(std::bit_cast<double>(std::stoull(a.at(1).as_string(), nullptr, 16)));
  if (kind == "str") return value::Value(a.at(1).as_string());
  if (kind == "bytes") return value::Value::bytes(from_hex(a.at(1).as_string()));
  if (kind == "list" || kind == "tuple") {
    std::vector<value::Value> items;
    for (const auto& item : a.at(1).as_array()) items.push_back(build(item));
    return kind == "list" ? value::Value::list(std::move(items)) : value::Value::tuple(std::move(items));
  }
  if (kind == "dict" || kind == "mappingproxy") {
    value::Dict dict;
    // Entries are pairs and not members of a JSON object, because a key may be any described value
    // and not only text.
    for (const auto& pair : a.at(1).as_array()) dict.set(build(pair.as_array().at(0)), build(pair.as_array().at(1)));
    return kind == "dict" ? value::Value::dict(std::move(dict)) : value::Value::mappingproxy(std::move(dict));
  }
  if (kind == "set" || kind == "frozenset") {
    value::Set set;
    for (const auto& item : a.at(1).as_array()) set.add(build(item));
    return kind == "set" ? value::Value::set(std::move(set)) : value::Value::frozenset(std::move(set));
  }
  if (kind == "date") return value::Value(dt::make_date(field(a, 1), field(a, 2), field(a, 3)));
  // Elements 1 to 3 are the date, 4 to 7 the clock time and 8 the offset. A plain time below uses
  // the same order, three places earlier.
  if (kind == "datetime")
    return value::Value(dt::make_datetime(dt::Date{field(a, 1), field(a, 2), field(a, 3)},
                                          dt::make_time(field(a, 4), field(a, 5), field(a, 6), field(a, 7), offset_of(a.at(8)))));
  if (kind == "time") return value::Value(dt::make_time(field(a, 1), field(a, 2), field(a, 3), field(a, 4), offset_of(a.at(5))));
  if (kind == "uuid") return value::Value(::core::utils::uuid::parse(a.at(1).as_string()));
  if (kind == "decimal") return value::Value(value::Decimal::parse(a.at(1).as_string()));
  if (kind == "enum") {
    const auto& type = enum_named(a.at(1).as_string());
    // The member is looked up by name and not by value: in P that is "GPI", not "gpi".
    return value::Value(value::EnumMember{&type, *type.find_name(a.at(2).as_string())});
  }
  if (kind == "record") {
    std::vector<std::pair<std::string, value::Value>> fields;
    for (const auto& f : a.at(2).as_array()) fields.emplace_back(f.as_array().at(0).as_string(), build(f.as_array().at(1)));
    return value::Value(std::shared_ptr<const value::Object>(std::make_shared<Record>(a.at(1).as_string(), std::move(fields))));
  }
  throw std::runtime_error("unknown kind " + kind);
}

// Binary mode keeps the bytes as they are on disk, without newline translation. A file that cannot
// be opened gives an empty string and no exception here.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Built from the source directory that the build defines, so the tests do not depend on the
// working directory.
inline std::filesystem::path fixture_path() {
  return std::filesystem::path(VXL_SOURCE_DIR) / "tests" / "vxl_shared" / "core" / "fixtures" / "shared_values.json";
}

// Parsed on the first call and kept until the program ends, so tests may hold references into it.
inline const json::Value& fixtures() {
  static const json::Value doc = json::parse(read_file(fixture_path()));
  return doc;
}

// Cut to 200 bytes, so that a large case does not flood the trace of a failure.
inline std::string show(const json::Value& d) { return json::dump_one_line(d).substr(0, 200); }

// "result: <text>" or "<ErrorType>: <message>", as an outcome of the fixture reads.
inline std::string expected_outcome(const json::Value& o) {
  // An entry with an error is a refusal and needs a message as well; otherwise its result is
  // written out with Python's None, True and False.
  if (const json::Value* e = o.find("error")) return e->as_string() + ": " + o.find("message")->as_string();
  const json::Value& r = *o.find("result");
  if (r.is_null()) return "result: None";
  if (r.is_bool()) return std::string("result: ") + (r.as_bool() ? "True" : "False");
  if (r.is_int()) return "result: " + std::to_string(r.as_int());
  return "result: " + r.as_string();
}

// Runs the call and writes its outcome in the form of expected_outcome. Only the library's own
// errors become text; any other exception passes through and fails the test, so a broken fixture
// is not mistaken for a refusal.
template <typename F>
std::string outcome_of(F&& f) {
  try {
    using R = decltype(f());
    R r = f();
    // Tested before the integers, because bool is an integral type too and would otherwise print
    // as 1 or 0.
    if constexpr (std::is_same_v<R, bool>) {
      return std::string("result: ") + (r ? "True" : "False");
    } else if constexpr (std::is_integral_v<R>) {
      return "result: " + std::to_string(r);
    } else if constexpr (std::is_same_v<R, std::optional<std::string>>) {
      // An empty optional is written as None, matching a null result in the fixture.
      return r ? "result: " + *r : "result: None";
    } else {
      return "result: " + r;
    }
  } catch (const ::core::utils::Error& e) {
    return std::string(e.type_name()) + ": " + e.message();
  }
}

}  // namespace vxl_test::shared_values
