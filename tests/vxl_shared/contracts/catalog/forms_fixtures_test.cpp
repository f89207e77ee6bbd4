// Replays the cases that tools/gen_catalog_forms_fixtures.py recorded from
// its pydantic model of the create and read forms and the entry points:
// field order with computed fields, validation from mappings and from an
// object's attributes, and the entry points' records, messages, causes and
// entries.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "core/utils/errors.hpp"
#include "support/child_process.hpp"
#include "support/python311.hpp"
#include "support/validation_entries.hpp"
#include "vxl_shared/contracts/catalog.hpp"
#include "vxl_shared/contracts/catalog/catalog_fixtures.hpp"

namespace {

namespace v = ::core::utils::validation;
namespace value = ::core::utils::value;
namespace cat = ::vxl_shared::contracts::catalog;
namespace fx = ::vxl_test::catalog_fixtures;
using fx::at;

std::string forms_fixture_path() {
  return std::string(VXL_SOURCE_DIR) + "/tests/vxl_shared/contracts/catalog/fixtures/catalog_forms.json";
}

const value::Value& document() {
  // Parsed once, on first use, and shared by the tests. If the lambda throws, the static stays
  // uninitialised and the next call tries again.
  static const value::Value doc = [] {
    std::string error;
    auto d = v::read_json(fx::read_file(forms_fixture_path()), error);
    if (!d) throw std::runtime_error("fixtures: " + error);
    return *d;
  }();
  return doc;
}

// The generator's encodings, and a read-only mapping view.
value::Value decode(const value::Value& j) {
  // Has to come before fx::decode, which throws on this tag as unknown. That function recurses
  // into itself, so the tag is understood at the top of an input but not inside a list or dict.
  if (j.is_dict() && j.as_dict().size() == 1) {
    if (const value::Value* inner = j.as_dict().find("$mappingproxy")) return value::Value::mappingproxy(decode(*inner).as_dict());
  }
  return fx::decode(j);
}

// An object that offers the given attributes (the generator's Row).
class Row final : public value::Object {
 public:
  explicit Row(std::vector<std::pair<std::string, value::Value>> items) : items_(std::move(items)) {}
  std::string type_name() const override { return "Row"; }
  std::vector<std::pair<std::string, value::Value>> field_items() const override { return items_; }
  // An absent attribute gives nullopt, which keeps it distinct from one that is present with a
  // null value.
  std::optional<value::Value> get_attribute(std::string_view name) const override {
    for (const auto& [k, x] : items_)
      if (k == name) return x;
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, value::Value>> items_;
};

// Holds either the error, with the texts left empty, or no error and the texts of the validated
// record.
struct Outcome {
  std::optional<v::ValidationError> error;
  std::string type, repr, python, json;
};

template <class R>
Outcome outcome_of(const R& r) {
  return {std::nullopt, r.type_name(), r.repr(), value::repr(r.model_dump()), r.model_dump_json()};
}

// Hides the record's class behind plain function pointers, so that forms of different classes fit
// in one table. The computed names are held apart because model_fields() is not expected to list
// them.
struct Form {
  Outcome (*run)(const value::Value& input, const std::string& mode);
  std::vector<std::string_view> (*fields)();
  std::vector<std::string> computed;
};

// "json" parses the input's text, "python" validates the value itself, and any other mode reads
// attributes from an object. Only a ValidationError becomes an outcome; another exception leaves
// the function and fails the test.
template <class R>
Outcome run_as(const value::Value& input, const std::string& mode) {
  try {
    if (mode == "json") return outcome_of(R::model_validate_json(input.as_text()));
    if (mode == "python") return outcome_of(R::model_validate(input));
    return outcome_of(R::model_validate_attributes(input));
  } catch (const v::ValidationError& e) {
    Outcome o;
    o.error = e;
    return o;
  }
}

template <class R>
Form form(std::vector<std::string> computed = {}) {
  return {&run_as<R>, &R::model_fields, std::move(computed)};
}

// Keys are the model names used in the fixture. Lookups use at(), so a recorded model without an
// entry here throws instead of being skipped.
const std::map<std::string, Form>& forms() {
  static const std::map<std::string, Form> table = {
      {"ManufacturerCreate", form<cat::ManufacturerCreate>({"normalized_name"})},
      {"ModelCreate", form<cat::ModelCreate>({"normalized_model"})},
      {"CommunityLinkCreate", form<cat::CommunityLinkCreate>()},
      {"ManufacturerRead", form<cat::ManufacturerRead>()},
      {"ModelRead", form<cat::ModelRead>()},
      {"CommunityLinkRead", form<cat::CommunityLinkRead>()},
      {"ShaftSpecRead", form<cat::ShaftSpecRead>()},
      {"FletchSpecRead", form<cat::FletchSpecRead>()},
      {"PointSpecRead", form<cat::PointSpecRead>()},
      {"NockSpecRead", form<cat::NockSpecRead>()},
      {"WeightSpecRead", form<cat::WeightSpecRead>()},
      {"WrapSpecRead", form<cat::WrapSpecRead>()},
      {"NockBushingSpecRead", form<cat::NockBushingSpecRead>()},
      {"PointAdapterSpecRead", form<cat::PointAdapterSpecRead>()},
      {"FrontCollarSpecRead", form<cat::FrontCollarSpecRead>()},
      {"NockCollarSpecRead", form<cat::NockCollarSpecRead>()},
  };
  return table;
}

void expect_entries(const v::ValidationError& e, const value::Value& c) {
  EXPECT_EQ(e.title(), at(c, "title").as_text());
  vxl_test::expect_entries(e, at(c, "errors"));
  // The recorded text is normalised and the message is not, so the library's own output must
  // already have the normalised form.
  EXPECT_EQ(e.message(), fx::normalise_tz(at(c, "str").as_text()));
}

// An ASSERT in here returns from this function only, so the calling loop still goes on to its next
// case. It also guards the dereference of the optional error.
void expect_outcome(const Outcome& got, const value::Value& c) {
  if (!at(c, "ok").as_bool()) {
    ASSERT_TRUE(got.error) << "validated (" << got.repr << "), expected: " << at(c, "str").as_text();
    expect_entries(*got.error, c);
    return;
  }
  ASSERT_FALSE(got.error) << got.error->message();
  EXPECT_EQ(got.repr, fx::normalise_tz(at(c, "repr").as_text()));
  EXPECT_EQ(got.python, fx::normalise_tz(at(c, "python").as_text()));
  // The JSON text is compared as recorded, without the time zone normalisation used for the other
  // two texts.
  EXPECT_EQ(got.json, at(c, "json").as_text());
}

TEST(CatalogFormsFixtures, FieldOrderWithComputedFieldsAgreesWithPydantic) {
  const auto& fields = at(document(), "fields").as_dict();
  // Equal sizes, together with at() for each recorded name, mean that the fixture and the table
  // hold the same set of models.
  ASSERT_EQ(fields.size(), forms().size());
  for (const auto& [name, want] : fields) {
    SCOPED_TRACE(name.as_text());
    const auto& f = forms().at(name.as_text());
    std::vector<std::string> have, expected;
    for (auto x : f.fields()) have.emplace_back(x);
    // Computed fields follow the declared ones, so ModelCreate has to end with "normalized_model".
    for (const auto& x : f.computed) have.push_back(x);
    for (const auto& x : want.as_sequence()) expected.push_back(x.as_text());
    EXPECT_EQ(have, expected);
  }
}

TEST(CatalogFormsFixtures, MappingsAgreeWithPydantic) {
  const auto& cases = at(document(), "records").as_sequence();
  // Guards against an empty or cut-down fixture, with which the loop would pass after checking
  // little or nothing.
  ASSERT_GT(cases.size(), 50u);
  for (const auto& c : cases) {
    const std::string model = at(c, "model").as_text();
    SCOPED_TRACE(model + " " + value::repr(at(c, "input")));
    expect_outcome(forms().at(model).run(decode(at(c, "input")), at(c, "mode").as_text()), c);
  }
}

TEST(CatalogFormsFixtures, AttributesAgreeWithPydantic) {
  const auto& cases = at(document(), "attributes").as_sequence();
  ASSERT_GT(cases.size(), 5u);
  for (const auto& c : cases) {
    const std::string model = at(c, "model").as_text();
    SCOPED_TRACE(model + " " + at(c, "row_repr").as_text());
    std::vector<std::pair<std::string, value::Value>> items;
    for (const auto& kv : at(c, "attributes").as_sequence())
      items.emplace_back(kv.as_sequence()[0].as_text(), decode(kv.as_sequence()[1]));
    const auto row = std::make_shared<Row>(std::move(items));
    // Checks first that the rebuilt row prints like the recorded one, so a later mismatch points
    // to the validation and not to the input. Both sides are normalised here.
    EXPECT_EQ(fx::normalise_tz(row->repr()), fx::normalise_tz(at(c, "row_repr").as_text()));
    expect_outcome(forms().at(model).run(value::Value(std::shared_ptr<const value::Object>(row)), "attributes"), c);
  }
}

// Returns null for "none", which runs the entry point without a policy. Any name other than
// "default" selects the fixed limits below, given in the order of POLICY_FIELDS.
std::shared_ptr<const cat::CatalogValidationPolicy> policy_of(const std::string& name) {
  if (name == "none") return nullptr;
  if (name == "default") return fx::default_policy();
  return std::make_shared<const cat::CatalogValidationPolicy>(
      std::array<double, 12>{1.0, 100.0, -1.0, 1.0, 1.0, 5.0, 0.5, 3.0, -1.0, 0.5, 5.0, 10.0});
}

TEST(CatalogFormsFixtures, EntryPointsAgreeWithPydantic) {
  const auto& cases = at(document(), "entries").as_sequence();
  ASSERT_GT(cases.size(), 50u);
  for (const auto& c : cases) {
    const std::string op = at(c, "op").as_text();
    SCOPED_TRACE(op + " " + value::repr(at(c, "input")) + " policy " + at(c, "policy").as_text());
    const value::Value data = decode(at(c, "input"));
    const auto policy = policy_of(at(c, "policy").as_text());
    try {
      Outcome got;
      // This entry point takes no policy; the one recorded for the case appears only in the trace.
      if (op == "model_persist") {
        const auto r = cat::validate_catalog_model_create_for_persistence(data);
        got = outcome_of(*r);
      } else {
        const auto r = op == "spec" ? cat::validate_catalog_spec_create(data, {.policy = policy})
                                    : cat::validate_catalog_spec_create_for_persistence(data, {.policy = policy});
        // The spec entry points return a record whose class depends on the input, so the texts
        // come from dump(), and the JSON is written from a second dump in JSON mode.
        got = {std::nullopt, r->type_name(), r->repr(), value::repr(r->dump({})), ""};
        got.json = ::core::utils::validation::write_json(r->dump({.json_mode = true}));
      }
      ASSERT_TRUE(at(c, "ok").as_bool()) << "validated: " << got.repr;
      // The input decides which contract is chosen, so the type name is compared as well as the
      // content.
      EXPECT_EQ(got.type, at(c, "type").as_text());
      expect_outcome(got, c);
    } catch (const v::ValidationError& e) {
      ASSERT_FALSE(at(c, "ok").as_bool()) << e.message();
      // Handlers are tried in order, so a validation failure ends here, where its title, entries
      // and message are compared. A plain ValueError goes to the next handler.
      ASSERT_EQ(at(c, "kind").as_text(), "ValidationError");
      expect_entries(e, c);
    } catch (const ::core::utils::ValueError& e) {
      ASSERT_FALSE(at(c, "ok").as_bool()) << e.message();
      EXPECT_EQ(at(c, "kind").as_text(), e.type_name());
      EXPECT_EQ(e.message(), at(c, "message").as_text());
      // A recorded null means that the error must carry no cause; otherwise the cause has to exist
      // before it can be rethrown.
      if (at(c, "cause").is_none()) {
        EXPECT_FALSE(e.cause());
      } else {
        ASSERT_TRUE(e.cause());
        try {
          std::rethrow_exception(e.cause());
        } catch (const ::core::utils::Error& cause) {
          // The handler accepts the common Error base, so the exact type is checked by name;
          // type_name() is compared as a C string, by content and not by pointer.
          EXPECT_STREQ(cause.type_name(), "ValueError");
          EXPECT_EQ(cause.message(), at(c, "cause").as_text());
        }
      }
    }
  }
}

// The committed fixtures are what the model says today, where pydantic is found.
TEST(CatalogFormsFixtures, CommittedFixturesMatchLivePydantic) {
  // The test needs Python 3.11 and one exact pydantic release, since message texts may differ
  // between releases. Where either is not found it is skipped, not failed.
  const auto& py = vxl_test::find_python311();
  if (py.program.empty()) GTEST_SKIP() << py.why_not;
  const auto probe = vxl_test::run_process(py.program, {"-c", "import pydantic; print(pydantic.VERSION)"});
  if (probe.exit_code != 0) GTEST_SKIP() << "pydantic is not installed for " << py.program;
  // rfind with position 0 tests for a prefix, which lets the newline that print adds pass.
  if (probe.out.rfind("2.13.4", 0) != 0) GTEST_SKIP() << "pydantic is " << probe.out << ", not 2.13.4";
  const auto r = vxl_test::run_process(py.program,
                                       {std::string(VXL_SOURCE_DIR) + "/tools/gen_catalog_forms_fixtures.py", "-"});
  // A failed generator run stops here with its error output, before its incomplete text could be
  // reported as stale fixtures.
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  // Compared as whole texts, byte for byte; EXPECT_TRUE keeps both documents out of the failure
  // message.
  EXPECT_TRUE(r.out == fx::read_file(forms_fixture_path()))
      << "the committed fixtures are stale: run python3 tools/gen_catalog_forms_fixtures.py";
}

}  // namespace
