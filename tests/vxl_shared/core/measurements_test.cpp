/*
 * Checks how measurements are rounded to the fixed decimal places of their kind and written as
 * text. The recorded cases come first: each description is built into a dynamic value, run through
 * the library and compared, result or error alike, with the outcome in the fixture. The tests
 * after them use literal values for the typed overloads, the cause kept behind a parse failure,
 * the precision records and the mapping from field names to kinds.
 */
#include "vxl_shared/core/measurements.hpp"

#include <gtest/gtest.h>

#include "core/utils/decimal.hpp"
#include "core/utils/errors.hpp"
#include "vxl_shared/core/database/definitions.hpp"
#include "vxl_shared/core/shared_values_fixture.hpp"

namespace {

namespace value = core::utils::value;
namespace m = vxl_shared::core::measurements;
namespace fx = vxl_test::shared_values;
using m::MeasurementKind;

// Finds a kind by its name in the library's own table. An unknown name throws, so a misspelt
// fixture entry fails the test and is not run under some other kind.
MeasurementKind kind_named(const std::string& name) {
  for (const auto& e : m::MEASUREMENT_KINDS)
    if (e.name == name) return e.kind;
  throw std::runtime_error("no kind " + name);
}

TEST(MeasurementFixtures, CanonicalTextsAndRefusalsMatchPythonDecimal) {
  const auto& cases = fx::fixtures().find("measurements")->as_array();
  // Guards the loop below, which would pass without checking anything if the fixture were empty or
  // cut short.
  ASSERT_GT(cases.size(), 100u);
  for (const auto& c : cases) {
    SCOPED_TRACE(fx::show(*c.find("value")) + " as " + c.find("kind")->as_string());
    const value::Value v = fx::build(*c.find("value"));
    const MeasurementKind kind = kind_named(c.find("kind")->as_string());
    // A returned text and a library error both become one string, so refusals are compared in the
    // same way as results.
    EXPECT_EQ(fx::outcome_of([&] { return m::canonicalize_measurement_for_json(v, kind); }),
              fx::expected_outcome(*c.find("expect")));
  }
}

TEST(MeasurementFixtures, MultiplierPlacesMatchPython) {
  for (const auto& c : fx::fixtures().find("multipliers")->as_array()) {
    SCOPED_TRACE(fx::show(*c.find("value")));
    const value::Value v = fx::build(*c.find("value"));
    EXPECT_EQ(fx::outcome_of([&] { return m::decimal_places_from_multiplier(v); }),
              fx::expected_outcome(*c.find("expect")));
  }
}

TEST(Measurements, TypedEntryPointsAgreeWithTheValueOne) {
  EXPECT_EQ(m::canonicalize_measurement_for_json(1, MeasurementKind::LENGTH_IN), "1.0000");
  EXPECT_EQ(m::canonicalize_measurement_for_json(std::int64_t{1}, MeasurementKind::WEIGHT_GR), "1.00");
  // The double nearest to 2.675 lies slightly below it and would round to 2.67 if taken exactly.
  // The expected 2.68 shows that rounding starts from the short decimal text of the number.
  EXPECT_EQ(m::canonicalize_measurement_for_json(2.675, MeasurementKind::WEIGHT_GR), "2.68");
  // Negative zero loses its sign, so zero has a single canonical text.
  EXPECT_EQ(m::canonicalize_measurement_for_json(-0.0, MeasurementKind::GPI), "0.00");
  EXPECT_EQ(m::canonicalize_measurement_for_json("+.5", MeasurementKind::WEIGHT_GR), "0.50");
  EXPECT_EQ(m::canonicalize_measurement_for_json(std::string_view("1e-3"), MeasurementKind::LENGTH_IN), "0.0010");
  EXPECT_EQ(m::canonicalize_measurement_for_json(1e16, MeasurementKind::LENGTH_IN), "10000000000000000.0000");
  // Rounding to four places leaves a negative zero. The sign is dropped but the exponent stays -4,
  // which keeps the four zeros in the text.
  const m::Decimal d = m::canonicalize_measurement(m::Decimal::parse("-0.00004"), MeasurementKind::LENGTH_IN);
  EXPECT_EQ(d.str(), "0.0000");
  EXPECT_FALSE(d.is_signed());
  EXPECT_EQ(d.exponent(), -4);
  // 1e24 has 25 digits before the point. Four places make 29, over the 28 digits of Python's
  // default decimal context, while the two places of a weight make 27 and fit.
  EXPECT_THROW(m::canonicalize_measurement(1e24, MeasurementKind::LENGTH_IN), core::utils::decimal::InvalidOperation);
  EXPECT_EQ(m::canonicalize_measurement(1e24, MeasurementKind::WEIGHT_GR).str(), "1000000000000000000000000.00");
}

TEST(Measurements, UnparsableTextCarriesTheParseFailureAsItsCause) {
  try {
    // A comma is no decimal point. The decimal error is wrapped in a ValueError that names the
    // input, and stays reachable as its cause.
    m::canonicalize_measurement("1,5", MeasurementKind::LENGTH_IN);
    FAIL() << "accepted";
  } catch (const core::utils::ValueError& e) {
    EXPECT_EQ(e.message(), "invalid measurement value: '1,5'");
    ASSERT_TRUE(e.cause());
    EXPECT_THROW(std::rethrow_exception(e.cause()), core::utils::decimal::InvalidOperation);
  }
}

TEST(Measurements, PrecisionTableAndRecords) {
  namespace defs = vxl_shared::core::database::definitions;
  EXPECT_EQ(defs::WEIGHT_MULTIPLIER, 100);
  EXPECT_EQ(defs::LENGTH_MULTIPLIER, 10000);
  // The places are the power of ten in the multiplier: 10000 gives 4. A multiplier such as 20 is
  // no power of ten and is refused below.
  const auto inches = m::MeasurementPrecision::from_multiplier("inches", 10000);
  EXPECT_EQ(inches, (m::MeasurementPrecision{"inches", 10000, 4, "ROUND_HALF_UP"}));
  EXPECT_EQ(inches, m::precision(MeasurementKind::LENGTH_IN));
  // The rounding is left out here, so the comparison also needs the default of that member to
  // match the table.
  EXPECT_EQ(m::precision(MeasurementKind::GPI), (m::MeasurementPrecision{"grains per inch", 100, 2}));
  EXPECT_EQ(m::precision(MeasurementKind::WEIGHT_GR).unit, "grains");
  EXPECT_EQ(inches.quantum().str(), "0.0001");
  EXPECT_EQ(m::precision(MeasurementKind::WEIGHT_GR).quantum().str(), "0.01");
  // With no decimal places the quantum is one whole unit.
  EXPECT_EQ((m::MeasurementPrecision{"x", 1, 0}).quantum().str(), "1");
  EXPECT_THROW(m::MeasurementPrecision::from_multiplier("x", 20), core::utils::ValueError);

  // As a value record: fields in order, equal and hashing alike, quantum an attribute only.
  const value::Value a = m::to_value(inches);
  // Outer diameters share the precision of lengths. Two records from different sources are
  // therefore equal by their fields, and must hash alike.
  const value::Value b = m::to_value(m::precision(MeasurementKind::OUTER_DIAMETER));
  EXPECT_EQ(value::repr(a),
            "MeasurementPrecision(unit='inches', multiplier=10000, decimal_places=4, rounding='ROUND_HALF_UP')");
  EXPECT_TRUE(a == b);
  EXPECT_EQ(value::hash(a), value::hash(b));
  EXPECT_FALSE(a == m::to_value(m::precision(MeasurementKind::GPI)));
  // The quantum follows from the places, so it can be read as an attribute but is not listed among
  // the four fields.
  EXPECT_EQ(a.as_object().field_items().size(), 4u);
  EXPECT_EQ(value::str(*a.as_object().get_attribute("quantum")), "0.0001");

  const value::Value& table = m::measurement_precisions();
  ASSERT_EQ(table.as_dict().size(), 8u);
  EXPECT_EQ(table.as_dict().find(value::Value("gpi")), nullptr);  // keyed by members, not texts
  EXPECT_NE(table.as_dict().find(m::to_value(MeasurementKind::GPI)), nullptr);
}

TEST(Measurements, KindsAndFieldNames) {
  EXPECT_EQ(m::measurement_kind_for_field("gpi"), MeasurementKind::GPI);
  // Field names match exactly. Another case, a trailing space, part of a name or empty text gives
  // no kind and no exception, so callers can ask about fields that are not measurements.
  for (const char* text : {"GPI", "gpi ", "weight", "diameter", ""}) EXPECT_EQ(m::measurement_kind_for_field(text), std::nullopt) << text;
  // A member stands for itself, and a value of another type gives no kind.
  EXPECT_EQ(m::measurement_kind_for_field(m::to_value(MeasurementKind::GPI)), MeasurementKind::GPI);
  EXPECT_EQ(m::measurement_kind_for_field(value::Value(7)), std::nullopt);
  EXPECT_EQ(m::MEASUREMENT_FIELD_NAMES.size(), 8u);
  EXPECT_TRUE(m::measurement_field_names().as_set().contains(value::Value("center_of_gravity_in")));
  EXPECT_FALSE(m::measurement_field_names().as_set().contains(value::Value("diameter")));

  const value::Value gpi = m::to_value(MeasurementKind::GPI);
  // Unlike a component type, this member does not equal its text. That is why the precision table
  // above cannot be searched with "gpi".
  EXPECT_FALSE(gpi == value::Value("gpi"));
  EXPECT_EQ(value::str(gpi), "MeasurementKind.GPI");
  EXPECT_EQ(m::measurement_kind_enum().description(), "Physical measurement fields with a canonical persisted precision.");
}

}  // namespace
