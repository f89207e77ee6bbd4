/*
 * Turns a loosely typed measurement into one exact decimal per field: to_decimal reads the input
 * as a finite decimal, the kind's row in the precision table supplies the quantum, and quantizing
 * to it gives the result. The typed overloads wrap their argument in a dynamic value and take that
 * same path. The dynamic-model views are function-local statics, built on first use from the
 * constexpr tables. Enumerators, tables and dynamic members are joined by position, so their
 * orders must stay the same.
 */
#include "vxl_shared/core/measurements.hpp"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/pynumber.hpp"
#include "vxl_shared/core/database/definitions.hpp"

namespace vxl_shared::core::measurements {

namespace pv = ::core::utils::value;
namespace utils = ::core::utils;
namespace decimal = ::core::utils::decimal;
namespace definitions = ::vxl_shared::core::database::definitions;

// Members are added in MEASUREMENT_KINDS order because to_value and measurement_kind_for_field
// treat a member's index as a position in that table. Being static, the type has one address,
// which is how its members are recognised later.
const pv::EnumType& measurement_kind_enum() {
  static const pv::EnumType type = [] {
    std::vector<std::pair<std::string, pv::Value>> members;
    for (const auto& e : MEASUREMENT_KINDS) members.emplace_back(std::string(e.name), pv::Value(e.value));
    return pv::EnumType("MeasurementKind", pv::EnumBase::plain, std::move(members),
                           "Physical measurement fields with a canonical persisted precision.");
  }();
  return type;
}

pv::Value to_value(MeasurementKind kind) {
  return pv::Value(pv::EnumMember{&measurement_kind_enum(), static_cast<std::size_t>(kind)});
}

const pv::Value& measurement_field_names() {
  static const pv::Value names = [] {
    pv::Set s;
    for (const auto n : MEASUREMENT_FIELD_NAMES) s.add(pv::Value(n));
    return pv::Value::frozenset(std::move(s));
  }();
  return names;
}

// Works on the decimal digits instead of dividing, so a big integer needs no special path: "10000"
// is a 1 followed by four zeros, five digits, hence 4 places. 2500 fails on its first digit, 1010
// on the later 1.
int decimal_places_from_multiplier(const pv::Value& multiplier) {
  const pv::Value* m = &multiplier;
  if (m->is_enum() && m->as_enum().type->base() == pv::EnumBase::int_enum) m = &m->as_enum().value();
  if (!m->is_int()) throw utils::TypeError("multiplier must be int, got " + multiplier.type_name());
  const std::string digits = m->as_big_int().to_string();
  // Zero and negatives are tested first to get the range message; the power-of-ten test below
  // would reject them too, with the wrong text.
  if (digits[0] == '-' || digits == "0") throw utils::ValueError("multiplier must be > 0, got " + digits);
  if (digits[0] != '1' || digits.find_first_not_of('0', 1) != std::string::npos)
    throw utils::ValueError("multiplier must be a power of 10, got " + digits);
  return static_cast<int>(digits.size() - 1);
}

int decimal_places_from_multiplier(std::int64_t multiplier) {
  return decimal_places_from_multiplier(pv::Value(multiplier));
}

MeasurementPrecision MeasurementPrecision::from_multiplier(std::string unit, std::int64_t multiplier) {
  const int places = decimal_places_from_multiplier(multiplier);
  return MeasurementPrecision{std::move(unit), multiplier, places};
}

Decimal MeasurementPrecision::quantum() const { return Decimal::from_int(1).scaleb(-decimal_places); }

namespace {

// Owns a copy of the precision, so the dynamic value does not depend on the lifetime of its
// source. Attribute lookup and hash both read field_items, so a field added there reaches both.
class PrecisionRecord final : public pv::Object {
 public:
  explicit PrecisionRecord(MeasurementPrecision p) : p_(std::move(p)) {}
  std::string type_name() const override { return "MeasurementPrecision"; }
  pv::ObjectKind object_kind() const override { return pv::ObjectKind::value_record; }
  std::vector<std::pair<std::string, pv::Value>> field_items() const override {
    return {{"unit", pv::Value(p_.unit)},
            {"multiplier", pv::Value(p_.multiplier)},
            {"decimal_places", pv::Value(p_.decimal_places)},
            {"rounding", pv::Value(p_.rounding)}};
  }
  std::optional<pv::Value> get_attribute(std::string_view name) const override {
    // Derived from decimal_places, so it is answered here and kept out of field_items and
    // therefore out of the hash.
    if (name == "quantum") return pv::Value(p_.quantum());
    for (auto& [k, v] : field_items())
      if (k == name) return v;
    return std::nullopt;
  }
  std::optional<std::size_t> hash() const override {
    std::vector<pv::Value> fields;
    for (auto& [k, v] : field_items()) fields.push_back(v);
    return pv::hash(pv::Value::tuple(std::move(fields)));
  }

