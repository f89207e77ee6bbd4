// The service contracts replayed against tools/gen_service_contracts_fixtures.py,
// which recorded pydantic 2.13.4 on its own model of the same records: dumps,
// or error entries (type, location, message, input, context) and titles; and
// AnyUrl's serialisation or refusal of a few hundred URL texts.

#include <gtest/gtest.h>

#include "support/json_fixture.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>

#include "core/platform/fs.hpp"
#include "core/utils/pyjson.hpp"
#include "core/utils/validation.hpp"
#include "core/utils/validation/url.hpp"
#include "support/child_process.hpp"
#include "support/python311.hpp"
#include "support/validation_entries.hpp"
#include "vxl_shared/contracts.hpp"
#include "vxl_shared/contracts/_response_metadata.hpp"
#include "vxl_shared/desktop.hpp"

namespace {

namespace v = core::utils::validation;
namespace value = core::utils::value;
namespace c = vxl_shared::contracts;

// Names the committed file for the byte-for-byte comparison with the generator's output.
// fixtures() below reads the same file as parsed values, so the two path texts must be changed
// together.
std::string fixture_path() { return vxl_test::source_path("tests/vxl_shared/contracts/fixtures/service_contracts.json"); }

// Returns the raw text, needed both for comparing the fixtures byte for byte and for scanning
// source files for includes.
std::string read_file(const std::string& path) { return core::platform::fs::read_file(path); }

// Returns a reference, and the tests hold references to cases deep inside it while they loop, so
// the parsed value has to outlive them.
const value::Value& fixtures() {
  return vxl_test::validation_fixture("tests/vxl_shared/contracts/fixtures/service_contracts.json");
}

const value::Value& at(const value::Value& d, std::string_view key) {
  return vxl_test::value_at(d, key);
}

// Holds one of two results: dump and repr for an accepted record, or the error for a refused one,
// in which case both texts stay empty.
struct Outcome {
  std::string dump;
  std::string repr;
  std::optional<v::ValidationError> error;
};

// Mode "json" validates the text directly. Any other mode parses it first and validates the
// resulting values, a separate path that can treat the same input differently. Only
// ValidationError counts as a refusal; another exception escapes to the test.
template <class R>
Outcome run(const std::string& text, const std::string& mode) {
  Outcome o;
  try {
    const R r = mode == "json" ? R::model_validate_json(text) : R::model_validate(core::utils::pyjson::loads(text));
    o.dump = r.model_dump_json();
    o.repr = r.repr();
  } catch (const v::ValidationError& e) {
    o.error = e;
  }
  return o;
}

// Maps the record names used in the fixtures to the matching instantiation of run. The table is
// built once, on first use. A fixture naming a record that is absent here makes the lookup throw
// and ends the test, so a new record needs an entry.
const std::map<std::string, std::function<Outcome(const std::string&, const std::string&)>>& runners() {
  static const std::map<std::string, std::function<Outcome(const std::string&, const std::string&)>> table{
      {"ApiErrorDetail", &run<c::ApiErrorDetail>},
      {"ApiErrorResponse", &run<c::ApiErrorResponse>},
      {"ApiErrorEnvelope", &run<c::ApiErrorEnvelope>},
      {"CommunityCapabilitiesResponse", &run<c::CommunityCapabilitiesResponse>},
      {"HelpLinkRequest", &run<c::HelpLinkRequest>},
      {"HelpLinkResponse", &run<c::HelpLinkResponse>},
      {"UpdateCheckRequest", &run<c::UpdateCheckRequest>},
      {"ReleaseArtifact", &run<c::ReleaseArtifact>},
      {"ReleaseInfo", &run<c::ReleaseInfo>},
      {"UpdateCheckResponse", &run<c::UpdateCheckResponse>},
  };
  return table;
}

// Replays each recorded case through its runner and compares either the error entries or the dump
// and repr. A disagreement does not stop the loop, so one run lists all cases that differ.
TEST(ServiceContractsFixtures, EveryCaseAgreesWithPydantic) {
  const auto& cases = at(fixtures(), "cases").as_sequence();
  // Without a lower limit, an empty or cut-down fixture file would pass with nothing checked.
  ASSERT_GT(cases.size(), 150u);
  std::size_t failures = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const value::Value& cs = cases[i];
    const std::string& record = at(cs, "record").as_text();
    const std::string& input = at(cs, "input").as_text();
    SCOPED_TRACE(std::to_string(i) + " " + record + " " + at(cs, "mode").as_text() + " " + input);
    // The comparisons below report failures without returning a result. Counting the test's
    // recorded parts before and after the case shows whether any of them failed, since a passing
    // EXPECT adds no part.
    const auto before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    const Outcome o = runners().at(record)(input, at(cs, "mode").as_text());
    if (const value::Value& want = at(cs, "errors"); !want.is_none()) {
      // A case accepted here but refused in the recording has no entries to compare. It is counted
      // at once, and continue skips the count at the bottom so that it is not counted twice.
      if (!o.error) {
        ADD_FAILURE() << "accepted: " << o.dump;
        ++failures;
        continue;
      }
      // The title names the record that was validated, so it is checked apart from the entries.
      EXPECT_EQ(o.error->title(), at(cs, "title").as_text());
      vxl_test::expect_entries(*o.error, want);
    } else {
      if (o.error) {
        ADD_FAILURE() << "refused: " << o.error->message();
        ++failures;
        continue;
      }
      EXPECT_EQ(o.dump, at(cs, "dump").as_text());
      // Python prints date-times and its time zone class its own way.
      const std::string& want_repr = at(cs, "repr").as_text();
      if (want_repr.find("datetime") == std::string::npos) {
        EXPECT_EQ(o.repr, want_repr);
      }
    }
    // Adds one for the case however many of its comparisons failed, so the total is a number of
    // cases and not of messages.
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before) ++failures;
  }
  EXPECT_EQ(failures, 0u) << "cases that disagree";
}

