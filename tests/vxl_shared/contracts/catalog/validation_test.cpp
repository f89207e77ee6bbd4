/*
 * Pins the twelve catalog limits and the ways to reach them: keys, default mapping, policy record,
 * table from spec field to key pair, and range functions. Keys, defaults and policy limits share
 * one order, a minimum followed by its maximum for each measurement, and the tests walk them side
 * by side by index. Changing a default or that order therefore shows up in several tests at once.
 */
#include "vxl_shared/contracts/catalog/validation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "vxl_shared/contracts/catalog/catalog_fixtures.hpp"

namespace {

namespace pv = ::core::utils::value;
namespace vschema = ::core::utils::validation;
namespace fx = ::vxl_test::catalog_fixtures;
using namespace ::vxl_shared::contracts::catalog::validation;
using Key = ComponentCatalogValidationKey;

// Lookup by text is exact: neither the upper-case member name nor a single underscore finds a key,
// and both raise ValueError.
TEST(CatalogValidationPolicy, KeysAreTextsWithTwoUnderscores) {
  ASSERT_EQ(all_keys().size(), 12u);
  EXPECT_EQ(all_keys().front(), Key::MIN__WEIGHT_GR);
  EXPECT_EQ(all_keys().back(), Key::MAX__GPI);
  EXPECT_EQ(value(Key::MIN__CENTER_OF_GRAVITY), "min__center_of_gravity");
  EXPECT_EQ(to_value(Key::MAX__GPI), pv::Value("max__gpi"));
  EXPECT_EQ(pv::str(to_value(Key::MAX__GPI)), "max__gpi");
  EXPECT_EQ(vschema::enum_from_text<Key>("max__weight_loc_in"), Key::MAX__WEIGHT_LOC_IN);
  EXPECT_THROW(vschema::enum_from_text<Key>("MAX__GPI"), ::core::utils::ValueError);
  EXPECT_THROW(vschema::enum_from_text<Key>("max_gpi"), ::core::utils::ValueError);
}

TEST(CatalogValidationPolicy, DefaultsAreFoundByTextAndByMember) {
  const pv::Dict& defaults = COMPONENT_CATALOG_VALIDATION_DEFAULTS().as_dict();
  ASSERT_EQ(defaults.size(), 12u);
  EXPECT_EQ(COMPONENT_CATALOG_VALIDATION_DEFAULTS().kind(), pv::Kind::mappingproxy);
  EXPECT_EQ(*defaults.find("max__gpi"), pv::Value(20.0));
  EXPECT_TRUE(defaults.find("max__gpi")->is_float());
  // The member has to hash and compare like its text, or this lookup would miss the entry that
  // "max__gpi" finds above.
  EXPECT_EQ(*defaults.find(to_value(Key::MAX__GPI)), pv::Value(20.0));
  std::size_t i = 0;
  for (const auto& [k, v] : defaults) {
    EXPECT_EQ(k, to_value(all_keys()[i])) << i;
    // Equality alone would not notice an integer default, because 20 and 20.0 compare equal as
    // Python values do. The kind is checked separately.
    EXPECT_TRUE(v.is_float()) << i;
    ++i;
  }
}

TEST(CatalogValidationPolicy, LimitsOfTheDefaultPolicyAreTheDefaults) {
  const auto policy = fx::default_policy();
  const pv::Dict limits = policy->to_validation_limits();
  const pv::Dict& defaults = COMPONENT_CATALOG_VALIDATION_DEFAULTS().as_dict();
  // The loop indexes both mappings with one counter, so unequal sizes must end the test here.
  ASSERT_EQ(limits.size(), defaults.size());
  for (std::size_t i = 0; i < limits.size(); ++i) {
    EXPECT_EQ(limits.items()[i].first, defaults.items()[i].first) << i;
    // A member equals its text, so the comparison above cannot tell them apart. This makes sure
    // that the keys are really enum members.
    EXPECT_TRUE(limits.items()[i].first.is_enum()) << i;
    EXPECT_EQ(limits.items()[i].second, defaults.items()[i].second) << i;
  }
  EXPECT_EQ(pv::Value::dict(limits), COMPONENT_CATALOG_VALIDATION_DEFAULTS());
  // A new mapping each time: changing one leaves the policy as it was.
  pv::Dict changed = policy->to_validation_limits();
  changed.set(pv::Value("max__gpi"), pv::Value(1.0));
  EXPECT_EQ(*policy->to_validation_limits().find("max__gpi"), pv::Value(20.0));
  EXPECT_EQ(policy->max_gpi(), 20.0);
}

TEST(CatalogValidationPolicy, AValueRecordByFieldsWithoutChecks) {
  // All twelve arguments are doubles, so two swapped ones would still compile. Comparing with the
  // record built by name catches a changed parameter order.
  const CatalogValidationPolicy by_position(0.0, 350.0, -5.0, 5.0, 0.0, 10.0, 0.0, 10.0, -3.0, 1.0, 3.0, 20.0);
  const CatalogValidationPolicy by_name({.min_weight_gr = 0.0,
                                         .max_weight_gr = 350.0,
                                         .min_center_of_gravity = -5.0,
                                         .max_center_of_gravity = 5.0,
                                         .min_length_in = 0.0,
                                         .max_length_in = 10.0,
                                         .min_external_length_in = 0.0,
                                         .max_external_length_in = 10.0,
                                         .min_weight_loc_in = -3.0,
                                         .max_weight_loc_in = 1.0,
                                         .min_gpi = 3.0,
                                         .max_gpi = 20.0});
  EXPECT_TRUE(by_position == by_name);
  // Equal records must hash equally, or they could not serve as keys of a mapping or members of a
  // set.
  EXPECT_EQ(by_position.hash(), by_name.hash());
  EXPECT_EQ(pv::Value(std::make_shared<CatalogValidationPolicy>(by_position)),
            pv::Value(std::make_shared<CatalogValidationPolicy>(by_name)));
  EXPECT_EQ(by_position.repr(), fx::default_policy()->repr());
  EXPECT_EQ(by_position.object_kind(), pv::ObjectKind::value_record);
  EXPECT_EQ(*by_position.get_attribute("max_weight_loc_in"), pv::Value(1.0));
  // Attributes go by field name with one underscore. The key text with two is not an attribute.
  EXPECT_FALSE(by_position.get_attribute("max__gpi"));

  auto limits = fx::default_limits();
  limits[10] = 50.0;  // min_gpi above max_gpi
  const CatalogValidationPolicy inverted(limits);
  // A minimum of 50 above the maximum of 20 is stored as given: the constructor does not compare
  // the bounds, so code that uses a policy cannot assume they are ordered.
  EXPECT_EQ(inverted.min_gpi(), 50.0);
  EXPECT_FALSE(inverted == by_position);
  EXPECT_EQ(inverted.limit(Key::MIN__GPI), 50.0);

  // A policy of a derived type is another type: never equal.
  const fx::DerivedPolicy derived(fx::default_limits());
  // Both directions are checked because each call starts from a different type. The numbers are
  // identical, so only the type can make them unequal.
  EXPECT_FALSE(by_position.equals(derived));
  EXPECT_FALSE(derived.equals(by_position));
}

TEST(CatalogValidationPolicy, SpecRangeKeysAndUpdatableFields) {
  ASSERT_EQ(SPEC_RANGE_KEYS_BY_FIELD.size(), 6u);
  EXPECT_EQ(SPEC_RANGE_KEYS_BY_FIELD[0].field, "weight_gr");
  EXPECT_EQ(SPEC_RANGE_KEYS_BY_FIELD[1].field, "center_of_gravity_in");
  // The field is center_of_gravity_in but its keys lack the "_in", so keys cannot be formed from
  // field names and the table is needed.
  EXPECT_EQ(value(SPEC_RANGE_KEYS_BY_FIELD[1].min_key), "min__center_of_gravity");
  EXPECT_EQ(value(SPEC_RANGE_KEYS_BY_FIELD[1].max_key), "max__center_of_gravity");
  EXPECT_EQ(SPEC_RANGE_KEYS_BY_FIELD[5].field, "gpi");
  // These fields have no numeric range, so a range check driven by this table must not meet them.
  for (const auto& e : SPEC_RANGE_KEYS_BY_FIELD)
    for (std::string_view absent : {"fit_size", "spine", "inner_diameter", "outer_diameter"}) EXPECT_NE(e.field, absent);

  const pv::Set& updatable = UPDATABLE_SPEC_FIELDS().as_set();
  EXPECT_EQ(UPDATABLE_SPEC_FIELDS().kind(), pv::Kind::frozenset);
  EXPECT_EQ(updatable.size(), 14u);
  for (const char* name : {"name", "model", "fit_size", "gpi", "width", "spine"})
    EXPECT_TRUE(updatable.contains(pv::Value(name))) << name;
  // Fields that identify a record or mark its deletion must stay out of the updatable set.
  for (const char* name : {"uid", "mdl_uid", "component_type", "deleted_at"})
    EXPECT_FALSE(updatable.contains(pv::Value(name))) << name;
}

TEST(CatalogValidationPolicy, RangeFunctionsReadTheDefaults) {
  using ::vxl_shared::core::validation::ranges::FloatRange;
  // Each function pairs a minimum with its own maximum, so a mix-up between measurements would
  // change one of these ranges.
  EXPECT_EQ(weight_gr_range(), (FloatRange{0.0, 350.0}));
  EXPECT_EQ(center_of_gravity_range(), (FloatRange{-5.0, 5.0}));
  EXPECT_EQ(length_in_range(), (FloatRange{0.0, 10.0}));
  EXPECT_EQ(external_length_in_range(), (FloatRange{0.0, 10.0}));
  EXPECT_EQ(weight_loc_in_range(), (FloatRange{-3.0, 1.0}));
  EXPECT_EQ(gpi_range(), (FloatRange{3.0, 20.0}));
}

}  // namespace