 private:
  MeasurementPrecision p_;
};

constexpr std::string_view kKinds = "measurement value must be int, float, str, or Decimal";

// Takes the original value beside the text so that the message shows what the caller passed, for
// instance an enumeration member and not its unwrapped text.
Decimal parse_text(const pv::Value& original, std::string_view text) {
  try {
    return Decimal::parse(text);
  } catch (const decimal::InvalidOperation&) {
    utils::ValueError error("invalid measurement value: " + pv::repr(original));
    error.set_cause(std::current_exception());
    throw error;
  }
}

// The input as a finite decimal, tested in Python's isinstance order.
Decimal to_decimal(const pv::Value& v) {
  Decimal d;
  const pv::Value* inner = &v;
  // Only a member that counts as an integer or as text is read through its value. Any other
  // member, such as a plain one holding 5, stays wrapped and ends in the default case.
  if (v.is_enum()) {
    const auto base = v.as_enum().type->base();
    const pv::Value& mv = v.as_enum().value();
    if ((base == pv::EnumBase::int_enum && mv.is_int()) ||
        ((base == pv::EnumBase::str_enum || base == pv::EnumBase::str_mixin) && mv.is_text()))
      inner = &mv;
  }
  switch (inner->kind()) {
    // Without its own case a bool would fall to the default, whose message has the type name
    // appended.
    case pv::Kind::boolean:
      throw utils::TypeError(std::string(kKinds));
    case pv::Kind::decimal:
      d = inner->as_decimal();
      break;
    case pv::Kind::integer:
      d = inner->is_big_int() ? Decimal::from_int(inner->as_big_int()) : Decimal::from_int(inner->as_int());
      break;
    // Goes through the shortest repr because the binary double nearest 2.675 lies slightly below
    // it: rounding its exact value to two places would give 2.67, while the text "2.675" rounds
    // half up to 2.68.
    case pv::Kind::floating:
      d = Decimal::parse(utils::pynumber::float_repr(inner->as_float()));
      break;
    case pv::Kind::text:
      d = parse_text(v, inner->as_text());
      break;
    default:
      throw utils::TypeError(std::string(kKinds) + ", got " + v.type_name());
  }
  // Tested after the switch because a decimal, a float or a text can each bring in NaN or an
  // infinity.
  if (!d.is_finite()) throw utils::ValueError("measurement value must be finite, got " + pv::repr(v));
  return d;
}

}  // namespace

pv::Value to_value(const MeasurementPrecision& precision) {
  return pv::Value(std::shared_ptr<const pv::Object>(std::make_shared<PrecisionRecord>(precision)));
}

const MeasurementPrecision& precision(MeasurementKind kind) {
  using definitions::LENGTH_MULTIPLIER;
  using definitions::WEIGHT_MULTIPLIER;
  // Rows follow the enumerators' order, since the kind's number picks the row. The multiplier
  // checks run on the first call; if one threw, the table would stay unbuilt and the next call
  // would try again.
  static const std::array<MeasurementPrecision, 8> table{
      MeasurementPrecision::from_multiplier("grains", WEIGHT_MULTIPLIER),
      MeasurementPrecision::from_multiplier("grains per inch", WEIGHT_MULTIPLIER),
      MeasurementPrecision::from_multiplier("inches", LENGTH_MULTIPLIER),
      MeasurementPrecision::from_multiplier("inches", LENGTH_MULTIPLIER),
      MeasurementPrecision::from_multiplier("inches", LENGTH_MULTIPLIER),
      MeasurementPrecision::from_multiplier("inches", LENGTH_MULTIPLIER),
      MeasurementPrecision::from_multiplier("inches", LENGTH_MULTIPLIER),
      MeasurementPrecision::from_multiplier("inches", LENGTH_MULTIPLIER),
  };
  return table[static_cast<std::size_t>(kind)];
}

const pv::Value& measurement_precisions() {
  static const pv::Value table = [] {
    pv::Dict d;
    for (const auto& e : MEASUREMENT_KINDS) d.set(to_value(e.kind), to_value(precision(e.kind)));
    return pv::Value::mappingproxy(std::move(d));
  }();
  return table;
}

// An exact comparison: "gpi" is found, "GPI" is not.
std::optional<MeasurementKind> measurement_kind_for_field(std::string_view field_name) noexcept {
  for (const auto& e : MEASUREMENT_KINDS)
    if (e.value == field_name) return e.kind;
  return std::nullopt;
}

std::optional<MeasurementKind> measurement_kind_for_field(const pv::Value& field_name) {
  // The type is compared by address, so a member of this enumeration is mapped by index with no
  // text lookup.
  if (field_name.is_enum() && field_name.as_enum().type == &measurement_kind_enum())
    return MEASUREMENT_KINDS[field_name.as_enum().index].kind;
  const pv::Value* v = &field_name;
  if (v->is_enum()) v = &v->as_enum().value();  // a text enumeration member equals its value
  if (!v->is_text()) return std::nullopt;
  return measurement_kind_for_field(std::string_view(v->as_text()));
}

Decimal canonicalize_measurement(const pv::Value& v, MeasurementKind kind) {
  const MeasurementPrecision& p = precision(kind);
  const Decimal d = to_decimal(v);
  const auto rounding = p.rounding == "ROUND_HALF_EVEN" ? decimal::Rounding::half_even : decimal::Rounding::half_up;
  Decimal q = d.quantize(p.quantum(), rounding);
  // A small negative such as -0.001 grains rounds to a zero that still carries its sign; dropping
  // it makes the result the same 0.00 that plain zero gives.
  if (q.is_zero()) q = q.copy_abs();
  return q;
}
Decimal canonicalize_measurement(double v, MeasurementKind kind) { return canonicalize_measurement(pv::Value(v), kind); }
Decimal canonicalize_measurement(std::string_view text, MeasurementKind kind) {
  return canonicalize_measurement(pv::Value(text), kind);
}
Decimal canonicalize_measurement(const char* text, MeasurementKind kind) {
  return canonicalize_measurement(pv::Value(text), kind);
}
Decimal canonicalize_measurement(const Decimal& v, MeasurementKind kind) {
  return canonicalize_measurement(pv::Value(v), kind);
}

// Text and not a number, so the rounded places survive in JSON: 12.5 grains stays "12.50".
std::string canonicalize_measurement_for_json(const pv::Value& v, MeasurementKind kind) {
  return canonicalize_measurement(v, kind).str();
}
std::string canonicalize_measurement_for_json(double v, MeasurementKind kind) {
  return canonicalize_measurement(v, kind).str();
}
std::string canonicalize_measurement_for_json(std::string_view text, MeasurementKind kind) {
  return canonicalize_measurement(text, kind).str();
}
std::string canonicalize_measurement_for_json(const char* text, MeasurementKind kind) {
  return canonicalize_measurement(text, kind).str();
}
std::string canonicalize_measurement_for_json(const Decimal& v, MeasurementKind kind) {
  return canonicalize_measurement(v, kind).str();
}

}  // namespace vxl_shared::core::measurements
