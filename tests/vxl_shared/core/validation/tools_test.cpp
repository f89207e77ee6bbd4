/*
 * Checks the input parsers, the policy range check and the range types, mostly against outcomes
 * recorded from Python and pydantic. Parsers are called directly, and also as field types of the
 * Item model, whose range-checked fields take their limits from a policy object in the validation
 * context. context_of builds that context from a case, and model_validate then ends in a model, a
 * list of errors or a TypeError. The remaining tests call the check and the range types without a
 * model.
 */
#include "vxl_shared/core/validation/tools.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

#include "core/utils/text.hpp"
#include "core/utils/validation.hpp"
#include "vxl_shared/core/shared_values_fixture.hpp"
#include "vxl_shared/core/validation/ranges.hpp"

namespace {

namespace value = core::utils::value;
namespace v = core::utils::validation;
namespace fx = vxl_test::shared_values;
namespace t = vxl_shared::core::validation::tools;
using value::Value;

// The generator's policy classes: limits as attributes, one derived class, one unrelated.
class Policy : public value::Object {
 public:
  // Inside each initialiser the name in the parentheses is the parameter, which hides the member
  // of the same name, so the arguments are what gets moved.
  Policy(Value lo, Value hi, Value ilo, Value ihi)
      : lo(std::move(lo)), hi(std::move(hi)), ilo(std::move(ilo)), ihi(std::move(ihi)) {}
  std::string type_name() const override { return "Policy"; }
  Value lo, hi, ilo, ihi;
};
// Lets a case supply a subclass where the fields ask for a Policy.
class DerivedPolicy final : public Policy {
 public:
  using Policy::Policy;
  std::string type_name() const override { return "DerivedPolicy"; }
};
// Has no limits and no relation to Policy, so a context can hold an object of the wrong type under
// the right key.
class OtherPolicy final : public value::Object {
 public:
  std::string type_name() const override { return "OtherPolicy"; }
};

// These four are handed to in_policy_range by address, so the limits are read from whichever
// policy the context carries and are not fixed when the field is declared.
Value lo(const Policy& p) { return p.lo; }
Value hi(const Policy& p) { return p.hi; }
Value ilo(const Policy& p) { return p.ilo; }
Value ihi(const Policy& p) { return p.ihi; }
// Counts code points, as Python's len does, and not UTF-8 bytes: "é" has length 1, not 2.
Value length(const Value& s) { return Value(static_cast<std::int64_t>(core::utils::code_point_length(s.as_text()))); }

// The first seven fields each test one parser, and the last four add a range check that runs after
// the field's own validation. label and conv stay texts, so there the check itself has to get a
// number: conv uses the text's length through its converter. Every field has a default, so a case
// gives only the fields it tests.
struct Item : v::Model<Item> {
  static constexpr std::string_view model_name = "Item";
  double pf = 0;
  std::optional<double> opf;
  std::optional<double> onn;
  value::BigInt pi;
  std::optional<value::BigInt> opi;
  bool pb = false;
  std::optional<bool> opb;
  std::optional<double> weight;
  std::optional<value::BigInt> count;
  std::optional<std::string> label;
  std::optional<std::string> conv;
  static constexpr auto fields() {
    using v::field;
    return std::tuple{
        field("pf", &Item::pf, t::ParsedFloat).default_value(0.0),
        field("opf", &Item::opf, t::OptionalParsedFloat).default_none(),
        field("onn", &Item::onn, t::OptionalNonNegativeParsedFloat).default_none(),
        field("pi", &Item::pi, t::ParsedInt).default_empty(),
        field("opi", &Item::opi, t::OptionalParsedInt).default_none(),
        field("pb", &Item::pb, t::ParsedBool).default_value(false),
        field("opb", &Item::opb, t::OptionalParsedBool).default_none(),
        field("weight", &Item::weight, t::OptionalParsedFloat).after(t::in_policy_range<Policy>(&lo, &hi, "Weight")).default_none(),
        field("count", &Item::count, t::OptionalParsedInt).after(t::in_policy_range<Policy>(&ilo, &ihi, "Count")).default_none(),
        field("label", &Item::label).after(t::in_policy_range<Policy>(&lo, &hi, "Label")).default_none(),
        field("conv", &Item::conv)
            .after(t::in_policy_range<Policy>(&ilo, &ihi, "Length", {.value_converter = &length, .context_key = "p"}))
            .default_none(),
    };
  }
};

// The first three kinds give contexts without a policy: none at all, one that is not a dict, and
// an empty dict. Any kind not named here falls to the last branch and needs four limits after its
// tag, in the order lo, hi, ilo, ihi.
Value context_of(const fx::json::Value& d) {
  const auto& a = d.as_array();
  const std::string& kind = a.at(0).as_string();
  if (kind == "none") return Value();
  if (kind == "list") return Value::list({});
  if (kind == "empty") return Value::dict({});
  std::shared_ptr<const value::Object> policy;
  if (kind == "other") {
    policy = std::make_shared<OtherPolicy>();
  } else if (kind == "derived") {
    policy = std::make_shared<DerivedPolicy>(fx::build(a.at(1)), fx::build(a.at(2)), fx::build(a.at(3)), fx::build(a.at(4)));
  } else {
    policy = std::make_shared<Policy>(fx::build(a.at(1)), fx::build(a.at(2)), fx::build(a.at(3)), fx::build(a.at(4)));
  }
  // The same policy is stored under two keys because Item::conv names "p" as its context key,
  // while the other checks name none.
  return Value::dict(value::Dict{{Value("validation_policy"), Value(policy)}, {Value("p"), Value(policy)}});
}

TEST(ParsedValueFixtures, ParsersMatchPython) {
  for (const auto& c : fx::fixtures().find("parsers")->as_array()) {
    SCOPED_TRACE(fx::show(*c.find("value")));
    const Value in = fx::build(*c.find("value"));
    // Comparing the repr tells 1, 1.0 and True apart, which Python's equality would not.
    EXPECT_EQ(fx::outcome_of([&] { return value::repr(t::parse_float_input(in)); }), fx::expected_outcome(*c.find("parse_float")));
    if (!(in.is_enum() && in.as_enum().type->base() == value::EnumBase::int_enum)) {  // Python keeps the member itself
      EXPECT_EQ(fx::outcome_of([&] { return value::repr(t::parse_int_input(in)); }), fx::expected_outcome(*c.find("parse_int")));
    }
    EXPECT_EQ(fx::outcome_of([&] { return value::repr(t::parse_bool_input(in)); }), fx::expected_outcome(*c.find("parse_bool")));
  }
}

TEST(ParsedValueFixtures, ContractEntriesMatchPydantic) {
  const auto& cases = fx::fixtures().find("policy")->as_array();
  ASSERT_GT(cases.size(), 80u);
  for (const auto& c : cases) {
    SCOPED_TRACE(fx::show(*c.find("input")) + " with " + fx::show(*c.find("context")));
    value::Dict input;
    for (const auto& pair : c.find("input")->as_array())
      input.set(Value(pair.as_array().at(0).as_string()), fx::build(pair.as_array().at(1)));
    const Value context = context_of(*c.find("context"));
    // The options hold only a pointer, so context must outlive the validation call. A None context
    // is passed as a null pointer.
    const v::ValidateOptions options{context.is_none() ? nullptr : &context};
    const fx::json::Value& expect = *c.find("expect");
    try {
      const Item item = Item::model_validate(Value::dict(std::move(input)), options);
      // A case records one of repr, errors or raises. Each branch first asserts that its own kind
      // was expected, so a wrong outcome ends the test with a message and not with a null
      // dereference.
      ASSERT_NE(expect.find("repr"), nullptr) << "validated: " << item.repr();
      EXPECT_EQ(item.repr(), expect.find("repr")->as_string());
    } catch (const v::ValidationError& e) {
      ASSERT_NE(expect.find("errors"), nullptr) << e.what();
      const auto& want = expect.find("errors")->as_array();
      ASSERT_EQ(e.errors().size(), want.size()) << e.what();
      // Errors are matched by position, so their order counts as well as their type, location and
      // message.
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(e.errors()[i].type, want[i].as_array().at(0).as_string());
        EXPECT_EQ(v::loc_text(e.errors()[i].loc), want[i].as_array().at(1).as_string());
        EXPECT_EQ(e.errors()[i].msg, want[i].as_array().at(2).as_string());
      }
    } catch (const core::utils::TypeError& e) {
      // A TypeError from a check is not collected into a ValidationError; as in pydantic, it
      // leaves model_validate unchanged.
      ASSERT_NE(expect.find("raises"), nullptr) << e.what();
      EXPECT_EQ("TypeError: " + e.message(), expect.find("raises")->as_string());
    }
  }
}