// Each text has either a recorded URL or a recorded refusal message. The accepted form is compared
// as serialised text, which may differ from the input.
TEST(ServiceContractsFixtures, UrlsAgreeWithAnyUrl) {
  const auto& urls = at(fixtures(), "urls").as_sequence();
  ASSERT_GT(urls.size(), 150u);
  std::size_t failures = 0;
  for (const value::Value& u : urls) {
    const std::string& input = at(u, "input").as_text();
    std::string error;
    // The reason for a refusal is written to error, so it is read only when no URL came back.
    const auto url = v::Url::parse(input, error);
    if (const value::Value& want = at(u, "url"); !want.is_none()) {
      if (!url || url->text() != want.as_text()) {
        ADD_FAILURE() << value::repr(value::Value(input)) << ": want " << want.as_text() << ", have "
                      << (url ? url->text() : "refusal: " + error);
        ++failures;
      }
    } else {
      // The parser gives just the reason, so the leading words of the full message are added here.
      // An accepted URL yields a text starting with "accepted", which cannot match a refusal
      // message and so is reported along with the URL.
      const std::string have = url ? "accepted " + url->text() : "Input should be a valid URL, " + error;
      if (have != at(u, "msg").as_text()) {
        ADD_FAILURE() << value::repr(value::Value(input)) << ": want " << at(u, "msg").as_text() << ", have " << have;
        ++failures;
      }
    }
  }
  EXPECT_EQ(failures, 0u) << "URLs that disagree";
}

TEST(ServiceContractsFixtures, CommittedFixturesMatchLivePydantic) {
  const auto& py = vxl_test::find_python311();
  if (py.program.empty()) GTEST_SKIP() << py.why_not;
  const auto probe = vxl_test::run_process(py.program, {"-c", "import pydantic; print(pydantic.VERSION)"});
  if (probe.exit_code != 0) GTEST_SKIP() << "pydantic is not installed for " << py.program;
  // The printed version ends with a line break, so the start of the output is compared and not the
  // whole. Another version may word its messages differently, which would look like stale
  // fixtures.
  if (probe.out.rfind("2.13.4", 0) != 0) GTEST_SKIP() << "pydantic is " << probe.out << ", not 2.13.4";
  const auto r = vxl_test::run_process(
      py.program, {std::string(VXL_SOURCE_DIR) + "/tools/gen_service_contracts_fixtures.py", "-"});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  // Compares inside EXPECT_TRUE so that a mismatch prints the short hint below and not two
  // complete fixture texts.
  EXPECT_TRUE(r.out == read_file(fixture_path()))
      << "the committed fixtures are stale: run python3.11 tools/gen_service_contracts_fixtures.py";
}

