// Replays the cases that tools/gen_catalog_contracts_fixtures.py recorded
// from its pydantic model of the catalog contracts: every record's field
// order, and per case the error entries (type, location, message, input,
// context) and the error's text, or the record's repr and its Python and
// JSON-mode dumps.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "core/utils/errors.hpp"
#include "support/child_process.hpp"
#include "support/python311.hpp"
#include "support/validation_entries.hpp"
#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/catalog_fixtures.hpp"
#include "vxl_shared/contracts/catalog/specs.hpp"

namespace {

namespace v = ::core::utils::validation;
namespace value = ::core::utils::value;
namespace base = ::vxl_shared::contracts::catalog::base;
namespace specs = ::vxl_shared::contracts::catalog::specs;
namespace fx = ::vxl_test::catalog_fixtures;
using fx::at;

// Holds either the error or the three texts. When validation fails, the texts stay empty.
struct Outcome {
  std::optional<v::ValidationError> error;
  std::string repr, python, json;
};

// Runs one case against record type R. Only a ValidationError becomes part of the outcome; another
// exception passes through to the caller, which reports the case as "threw". R has to be
// default-constructible and assignable, since r is declared before the mode decides how it is
// filled.
template <class R>
Outcome run_as(const value::Value& input, const std::string& mode, const value::Value* context) {
  Outcome out;
  try {
    v::ValidateOptions o;
    o.context = context;
    R r;
    // JSON mode parses the input itself, which may be recorded as text or as bytes. The other mode
    // validates the decoded value directly.
    if (mode == "json")
      r = R::model_validate_json(input.is_text() ? input.as_text() : input.as_bytes(), o);
    else
      r = R::model_validate(input, o);
    out.repr = r.repr();
    out.python = value::repr(r.model_dump());
    out.json = r.model_dump_json();
  } catch (const v::ValidationError& e) {
    out.error = e;
  }
  return out;
}

// Plain function pointers hide the record type, so forms with no common base can sit in one table
// and be picked by name at run time.
struct Record {
  Outcome (*run)(const value::Value&, const std::string&, const value::Value*);
  std::vector<std::string_view> (*fields)();
};

template <class R>
Record record() {
  return {&run_as<R>, &R::model_fields};
}

// The table is built on first use and then shared by reference. Its keys have to match the model
// names in the fixtures exactly, since both tests look records up by that text.
const std::map<std::string, Record>& records() {
  static const std::map<std::string, Record> table = {
      {"ManufacturerBaseSchema", record<base::ManufacturerBaseSchema>()},
      {"ModelBaseSchema", record<base::ModelBaseSchema>()},
      {"SpecBaseSchema", record<base::SpecBaseSchema>()},
      {"CommunityLinkBaseSchema", record<base::CommunityLinkBaseSchema>()},
      {"ShaftSpecBaseSchema", record<specs::ShaftSpecBaseSchema>()},
      {"ShaftSpecCreate", record<specs::ShaftSpecCreate>()},
      {"FletchSpecBaseSchema", record<specs::FletchSpecBaseSchema>()},
      {"FletchSpecCreate", record<specs::FletchSpecCreate>()},
      {"PointSpecBaseSchema", record<specs::PointSpecBaseSchema>()},
      {"PointSpecCreate", record<specs::PointSpecCreate>()},
      {"NockSpecBaseSchema", record<specs::NockSpecBaseSchema>()},
      {"NockSpecCreate", record<specs::NockSpecCreate>()},
      {"WeightSpecBaseSchema", record<specs::WeightSpecBaseSchema>()},
      {"WeightSpecCreate", record<specs::WeightSpecCreate>()},
      {"WrapSpecBaseSchema", record<specs::WrapSpecBaseSchema>()},
      {"WrapSpecCreate", record<specs::WrapSpecCreate>()},
      {"NockBushingSpecBaseSchema", record<specs::NockBushingSpecBaseSchema>()},
      {"NockBushingSpecCreate", record<specs::NockBushingSpecCreate>()},
      {"PointAdapterSpecBaseSchema", record<specs::PointAdapterSpecBaseSchema>()},
      {"PointAdapterSpecCreate", record<specs::PointAdapterSpecCreate>()},
      {"FrontCollarSpecBaseSchema", record<specs::FrontCollarSpecBaseSchema>()},
      {"FrontCollarSpecCreate", record<specs::FrontCollarSpecCreate>()},
      {"NockCollarSpecBaseSchema", record<specs::NockCollarSpecBaseSchema>()},
      {"NockCollarSpecCreate", record<specs::NockCollarSpecCreate>()},
  };
  return table;
}

TEST(CatalogContractsFixtures, FieldOrderOfEveryRecordAgreesWithPydantic) {
  const auto& fields = at(fx::document(), "fields").as_dict();
  // The two size checks and the lookup in the loop together prove that both sides name the same
  // records: 24 distinct names, each found in a table of 24.
  ASSERT_EQ(fields.size(), 24u);
  ASSERT_EQ(records().size(), 24u);
  for (const auto& [name, want] : fields) {
    SCOPED_TRACE(name.as_text());
    const auto it = records().find(name.as_text());
    ASSERT_NE(it, records().end());
    std::vector<std::string> have, expected;
    // model_fields returns string views, which are copied into strings so that the two vectors
    // have the same type and can be compared in order.
    for (auto f : it->second.fields()) have.emplace_back(f);
    for (const auto& f : want.as_sequence()) expected.push_back(f.as_text());
    EXPECT_EQ(have, expected);
  }
}

TEST(CatalogContractsFixtures, EveryCaseAgreesWithPydantic) {
  const auto& cases = at(fx::document(), "cases").as_sequence();
  // The loop would pass on an empty or cut-off list, so a lower bound on the number of cases comes
  // first.
  ASSERT_GT(cases.size(), 3000u);
  std::size_t failures = 0;
  for (const auto& c : cases) {
    const std::string model = at(c, "model").as_text();
    const std::string mode = at(c, "mode").as_text();
    SCOPED_TRACE(model + " " + mode + " " + value::repr(at(c, "input")) + " context " + value::repr(at(c, "context")));
    const value::Value input = fx::decode(at(c, "input"));
    const value::Value context = fx::context_of(at(c, "context"));
    // A failed EXPECT neither throws nor returns, so the number of recorded results is noted here
    // and compared at the end of the loop. However many expectations fail in a case, it counts
    // once.
    const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    Outcome got;
    try {
      // A model name absent from the table makes at() throw inside this try, so it is reported as
      // a failed case and the loop goes on. A recorded context of none is passed as a null
      // pointer, meaning no context at all.
      got = records().at(model).run(input, mode, context.is_none() ? nullptr : &context);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "threw " << ::core::utils::describe(e);
      ++failures;
      continue;
    }
    if (!at(c, "ok").as_bool()) {
      if (!got.error) {
        ADD_FAILURE() << "validated (" << got.repr << "), expected: " << at(c, "str").as_text();
        // The branches that leave early count their own failure and continue, so they never reach
        // the comparison at the end of the loop and aren't counted twice.
        ++failures;
        continue;
      }
      const v::ValidationError& e = *got.error;
      EXPECT_EQ(e.title(), at(c, "title").as_text());
      vxl_test::expect_entries(e, at(c, "errors"));
      // Only the recorded side goes through normalise_tz. The same holds for the repr and the
      // Python dump below, while the JSON dump is compared exactly as recorded.
      EXPECT_EQ(e.message(), fx::normalise_tz(at(c, "str").as_text()));
    } else {
      if (got.error) {
        ADD_FAILURE() << "refused: " << got.error->message();
        ++failures;
        continue;
      }
      EXPECT_EQ(got.repr, fx::normalise_tz(at(c, "repr").as_text()));
      EXPECT_EQ(got.python, fx::normalise_tz(at(c, "python").as_text()));
      EXPECT_EQ(got.json, at(c, "json").as_text());
    }
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before) ++failures;
  }
  EXPECT_EQ(failures, 0u) << "cases that disagree";
}

