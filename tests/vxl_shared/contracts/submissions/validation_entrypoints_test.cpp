// The submission entry points against the cases that
// tools/gen_submission_versions_fixtures.py recorded from its pydantic model
// (the version column, the size rules per version, the fit-size table of the
// serialiser in every version, tags written for records built without them,
// presence of the optional fields, round trips), and what only C++ can show:
// inputs and requests untouched by a refusal.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/pyjson.hpp"
#include "support/validation_entries.hpp"
#include "vxl_shared/contracts/catalog/validation_entrypoints.hpp"
#include "vxl_shared/contracts/submissions.hpp"
#include "vxl_shared/contracts/submissions/submission_fixtures.hpp"

namespace {

namespace v = ::core::utils::validation;
namespace value = ::core::utils::value;
namespace utils = ::core::utils;
namespace fx = ::vxl_test::submission_fixtures;
namespace subs = ::vxl_shared::contracts::submissions;
namespace cat = ::vxl_shared::contracts::catalog;
using fx::at;
using subs::validation_entrypoints::CatalogValidationPolicy;

// Null stands for the default policy. Every other name gives the one narrow policy, so a further
// name in the fixtures would need its own branch here.
std::shared_ptr<const CatalogValidationPolicy> policy_of(const std::string& name) {
  if (name == "default") return nullptr;
  static const auto narrow = std::make_shared<const CatalogValidationPolicy>(std::array<double, 12>{
      1.0, 100.0, -1.0, 1.0, 1.0, 5.0, 0.5, 3.0, -1.0, 0.5, 5.0, 10.0});
  return narrow;
}

// Records the generator built from a mapping ({"$built": [class, mapping]}).
using Build = std::function<value::Value(const value::Value&)>;
// The record class is fixed by the template argument, which lets records of different classes
// share one table of functions. The data is validated with the catalog context, and the result is
// held as an object and not as a mapping.
template <class R>
Build build() {
  return [](const value::Value& data) {
    const value::Value context = cat::validation_entrypoints::catalog_validation_context();
    return value::Value(std::shared_ptr<const value::Object>(std::make_shared<R>(R::model_validate(data, {.context = &context}))));
  };
}

// Holds the classes that a $built tag may name. The lookup uses at(), which throws for any other
// name, so a class newly used by the generator has to be entered here.
const std::map<std::string, Build>& builders() {
  namespace w1 = subs::versions::v1::models;
  namespace w2 = subs::versions::v2::models;
  namespace w3 = subs::versions::v3::models;
  static const std::map<std::string, Build> table{
      {"ManufacturerItem", build<subs::ManufacturerItem>()},
      {"ModelItem", build<subs::ModelItem>()},
      {"SpecItem", build<subs::SpecItem>()},
      {"WeightSpecSubmissionCreate", build<subs::WeightSpecSubmissionCreate>()},
      {"V2SpecItem", build<w2::V2SpecItem>()},
      {"V2PointSpecSubmissionCreate", build<w2::V2PointSpecSubmissionCreate>()},
      {"V1SubmissionCreateRequest", build<w1::V1SubmissionCreateRequest>()},
      {"V3SubmissionCreateRequest", build<w3::V3SubmissionCreateRequest>()},
  };
  return table;
}

// Adds the $built tag to the shared decoder. It walks lists and plain mappings itself, because the
// shared decoder calls only itself and would not recognise a $built further down.
value::Value decode(const value::Value& j) {
  if (j.is_list()) {
    std::vector<value::Value> items;
    for (const auto& x : j.as_sequence()) items.push_back(decode(x));
    return value::Value::list(std::move(items));
  }
  if (j.is_dict() && j.as_dict().size() == 1) {
    if (const value::Value* b = j.as_dict().find("$built")) {
      // The mapping is decoded before it is validated, so records inside records are built from
      // the innermost outward.
      return builders().at(b->as_sequence()[0].as_text())(decode(b->as_sequence()[1]));
    }
  }
  // An empty mapping also takes this branch: its size is not 1, so its first item is not looked
  // at.
  if (j.is_dict() && !(j.as_dict().size() == 1 && j.as_dict().items()[0].first.as_text().starts_with('$'))) {
    value::Dict d;
    for (const auto& [k, x] : j.as_dict()) d.set(k, decode(x));
    return value::Value::dict(std::move(d));
  }
  return fx::decode(j);
}

// Works on its own copy. The recorded list is compared as it stands, so it has to be in sorted
// order already.
std::vector<std::string> sorted_fields(std::vector<std::string> f) {
  std::sort(f.begin(), f.end());
  return f;
}
std::vector<std::string> texts(const value::Value& list) {
  std::vector<std::string> out;
  for (const auto& x : list.as_sequence()) out.push_back(x.as_text());
  return out;
}

// The recorded refusal of a case against the one thrown.
void expect_refusal(const value::Value& c, const std::exception& e) {
  EXPECT_EQ(utils::type_name_of(e), at(c, "kind").as_text());
  // A validation error is compared by title, entries and full text, another error of the utils
  // family by its message, and anything else by its type name alone.
  if (const auto* ve = dynamic_cast<const v::ValidationError*>(&e)) {
    EXPECT_EQ(ve->title(), at(c, "title").as_text());
    vxl_test::expect_entries(*ve, at(c, "errors"));
    EXPECT_EQ(ve->message(), at(c, "str").as_text());
  } else if (const auto* ue = dynamic_cast<const utils::Error*>(&e)) {
    EXPECT_EQ(ue->message(), at(c, "message").as_text());
  }
}

// The two dumps differ in fields left at their defaults: the second holds just the fields that
// were set, so a default given by the input can be told from one filled in.
template <class R>
void expect_canonical(const value::Value& c, const R& got) {
  EXPECT_EQ(got.type_name(), at(c, "type").as_text());
  EXPECT_EQ(got.model_dump_json(), at(c, "json").as_text());
  EXPECT_EQ(got.model_dump_json({.exclude_unset = true}), at(c, "json_set").as_text());
  EXPECT_EQ(sorted_fields(got.model_fields_set()), texts(at(c, "fields_set")));
}

// The parameter is the recorded operation, so each entry point shows up as a test of its own over
// the same document.
class EntryPointCases : public ::testing::TestWithParam<std::string> {};

TEST_P(EntryPointCases, AgreeWithPydantic) {
  std::size_t count = 0, failures = 0;
  for (const auto& c : at(fx::document(), "cases").as_sequence()) {
    if (at(c, "op").as_text() != GetParam()) continue;
    ++count;
    SCOPED_TRACE(value::repr(at(c, "input")) + " version " + value::repr(at(c, "version")) + " policy " +
                 at(c, "policy").as_text());
    // A passing EXPECT adds no part to the result, so a higher count at the end of the turn means
    // that this case failed some check.
    const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    // Decoded outside the try block, so a fault in the fixture cannot be taken for the refusal a
    // case expects.
    const value::Value input = decode(at(c, "input"));
    const auto policy = policy_of(at(c, "policy").as_text());
    try {
      if (GetParam() == "validate") {
        const subs::SubmissionCreateRequest got = subs::validate_submission_create_request(input, {.policy = policy});
        if (!at(c, "ok").as_bool()) ADD_FAILURE() << "validated, expected " << at(c, "kind").as_text();
        else expect_canonical(c, got);
      } else if (GetParam() == "spec") {
        const subs::SpecCreate got = subs::validate_submission_spec_create(input, {.policy = policy});
        if (!at(c, "ok").as_bool()) ADD_FAILURE() << "validated, expected " << at(c, "kind").as_text();
        else std::visit([&](const auto& r) { expect_canonical(c, r); }, got);
      } else {
        const value::Value context = cat::validation_entrypoints::catalog_validation_context();
        const auto request = subs::SubmissionCreateRequest::model_validate(input, {.context = &context});
        // If the canonical request already differs, comparing its serialised form would say
        // nothing. The assertion ends the whole test, not just this case.
        ASSERT_EQ(request.model_dump_json({.exclude_unset = true}), at(c, "canonical_json_set").as_text());
        const std::string before_dump = request.model_dump_json({.exclude_unset = true});
        subs::validation_entrypoints::SerializeOptions options{.policy = policy};
        // "$absent" leaves the option untouched, while a recorded null is decoded and passed on as
        // a version.
        if (!(at(c, "version").is_text() && at(c, "version").as_text() == "$absent"))
          options.version = fx::decode(at(c, "version"));
        std::optional<value::Value> out;
        try {
          out = subs::serialize_submission_create_request(request, options);
        } catch (...) {
          // Checks that the refused request is unchanged, then throws on, so that the outer
          // handler can compare the refusal itself.
          EXPECT_EQ(request.model_dump_json({.exclude_unset = true}), before_dump) << "the request changed";
          throw;
        }
        if (!at(c, "ok").as_bool()) {
          ADD_FAILURE() << "serialised " << value::repr(*out) << ", expected " << at(c, "kind").as_text();
        } else {
          // Both forms are checked because repr can tell apart values that JSON writes alike, such
          // as a tuple and a list.
          EXPECT_EQ(value::repr(*out), at(c, "repr").as_text());
          EXPECT_EQ(utils::pyjson::dumps(*out), at(c, "json").as_text());
          // The output is read back under the same policy, which closes the circle from canonical
          // to wire to canonical.
          const auto back = subs::validate_submission_create_request(*out, {.policy = policy});
          EXPECT_EQ(back.model_dump_json({.exclude_unset = true}), at(c, "back_json_set").as_text());
          EXPECT_EQ(sorted_fields(back.model_fields_set()), texts(at(c, "back_fields_set")));
        }
      }
    } catch (const std::exception& e) {
      // Refusals from all three operations end here; the recorded ok decides whether one was
      // expected.
      if (at(c, "ok").as_bool()) ADD_FAILURE() << "refused: " << utils::describe(e);
      else expect_refusal(c, e);
    }
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before) ++failures;
  }
  // Without this, a misspelt operation or an emptied fixture would pass with no case run at all.
  EXPECT_GT(count, 5u);
  EXPECT_EQ(failures, 0u) << "cases that disagree";
}

// Each name has to match an operation in the fixtures. The test body treats whatever is neither
// "validate" nor "spec" as serialising.
INSTANTIATE_TEST_SUITE_P(SubmissionEntryPoints, EntryPointCases, ::testing::Values("validate", "spec", "serialize"));

}  // namespace