// ---------------------------------------------------------------------------
namespace meta = vxl_shared::contracts::_response_metadata;

// Takes values as keys, so a test can build mappings that JSON has no way to write, such as one
// with an integer key. The entries keep the order of the list.
value::Value dict_of(std::initializer_list<std::pair<value::Value, value::Value>> items) {
  value::Dict d;
  for (const auto& [k, x] : items) d.set(k, x);
  return value::Value::dict(std::move(d));
}

TEST(DiscardInertMetadata, ValuesJsonCannotHold) {
  // Not a mapping, or no namespace: the very same value.
  const value::Value list = value::Value::list({value::Value("metadata")});
  // Compares addresses, not contents: an equal copy would fail. Input that needs no change must
  // come back sharing its storage.
  EXPECT_EQ(&meta::discard_inert_metadata(list, "metadata", {"a"}).as_sequence(), &list.as_sequence());
  const value::Value plain = dict_of({{value::Value("x"), value::Value(1)}});
  EXPECT_EQ(&meta::discard_inert_metadata(plain, "metadata", {"a"}).as_dict(), &plain.as_dict());

  // A mapping view is read like a dict and gives a plain dict back.
  value::Dict inner;
  inner.set(value::Value("display_name"), v::enum_value(c::HelpLinkStatus::available));
  value::Dict outer;
  outer.set(value::Value("b"), value::Value(2));
  outer.set(value::Value("metadata"), value::Value::mappingproxy(inner));
  outer.set(value::Value("a"), value::Value(1));
  // Both levels are views, the outer mapping and the namespace within it, so neither may depend on
  // being a plain dict.
  const value::Value view = value::Value::mappingproxy(outer);
  const value::Value out = meta::discard_inert_metadata(view, "metadata", {"display_name"});
  EXPECT_TRUE(out.is_dict());
  // Removing the namespace from between the two keys leaves "b" before "a": the remaining entries
  // keep their order and are not sorted.
  EXPECT_EQ(value::repr(out), "{'b': 2, 'a': 1}");
  EXPECT_TRUE(view.as_dict().find("metadata"));  // the input is untouched

  // An int key is refused at its text; a member of a string enumeration
  // counts as a string, and is measured and stripped as its value.
  value::Dict bad;
  // Three entries, two errors: 7 is no known field and 5 is no text, while the enum member passes
  // as a string.
  bad.set(value::Value(7), value::Value("x"));
  bad.set(value::Value("display_name"), value::Value(5));
  bad.set(value::Value("description"), v::enum_value(c::ApiErrorCode::forbidden));
  try {
    meta::discard_inert_metadata(dict_of({{value::Value("metadata"), value::Value::dict(bad)}}), "metadata",
                                 {"display_name", "description"});
    FAIL() << "accepted";
  } catch (const v::ValidationError& e) {
    // The count must hold before the entries are read by index. It also proves that the
    // description raised no error.
    ASSERT_EQ(e.error_count(), 2u);
    EXPECT_EQ(e.title(), "ResponseMetadata");
    EXPECT_EQ(e.errors()[0].type, "extra_forbidden");
    EXPECT_EQ(vxl_test::loc_repr(e.errors()[0].loc), "['metadata', '7']");
    EXPECT_EQ(e.errors()[1].type, "string_type");
    EXPECT_EQ(e.errors()[1].msg, "Input should be a valid string");
  }
}