TEST(PolicyRange, CheckReturnsTheValueAsItCameAndAttachesCauses) {
  const auto check = t::in_policy_range<Policy>(&lo, &hi, "Weight");
  const Value ctx = context_of(fx::json::Array{"policy", fx::json::Array{"float", "0000000000000000"},
                                               fx::json::Array{"float", "4075e00000000000"},
                                               fx::json::Array{"int", "0"}, fx::json::Array{"int", "10"}});
  // The text is compared with the limits as a number, yet the original text comes back, so the
  // check never changes what a field stores.
  const Value twelve = check.check(Value("12"), &ctx);
  EXPECT_TRUE(twelve.is_text());
  EXPECT_EQ(twelve.as_text(), "12");
  // None passes even without a context, so an unset optional field needs no policy.
  EXPECT_TRUE(check.check(Value(), nullptr).is_none());
  try {
    check.check(Value("abc"), &ctx);
    FAIL() << "accepted";
  } catch (const core::utils::ValueError& e) {
    EXPECT_EQ(e.message(), "abc is not valid for 'Weight'.");
    ASSERT_TRUE(e.cause());
    // The cause is the parser's own error, kept beside the message that names the field.
    EXPECT_THROW(std::rethrow_exception(e.cause()), core::utils::ValueError);
  }
  // An integer beyond the double range is the field's error, not an overflow escaping validation.
  try {
    // A 1 followed by 400 zeros lies far beyond the largest double, about 1.8e308, so it cannot be
    // converted for the comparison with the limits.
    check.check(Value(value::BigInt::from_decimal_digits("1" + std::string(400, '0'))), &ctx);
    FAIL() << "accepted";
  } catch (const core::utils::ValueError& e) {
    EXPECT_EQ(e.message(), "1" + std::string(400, '0') + " is not valid for 'Weight'.");
  }
  // The direct parser refuses the same number with a ValueError, where Python's own float() raises
  // OverflowError.
  EXPECT_THROW(t::parse_float(Value(value::BigInt::from_decimal_digits("1" + std::string(400, '0')))),
               core::utils::ValueError);
}