TEST(CatalogContractsFixtures, PolicyAgreesWithPydantic) {
  const auto& p = at(fx::document(), "policy");
  const auto policy = fx::default_policy();
  EXPECT_EQ(policy->repr(), at(p, "repr").as_text());
  // The derived policy starts from the same default limits, so the inequality below comes from its
  // type and not from its numbers.
  const fx::DerivedPolicy derived(fx::default_limits());
  EXPECT_EQ(derived.repr(), at(p, "derived_repr").as_text());
  EXPECT_FALSE(policy->equals(derived));
  EXPECT_EQ(at(p, "equal_to_derived").as_bool(), policy->equals(derived));
  std::vector<value::Value> limits;
  // The limits are gathered as a list of pairs and compared by repr, so their order has to agree
  // as well as their names and values.
  for (const auto& [k, x] : policy->to_validation_limits()) limits.push_back(value::Value::list({value::Value(value::str(k)), x}));
  EXPECT_EQ(value::repr(value::Value::list(limits)), value::repr(at(p, "limits")));
}

// The committed fixtures are what the model says today, where pydantic is found.
TEST(CatalogContractsFixtures, CommittedFixturesMatchLivePydantic) {
  // The test is skipped, not failed, when there is no interpreter, no pydantic or another pydantic
  // version, since another version may word its errors differently.
  const auto& py = vxl_test::find_python311();
  if (py.program.empty()) GTEST_SKIP() << py.why_not;
  const auto probe = vxl_test::run_process(py.program, {"-c", "import pydantic; print(pydantic.VERSION)"});
  if (probe.exit_code != 0) GTEST_SKIP() << "pydantic is not installed for " << py.program;
  // rfind with position 0 only tests the start of the text, which copes with the newline that
  // print adds.
  if (probe.out.rfind("2.13.4", 0) != 0) GTEST_SKIP() << "pydantic is " << probe.out << ", not 2.13.4";
  const auto r = vxl_test::run_process(
      py.program, {std::string(VXL_SOURCE_DIR) + "/tools/gen_catalog_contracts_fixtures.py", "-"});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  // Compares the whole output byte for byte. Using EXPECT_TRUE on the comparison keeps a mismatch
  // from printing both documents in full.
  EXPECT_TRUE(r.out == fx::read_file(fx::fixture_path()))
      << "the committed fixtures are stale: run python3 tools/gen_catalog_contracts_fixtures.py";
}

}  // namespace