TEST(DiscardInertMetadata, InsideRecordsTheEntriesAreTheRecords) {
  // Nested: the namespace's entries come under the record's location, and
  // the record's own blank fields are not reported with them.
  try {
    // Code and message are blank and would be refused on their own, but only the two faults in the
    // diagnostics come back. A caller sees the blank fields only after the diagnostics are
    // corrected.
    c::ApiErrorEnvelope::model_validate(core::utils::pyjson::loads(
        R"({"error": {"code": "", "message": "", "diagnostics": {"operation": "  ", "x": 1}}})"));
    FAIL() << "accepted";
  } catch (const v::ValidationError& e) {
    // The title is that of the outermost record, even though the faults lie two levels down.
    EXPECT_EQ(e.title(), "ApiErrorEnvelope");
    ASSERT_EQ(e.error_count(), 2u);
    EXPECT_EQ(vxl_test::loc_repr(e.errors()[0].loc), "['error', 'diagnostics', 'operation']");
    EXPECT_EQ(e.errors()[0].msg, "Value error, must not be blank");
    EXPECT_EQ(e.errors()[1].msg, "Extra inputs are not permitted");
  }
}

// ---------------------------------------------------------------------------
TEST(ApiErrorCodes, NormaliseAndRetryByExactText) {
  const auto& members = v::str_enum_traits<c::ApiErrorCode>::members;
  // The total here and the retryable count below are fixed numbers, so adding a code or changing
  // its default fails until this test is updated as well.
  ASSERT_EQ(members.size(), 22u);
  int retryable = 0;
  for (const auto& m : members) {
    // Each code is tried as a member and as its text, because both forms must give the same
    // answer.
    EXPECT_EQ(c::normalize_code(m.value), m.value);
    EXPECT_EQ(c::normalize_code(m.text), m.value);
    EXPECT_EQ(c::default_retryable(m.value), c::default_retryable(m.text));
    retryable += c::default_retryable(m.value) ? 1 : 0;
  }
  EXPECT_EQ(retryable, 5);
  EXPECT_FALSE(c::default_retryable(c::ApiErrorCode::internal_error));
  EXPECT_FALSE(c::default_retryable(c::ApiErrorCode::validation_failed));
  struct Case {
    std::string_view text;
    c::ApiErrorCode normalised;
    bool retryable;
  };
  // Matching is exact, with no trimming and no change of case. A text that differs even by a space
  // counts as unknown, so it becomes internal_error and is not retryable.
  for (const Case& k : {Case{"rate_limited", c::ApiErrorCode::rate_limited, true},
                        Case{"RATE_LIMITED", c::ApiErrorCode::internal_error, false},
                        Case{" rate_limited ", c::ApiErrorCode::internal_error, false},
                        Case{" rate_limited", c::ApiErrorCode::internal_error, false},
                        Case{"brand_new", c::ApiErrorCode::internal_error, false}}) {
    SCOPED_TRACE(std::string(k.text));
    EXPECT_EQ(c::normalize_code(k.text), k.normalised);
    EXPECT_EQ(c::default_retryable(k.text), k.retryable);
  }
  // Blank includes Unicode white space such as the ideographic space U+3000, beyond spaces and
  // tabs. The two functions differ here: default_retryable answers false, while normalize_code
  // throws.
  for (std::string_view blank : {"", "   ", "\t\n", "\u3000"}) {
    EXPECT_FALSE(c::default_retryable(blank));
    try {
      c::normalize_code(blank);
      ADD_FAILURE() << "accepted a blank code";
    } catch (const core::utils::ValueError& e) {
      EXPECT_STREQ(e.what(), "code must not be blank or whitespace");
    }
  }
  // A response keeps a text code as text; it still equals the member.
  const auto r = c::ApiErrorResponse::model_validate_json(R"({"code": "rate_limited", "message": "m"})");
  // The code can hold a member or a text, and the next checks rely on it being text. Code that
  // reads it must handle both forms, for instance through same_code.
  ASSERT_TRUE(std::holds_alternative<std::string>(r.code));
  EXPECT_TRUE(c::errors::helpers::same_code(r.code, c::ApiErrorCode::rate_limited));
  EXPECT_TRUE(c::default_retryable(r.code));
  // The code is retryable by default, yet the field stays false when the input leaves it out. The
  // record does not derive one from the other, so whoever builds a response has to set it.
  EXPECT_FALSE(r.retryable);
}