TEST(Ranges, ValuesCompareAndHashByBothLimits) {
  using vxl_shared::core::validation::ranges::FloatRange;
  using vxl_shared::core::validation::ranges::IntRange;
  EXPECT_EQ((FloatRange{0.0, 350.0}), (FloatRange{0.0, 350.0}));
  EXPECT_NE((FloatRange{0.0, 350.0}), (FloatRange{0.0, 351.0}));
  const FloatRange inverted{5.0, 1.0};  // accepted: ranges test nothing
  EXPECT_EQ(inverted.minimum, 5.0);
  // -0.0 equals 0.0, so the two must hash alike as well; hashing the raw bits would leave two
  // entries here.
  std::unordered_set<FloatRange> floats{{0.0, 350.0}, {0.0, 350.0}, {-0.0, 350.0}};
  EXPECT_EQ(floats.size(), 1u);
  std::unordered_set<IntRange> ints{{0, 10}, {0, 10}, {1, 10}};
  EXPECT_EQ(ints.size(), 2u);
  const Value r = vxl_shared::core::validation::ranges::to_value(FloatRange{0.0, 350.0});
  EXPECT_EQ(value::repr(r), "FloatRange(minimum=0.0, maximum=350.0)");
  // The two values are made separately, so this holds only if they compare by their limits and not
  // by identity.
  EXPECT_TRUE(r == vxl_shared::core::validation::ranges::to_value(FloatRange{0.0, 350.0}));
  // Equal values need equal hashes to work as dict keys or set members.
  EXPECT_EQ(value::hash(r), value::hash(vxl_shared::core::validation::ranges::to_value(FloatRange{0.0, 350.0})));
}

}  // namespace
