/*
 * Checks the catalog spec records by validating small JSON texts or keyword values and comparing
 * the outcome with exact texts. Range limits are not part of the Create forms: they come from a
 * policy object that each test wraps in a context and hands to the validation call. Refusals are
 * flattened to "location: message" strings and compared as whole lists, so the wording, number and
 * order of errors are all pinned. The base forms are mostly validated without a context, which
 * shows where the two forms differ.
 */
#include "vxl_shared/contracts/catalog/specs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/catalog_fixtures.hpp"

namespace {

namespace value = ::core::utils::value;
namespace v = ::core::utils::validation;
namespace fx = ::vxl_test::catalog_fixtures;
namespace base = ::vxl_shared::contracts::catalog::base;
using namespace ::vxl_shared::contracts::catalog::specs;
using ::vxl_shared::contracts::catalog::validation::CatalogValidationPolicy;

// Takes any value object, not just a policy, so a test can also put an object of the wrong type
// under the key the validators look up.
value::Value context_with(std::shared_ptr<const value::Object> policy) {
  value::Dict d;
  d.set(value::Value("validation_policy"), value::Value(std::move(policy)));
  return value::Value::dict(std::move(d));
}

// The options hold only the address of the context, so the value must stay alive until the
// validation call has returned. The tests keep it in a named local for that reason.
v::ValidateOptions with(const value::Value& context) { return v::ValidateOptions{&context}; }

// Keeps the order in which the error lists its entries, so comparing the result also checks the
// order of reporting.
std::vector<std::string> messages(const v::ValidationError& e) {
  std::vector<std::string> out;
  for (const auto& entry : e.errors()) out.push_back(v::loc_text(entry.loc) + ": " + entry.msg);
  return out;
}

// Validates input that is expected to fail. If it validates after all, a non-fatal failure is
// recorded and an empty list returned, so the test goes on to its next check. A null context means
// validating without one, and exceptions other than ValidationError pass through to the test.
template <class R>
std::vector<std::string> refusal(std::string_view json, const value::Value* context = nullptr) {
  try {
    R::model_validate_json(json, v::ValidateOptions{context});
  } catch (const v::ValidationError& e) {
    return messages(e);
  }
  ADD_FAILURE() << "validated: " << json;
  return {};
}

// Reads the names from the type itself, so no record has to be built and no required field
// supplied.
template <class R>
std::vector<std::string_view> field_names() {
  return R::model_fields();
}

// Whole lists are compared, so a missing, extra or moved field fails alike. A base form and its
// Create form share one expected list: a field added to just one of them breaks its row.
TEST(CatalogSpecs, FieldOrderOfEveryRecord) {
  using Names = std::vector<std::string_view>;
  const Names shaft{"component_type", "mdl_uid", "spine", "gpi", "inner_diameter", "outer_diameter"};
  const Names fletch{"component_type", "mdl_uid", "length_in", "weight_gr", "center_of_gravity_in"};
  const Names point{"component_type", "mdl_uid", "fit_size", "weight_loc_in", "external_length_in", "weight_gr",
                    "center_of_gravity_in"};
  const Names nock{"component_type", "mdl_uid", "external_length_in", "weight_gr", "center_of_gravity_in"};
  const Names weight{"component_type", "mdl_uid", "fit_size", "length_in", "weight_gr", "center_of_gravity_in"};
  const Names wrap{"component_type", "mdl_uid", "length_in", "weight_gr", "width"};
  // Shared by the nock bushing, the front collar and the nock collar. The adapter list below is
  // this one with weight_loc_in inserted after fit_size.
  const Names fitted{"component_type", "mdl_uid", "fit_size", "external_length_in", "weight_gr",
                     "center_of_gravity_in", "shaft"};
  const Names adapter{"component_type",     "mdl_uid",   "fit_size", "weight_loc_in", "external_length_in",
                      "weight_gr",          "center_of_gravity_in", "shaft"};
  const struct {
    const char* record;
    std::vector<std::string_view> have;
    Names want;
  } cases[] = {
      {"ManufacturerBaseSchema", field_names<base::ManufacturerBaseSchema>(), {"name"}},
      {"ModelBaseSchema", field_names<base::ModelBaseSchema>(), {"component_type", "model", "mfr_uid"}},
      {"SpecBaseSchema", field_names<base::SpecBaseSchema>(), {"component_type", "mdl_uid"}},
      {"CommunityLinkBaseSchema", field_names<base::CommunityLinkBaseSchema>(),
       {"entity_type", "local_uid", "community_uid", "link_state", "submission_uid", "submitted_at", "resolved_at",
        "community_snapshot_id", "local_content_hash", "community_content_hash"}},
      {"ShaftSpecBaseSchema", field_names<ShaftSpecBaseSchema>(), shaft},
      {"ShaftSpecCreate", field_names<ShaftSpecCreate>(), shaft},
      {"FletchSpecBaseSchema", field_names<FletchSpecBaseSchema>(), fletch},
      {"FletchSpecCreate", field_names<FletchSpecCreate>(), fletch},
      {"PointSpecBaseSchema", field_names<PointSpecBaseSchema>(), point},
      {"PointSpecCreate", field_names<PointSpecCreate>(), point},
      {"NockSpecBaseSchema", field_names<NockSpecBaseSchema>(), nock},
      {"NockSpecCreate", field_names<NockSpecCreate>(), nock},
      {"WeightSpecBaseSchema", field_names<WeightSpecBaseSchema>(), weight},
      {"WeightSpecCreate", field_names<WeightSpecCreate>(), weight},
      {"WrapSpecBaseSchema", field_names<WrapSpecBaseSchema>(), wrap},
      {"WrapSpecCreate", field_names<WrapSpecCreate>(), wrap},
      {"NockBushingSpecBaseSchema", field_names<NockBushingSpecBaseSchema>(), fitted},
      {"NockBushingSpecCreate", field_names<NockBushingSpecCreate>(), fitted},
      {"PointAdapterSpecBaseSchema", field_names<PointAdapterSpecBaseSchema>(), adapter},
      {"PointAdapterSpecCreate", field_names<PointAdapterSpecCreate>(), adapter},
      {"FrontCollarSpecBaseSchema", field_names<FrontCollarSpecBaseSchema>(), fitted},
      {"FrontCollarSpecCreate", field_names<FrontCollarSpecCreate>(), fitted},
      {"NockCollarSpecBaseSchema", field_names<NockCollarSpecBaseSchema>(), fitted},
      {"NockCollarSpecCreate", field_names<NockCollarSpecCreate>(), fitted},
  };
  // EXPECT rather than ASSERT lets the loop report each record that differs, labelled with its
  // name.
  for (const auto& c : cases) EXPECT_EQ(c.have, c.want) << c.record;
}

// The derivation is the C++ type's: S13 derives again from the Create forms.
static_assert(std::is_base_of_v<PointSpecBaseSchema, PointSpecCreate>);
// Base-of is transitive, so with the assertion above this also makes PointSpecCreate a
// SpecBaseSchema. A broken chain stops the build instead of failing a test run.
static_assert(std::is_base_of_v<base::SpecBaseSchema, PointSpecBaseSchema>);
static_assert(std::is_base_of_v<WrapSpecBaseSchema, WrapSpecCreate>);

// Pins both the decision and the number format of the message. Numbers appear as Python prints
// floats, so the input text "400" is reported as 400.0.
TEST(CatalogSpecs, RangeTexts) {
  const value::Value standard = context_with(fx::default_policy());
  // Slots 0 and 1 are the minimum and maximum weight. The new values sit where Python's float text
  // changes form: 0.0001 is still written out, while 1e-05 and 1e+16 use an exponent.
  auto limits = fx::default_limits();
  limits[0] = 0.0001;
  limits[1] = 1e16;
  const value::Value tiny_huge = context_with(std::make_shared<CatalogValidationPolicy>(limits));
  using Want = std::vector<std::string>;
  EXPECT_EQ(refusal<FletchSpecCreate>(R"({"weight_gr": "400"})", &standard),
            Want{"weight_gr: Value error, 400.0 is out of range [0.0, 350.0] for field 'Weight'."});
  // NaN compares false with both bounds, so a check that asks only "below minimum or above
  // maximum" would let it through. It has to be refused.
  EXPECT_EQ(refusal<FletchSpecCreate>(R"({"weight_gr": NaN})", &standard),
            Want{"weight_gr: Value error, nan is out of range [0.0, 350.0] for field 'Weight'."});
  EXPECT_EQ(refusal<FletchSpecCreate>(R"({"weight_gr": "1e-05"})", &tiny_huge),
            Want{"weight_gr: Value error, 1e-05 is out of range [0.0001, 1e+16] for field 'Weight'."});
  EXPECT_EQ(refusal<FletchSpecCreate>(R"({"weight_gr": 1e17})", &tiny_huge),
            Want{"weight_gr: Value error, 1e+17 is out of range [0.0001, 1e+16] for field 'Weight'."});
  // Inclusive bounds; commas removed, never a decimal point; true is 1.0.
  EXPECT_EQ(FletchSpecCreate::model_validate_json(R"({"weight_gr": 350})", with(standard)).weight_gr, 350.0);
  EXPECT_EQ(FletchSpecCreate::model_validate_json(R"({"weight_gr": 0})", with(standard)).weight_gr, 0.0);
  // The text parses to exactly the lower bound of 0.0001, so it is accepted, while 1e-05 was
  // refused above.
  EXPECT_EQ(FletchSpecCreate::model_validate_json(R"({"weight_gr": "0.0001"})", with(tiny_huge)).weight_gr, 0.0001);
  // Dropping the comma makes 125, which lies within 0 to 350. The same rule turns "1,234.5" below
  // into 1234.5, which is refused as that number.
  EXPECT_EQ(FletchSpecCreate::model_validate_json(R"({"weight_gr": "12,5"})", with(standard)).weight_gr, 125.0);
  EXPECT_EQ(refusal<FletchSpecCreate>(R"({"weight_gr": "1,234.5"})", &standard),
            Want{"weight_gr: Value error, 1234.5 is out of range [0.0, 350.0] for field 'Weight'."});
  EXPECT_EQ(FletchSpecCreate::model_validate_json(R"({"weight_gr": true})", with(standard)).weight_gr, 1.0);
  // A blank optional measurement is null and needs no context.
  const auto blank = FletchSpecCreate::model_validate_json(R"({"weight_gr": 7, "length_in": "  "})", with(standard));
  EXPECT_FALSE(blank.length_in);
  // Only the weight is reported: the blank and the null are settled before a context is looked
  // for, while 7 cannot be checked without a policy.
  EXPECT_EQ(refusal<FletchSpecCreate>(R"({"weight_gr": 7, "length_in": "  ", "center_of_gravity_in": null})"),
            Want{"weight_gr: Value error, Missing validation context for 'Weight'."});
}

// Separates two refusals: no context at all gives "Missing validation context", and a context
// holding an unsuitable object gives "Missing or malformed validation policy".
TEST(CatalogSpecs, PolicyInTheContext) {
  using Want = std::vector<std::string>;
  // Keyword construction is a validation without a context.
  try {
    FletchSpecCreate::construct({{"weight_gr", value::Value(7)}});
    ADD_FAILURE() << "validated without a context";
  } catch (const v::ValidationError& e) {
    EXPECT_EQ(messages(e), Want{"weight_gr: Value error, Missing validation context for 'Weight'."});
  }
  // A policy of a derived type counts; a record of another type does not.
  const value::Value derived = context_with(std::make_shared<fx::DerivedPolicy>(fx::default_limits()));
  // Text is accepted for a number, and the width is stripped and lower-cased, so " Wide " is
  // stored as "wide".
  EXPECT_EQ(WrapSpecCreate::construct({{"weight_gr", value::Value("3")}, {"length_in", value::Value(4)},
                                       {"width", value::Value(" Wide ")}},
                                      with(derived))
                .width,
            "wide");
  // The range record is a genuine value object under the right key, so the refusal can only come
  // from its type.
  const value::Value other =
      context_with(::vxl_shared::core::validation::ranges::to_value(::vxl_shared::core::validation::ranges::FloatRange{0.0, 350.0}).object_ptr());
  // The input gives the weight first, yet length_in is reported first: errors follow the record's
  // field order. The empty width adds no error of its own.
  EXPECT_EQ(refusal<WrapSpecCreate>(R"({"weight_gr": 3, "length_in": 4, "width": ""})", &other),
            (Want{"length_in: Value error, Missing or malformed validation policy for 'Overall Length'.",
                  "weight_gr: Value error, Missing or malformed validation policy for 'Weight'."}));
  // gpi: only the policy bounds the Create form; the base schema wants more than 0.
  auto limits = fx::default_limits();
  // Slot 10 is the minimum gpi. Lowering it to 0 makes 0 an allowed value, so a fixed bound left
  // in the Create form would show up here.
  limits[10] = 0.0;
  const value::Value zero_gpi = context_with(std::make_shared<CatalogValidationPolicy>(limits));
  EXPECT_EQ(ShaftSpecCreate::model_validate_json(R"({"spine": 400, "gpi": 0})", with(zero_gpi)).gpi, 0.0);
  EXPECT_EQ(refusal<ShaftSpecBaseSchema>(R"({"spine": 400, "gpi": 0})"),
            Want{"gpi: Input should be greater than 0"});
}

TEST(CatalogSpecs, BadInputGivesOneErrorAndNoRecord) {
  const value::Value standard = context_with(fx::default_policy());
  // Four hundred nines is about 1e400, past the largest double of about 1.8e308, so converting it
  // must fail.
  const std::string huge(400, '9');
  // Covers three stages of failure: JSON that cannot be read (a byte that is not valid UTF-8, or a
  // cut-off text), JSON that is no object, and an object with a field value that cannot be
  // converted.
  struct Case {
    std::string json;
    std::string type;
  } cases[] = {
      {"[1]", "model_type"},
      {"\"text\"", "model_type"},
      {"null", "model_type"},
      {"{\"weight_gr\": \"\xff\"}", "json_invalid"},
      {"{\"weight_gr\": ", "json_invalid"},
      {"{\"weight_gr\": " + huge + "}", "value_error"},
      {"{\"weight_gr\": \"" + huge + "\"}", "value_error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      NockSpecCreate::model_validate_json(c.json, with(standard));
      ADD_FAILURE() << "validated";
    } catch (const v::ValidationError& e) {
      // ASSERT keeps the next line from reading an entry that does not exist. It also leaves the
      // whole test, so later cases are not run after a wrong count.
      ASSERT_EQ(e.errors().size(), 1u);
      EXPECT_EQ(e.errors()[0].type, c.type);
    }
  }
  // The integer too large for a double is the field's value error, from every Create form.
  EXPECT_EQ(refusal<NockSpecCreate>("{\"weight_gr\": " + huge + "}", &standard),
            std::vector<std::string>{"weight_gr: Value error, int too large to convert to float"});
  EXPECT_EQ(refusal<ShaftSpecCreate>("{\"spine\": 1, \"gpi\": " + huge + "}", &standard),
            std::vector<std::string>{"gpi: Value error, int too large to convert to float"});
  value::Dict d;
  // Passes the same integer as a ready-made value, so the overflow is checked on the path without
  // the JSON parser. The other fields are valid, which leaves the weight as the sole error.
  d.set(value::Value("weight_gr"), value::Value(value::BigInt::from_decimal_digits(huge)));
  d.set(value::Value("length_in"), value::Value(1));
  d.set(value::Value("width"), value::Value("w"));
  try {
    WrapSpecCreate::model_validate(value::Value::dict(std::move(d)), with(standard));
    ADD_FAILURE() << "validated";
  } catch (const v::ValidationError& e) {
    EXPECT_EQ(messages(e), std::vector<std::string>{"weight_gr: Value error, int too large to convert to float"});
  }
}

// JSON has no infinity, so the dump writes null. The weight must be a number, so reading the dump
// back fails and the round trip is lost for such a record.
TEST(CatalogSpecs, InfiniteBaseMeasurementDumpsAsNullWhichItsSchemaRefuses) {
  const auto spec = NockSpecBaseSchema::model_validate_json(R"({"weight_gr": Infinity})");
  EXPECT_TRUE(std::isinf(spec.weight_gr));
  const std::string json = spec.model_dump_json();
  EXPECT_EQ(json, R"({"component_type":"nock","mdl_uid":null,"external_length_in":null,"weight_gr":null,"center_of_gravity_in":null})");
  EXPECT_THROW(NockSpecBaseSchema::model_validate_json(json), v::ValidationError);
}

TEST(CatalogSpecs, ValidatorsAndKinds) {
  const value::Value standard = context_with(fx::default_policy());
  using Want = std::vector<std::string>;
  // The placeholder is recognised after trimming and whatever its case suggests is still refused.
  // Both fields are reported from one call, so the first error does not stop the validation.
  EXPECT_EQ(refusal<NockCollarSpecCreate>(R"({"fit_size": " TBD ", "weight_gr": 1, "shaft": "  "})", &standard),
            (Want{"fit_size: Value error, Fit size must be a known, nonblank designation",
                  "shaft: Value error, Shaft designation is required"}));
  const auto collar = NockCollarSpecCreate::model_validate_json(R"({"fit_size": " 11/32 ", "weight_gr": 1, "shaft": " N/A "})",
                                                                with(standard));
  EXPECT_EQ(collar.fit_size, std::optional<std::string>("11/32"));
  // The shaft is trimmed and lower-cased, and "n/a" passes as a designation, unlike the
  // placeholder in fit_size above.
  EXPECT_EQ(collar.shaft, "n/a");
  // The input named no component type, so the record filled in its own. The next check shows that
  // another kind's name is refused.
  EXPECT_EQ(collar.component_type, ComponentType::NOCK_COLLAR);
  EXPECT_EQ(refusal<NockCollarSpecCreate>(R"({"component_type": "nock_bushing", "weight_gr": 1, "shaft": "x"})", &standard),
            Want{"component_type: Input should be <ComponentType.NOCK_COLLAR: 'nock_collar'>"});
  // A number is not turned into text for fit_size. The unknown key comes after the field errors,
  // and it is refused although another record has a width.
  EXPECT_EQ(refusal<PointSpecCreate>(R"({"fit_size": 5, "weight_gr": 1, "width": "w"})", &standard),
            (Want{"fit_size: Input should be a valid string", "width: Extra inputs are not permitted"}));
  // Comma removal belongs to the measurements alone: "1,000" is not an integer for spine, though a
  // weight would accept such grouping.
  EXPECT_EQ(refusal<ShaftSpecCreate>(R"({"spine": "1,000", "gpi": 9})", &standard),
            Want{"spine: Input should be a valid integer, unable to parse string as an integer"});
  // The base form fills gaps where the Create form is strict: a blank width becomes "unknown" and
  // a missing length becomes 0.0, while the last check shows that WrapSpecCreate demands the
  // length.
  EXPECT_EQ(WrapSpecBaseSchema::model_validate_json(R"({"weight_gr": 1, "width": "   "})").width, "unknown");
  EXPECT_EQ(WrapSpecBaseSchema::model_validate_json(R"({"weight_gr": 1, "width": "x"})").length_in, 0.0);
  EXPECT_EQ(refusal<WrapSpecCreate>(R"({"weight_gr": 1, "width": "x"})", &standard), Want{"length_in: Field required"});
}

}  // namespace