TEST(CommunityCapabilities, FrozenOnceValidated) {
  // The versions are given as 3 then 1 and dumped in that order, so they are not sorted.
  auto r = c::CommunityCapabilitiesResponse::model_validate_json(R"({"supported_submission_contract_versions": [3, 1]})");
  EXPECT_EQ(r.model_dump_json(), R"({"supported_submission_contract_versions":[3,1]})");
  EXPECT_THROW(r.set_field("supported_submission_contract_versions", value::Value::list({})), v::ValidationError);
  // Confirms that the refused assignment left the old list in place and did not empty it before
  // throwing.
  EXPECT_EQ(r.supported_submission_contract_versions.size(), 2u);
}

// The front names the very entities of their modules.
static_assert(std::is_same_v<c::HelpLinkResponse, c::help_links::HelpLinkResponse>);
// is_same demands one single type. A second struct with identical fields would fail to compile
// here, and with it the passing of records between the two namespaces would break.
static_assert(std::is_same_v<vxl_shared::desktop::HelpLinkRequest, c::help_links::HelpLinkRequest>);
static_assert(std::is_same_v<vxl_shared::desktop::help_links::HelpLinkStatus, c::HelpLinkStatus>);
static_assert(std::is_same_v<c::ApiErrorEnvelope, c::errors::responses::ApiErrorEnvelope>);
static_assert(std::is_same_v<c::UpdateCheckResponse, c::releases::responses::UpdateCheckResponse>);
static_assert(std::is_same_v<c::UpdateCheckRequest, c::releases::requests::UpdateCheckRequest>);
static_assert(std::is_same_v<c::ComponentType, vxl_shared::core::enums::ComponentType>);
static_assert(std::is_same_v<c::FloatRange, vxl_shared::core::validation::ranges::FloatRange>);
static_assert(std::is_same_v<c::IntRange, vxl_shared::core::validation::ranges::IntRange>);
// Evaluated by the compiler, so the constant must stay usable in constant expressions as well as
// keep this text.
static_assert(c::DEFAULT_DESKTOP_APP_ID == "vxl-desktop");

// Each catalog contract of the front is the very entity of its defining header.
template <auto A>
struct Entity {};
namespace cc = c::catalog;
// These checks cost nothing at run time. If the front ever declares its own version of a contract
// in place of the defining header's, the build stops at the line that names it.
static_assert(std::is_same_v<c::CatalogEntityType, cc::enums::CatalogEntityType>);
static_assert(std::is_same_v<c::CommunityLinkState, cc::enums::CommunityLinkState>);
static_assert(std::is_same_v<c::ComponentCatalogDbAttributes, cc::enums::ComponentCatalogDbAttributes>);
static_assert(std::is_same_v<c::ComponentCatalogValidationKey, cc::validation::ComponentCatalogValidationKey>);
static_assert(std::is_same_v<c::CatalogValidationPolicy, cc::validation::CatalogValidationPolicy>);
static_assert(std::is_same_v<c::CommunityLinkBaseSchema, cc::base::CommunityLinkBaseSchema>);
static_assert(std::is_same_v<c::CommunityLinkRead, cc::read::CommunityLinkRead>);
static_assert(std::is_same_v<c::CommunityLinkCreate, cc::create::CommunityLinkCreate>);
static_assert(std::is_same_v<c::CatalogSpecData, cc::dtos::CatalogSpecData>);
static_assert(std::is_same_v<c::ManufacturerBaseSchema, cc::base::ManufacturerBaseSchema>);
static_assert(std::is_same_v<c::ManufacturerCreate, cc::create::ManufacturerCreate>);
static_assert(std::is_same_v<c::ManufacturerRead, cc::read::ManufacturerRead>);
static_assert(std::is_same_v<c::ModelBaseSchema, cc::base::ModelBaseSchema>);
static_assert(std::is_same_v<c::ModelCreate, cc::create::ModelCreate>);
static_assert(std::is_same_v<c::ModelRead, cc::read::ModelRead>);
static_assert(std::is_same_v<c::SpecBaseSchema, cc::base::SpecBaseSchema>);
// Each component kind has three checks: the base form from specs, the Create form from create and
// the Read form from read. A new kind needs all three.
static_assert(std::is_same_v<c::ShaftSpecBaseSchema, cc::specs::ShaftSpecBaseSchema>);
// The Create form is taken from the create namespace, although the spec tests also reach a class
// of this name through specs. If the two are distinct types, the front must name this one.
static_assert(std::is_same_v<c::ShaftSpecCreate, cc::create::ShaftSpecCreate>);
static_assert(std::is_same_v<c::ShaftSpecRead, cc::read::ShaftSpecRead>);
static_assert(std::is_same_v<c::FletchSpecBaseSchema, cc::specs::FletchSpecBaseSchema>);
static_assert(std::is_same_v<c::FletchSpecCreate, cc::create::FletchSpecCreate>);
static_assert(std::is_same_v<c::FletchSpecRead, cc::read::FletchSpecRead>);
static_assert(std::is_same_v<c::WeightSpecBaseSchema, cc::specs::WeightSpecBaseSchema>);
static_assert(std::is_same_v<c::WeightSpecCreate, cc::create::WeightSpecCreate>);
static_assert(std::is_same_v<c::WeightSpecRead, cc::read::WeightSpecRead>);
static_assert(std::is_same_v<c::WrapSpecBaseSchema, cc::specs::WrapSpecBaseSchema>);
static_assert(std::is_same_v<c::WrapSpecCreate, cc::create::WrapSpecCreate>);
static_assert(std::is_same_v<c::WrapSpecRead, cc::read::WrapSpecRead>);
static_assert(std::is_same_v<c::PointSpecBaseSchema, cc::specs::PointSpecBaseSchema>);
static_assert(std::is_same_v<c::PointSpecCreate, cc::create::PointSpecCreate>);
static_assert(std::is_same_v<c::PointSpecRead, cc::read::PointSpecRead>);
static_assert(std::is_same_v<c::PointAdapterSpecBaseSchema, cc::specs::PointAdapterSpecBaseSchema>);
static_assert(std::is_same_v<c::PointAdapterSpecCreate, cc::create::PointAdapterSpecCreate>);
static_assert(std::is_same_v<c::PointAdapterSpecRead, cc::read::PointAdapterSpecRead>);
static_assert(std::is_same_v<c::NockSpecBaseSchema, cc::specs::NockSpecBaseSchema>);
static_assert(std::is_same_v<c::NockSpecCreate, cc::create::NockSpecCreate>);
static_assert(std::is_same_v<c::NockSpecRead, cc::read::NockSpecRead>);
static_assert(std::is_same_v<c::NockBushingSpecBaseSchema, cc::specs::NockBushingSpecBaseSchema>);
static_assert(std::is_same_v<c::NockBushingSpecCreate, cc::create::NockBushingSpecCreate>);
static_assert(std::is_same_v<c::NockBushingSpecRead, cc::read::NockBushingSpecRead>);
static_assert(std::is_same_v<c::FrontCollarSpecBaseSchema, cc::specs::FrontCollarSpecBaseSchema>);
static_assert(std::is_same_v<c::FrontCollarSpecCreate, cc::create::FrontCollarSpecCreate>);
static_assert(std::is_same_v<c::FrontCollarSpecRead, cc::read::FrontCollarSpecRead>);
static_assert(std::is_same_v<c::NockCollarSpecBaseSchema, cc::specs::NockCollarSpecBaseSchema>);
static_assert(std::is_same_v<c::NockCollarSpecCreate, cc::create::NockCollarSpecCreate>);
static_assert(std::is_same_v<c::NockCollarSpecRead, cc::read::NockCollarSpecRead>);
// Functions and variables are not types, so is_same cannot compare them directly. Their address as
// a template argument gives a type that matches only for the same entity. A name with several
// overloads would not compile here, as its address would be ambiguous.
static_assert(std::is_same_v<Entity<&c::COMPONENT_CATALOG_VALIDATION_DEFAULTS>, Entity<&cc::validation::COMPONENT_CATALOG_VALIDATION_DEFAULTS>>);
static_assert(std::is_same_v<Entity<&c::SPEC_RANGE_KEYS_BY_FIELD>, Entity<&cc::validation::SPEC_RANGE_KEYS_BY_FIELD>>);
static_assert(std::is_same_v<Entity<&c::UPDATABLE_SPEC_FIELDS>, Entity<&cc::validation::UPDATABLE_SPEC_FIELDS>>);
static_assert(std::is_same_v<Entity<&c::center_of_gravity_range>, Entity<&cc::validation::center_of_gravity_range>>);
static_assert(std::is_same_v<Entity<&c::external_length_in_range>, Entity<&cc::validation::external_length_in_range>>);
static_assert(std::is_same_v<Entity<&c::gpi_range>, Entity<&cc::validation::gpi_range>>);
static_assert(std::is_same_v<Entity<&c::weight_loc_in_range>, Entity<&cc::validation::weight_loc_in_range>>);
static_assert(std::is_same_v<Entity<&c::length_in_range>, Entity<&cc::validation::length_in_range>>);
static_assert(std::is_same_v<Entity<&c::weight_gr_range>, Entity<&cc::validation::weight_gr_range>>);
// The names from here on come from validation_entrypoints, while the limits and range functions
// above come from validation.
static_assert(std::is_same_v<Entity<&c::VALIDATION_POLICY_CONTEXT_KEY>, Entity<&cc::validation_entrypoints::VALIDATION_POLICY_CONTEXT_KEY>>);
static_assert(std::is_same_v<Entity<&c::catalog_validation_context>, Entity<&cc::validation_entrypoints::catalog_validation_context>>);
static_assert(std::is_same_v<Entity<&c::default_catalog_validation_policy>, Entity<&cc::validation_entrypoints::default_catalog_validation_policy>>);
static_assert(std::is_same_v<Entity<&c::validate_catalog_model_create_for_persistence>, Entity<&cc::validation_entrypoints::validate_catalog_model_create_for_persistence>>);
static_assert(std::is_same_v<Entity<&c::validate_catalog_spec_create>, Entity<&cc::validation_entrypoints::validate_catalog_spec_create>>);
static_assert(std::is_same_v<Entity<&c::validate_catalog_spec_create_for_persistence>, Entity<&cc::validation_entrypoints::validate_catalog_spec_create_for_persistence>>);

// The contracts depend on the validation layer and the shared values only:
// no header or source under vxl_shared/contracts reaches the catalog
// database records, the database layer or a session.
TEST(ServiceContractsBoundary, IncludesOnlyTheValidationLayerAndSharedValues) {
  namespace fs = std::filesystem;
  // The path is fixed at build time, so the test reads the source tree and needs it to be present
  // when it runs.
  const fs::path root = fs::path(VXL_SOURCE_DIR) / "src";
  // The front header lies beside the contracts directory, not in it, so the walk below would miss
  // it.
  std::vector<fs::path> files{root / "vxl_shared" / "contracts.hpp"};
  for (const auto& e : fs::recursive_directory_iterator(root / "vxl_shared" / "contracts"))
    if (e.is_regular_file()) files.push_back(e.path());
  // Guards against a scan that finds next to nothing and then passes without having checked any
  // includes.
  ASSERT_GT(files.size(), 10u);
  // Shared values live under vxl_shared/core/; its database part is refused below.
  const std::vector<std::string_view> allowed{"core/utils/", "vxl_shared/contracts", "vxl_shared/core/"};
  for (const fs::path& f : files) {
    std::istringstream in(read_file(f.string()));
    for (std::string line; std::getline(in, line);) {
      // Only quoted includes that begin a line are examined. Headers in angle brackets, such as
      // those of the standard library, are passed over.
      if (line.rfind("#include \"", 0) != 0) continue;
      // The text up to and including the opening quote is 10 characters long. For
      // "core/utils/value.hpp" the closing quote is at 30, so 30 - 10 gives the 20 characters of
      // the path.
      const std::string target = line.substr(10, line.find('"', 10) - 10);
      // An include is allowed if its path starts with one of the prefixes. "vxl_shared/contracts"
      // has no closing slash, so it covers both the front header and the directory of that name.
      const bool ok = std::any_of(allowed.begin(), allowed.end(),
                                  [&](std::string_view a) { return target.rfind(a, 0) == 0; });
      EXPECT_TRUE(ok) << f.string() << " includes " << target;
      // The prefix check would let a database header under vxl_shared/core/ through, so the word
      // is also looked for anywhere in the path.
      EXPECT_EQ(target.find("database"), std::string::npos) << f.string() << " includes " << target;
    }
  }
}

}  // namespace
