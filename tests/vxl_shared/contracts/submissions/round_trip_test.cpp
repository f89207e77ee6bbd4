// Wire to canonical to wire: a request of each version comes back from the
// canonical form as that version's wire record wrote it, presence of every
// optional field included (a version-2 `point_size` set, null or absent);
// the one change is the canonical normalisation of a shaft designation,
// which versions 1 and 2 keep in its case on the wire.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/validation_entrypoints.hpp"
#include "vxl_shared/contracts/submissions.hpp"
#include "vxl_shared/contracts/submissions/versions/v1.hpp"

namespace {

namespace v = ::core::utils::validation;
namespace value = ::core::utils::value;
namespace subs = ::vxl_shared::contracts::submissions;
namespace cat = ::vxl_shared::contracts::catalog;

// Both sides of a comparison start from one value parsed here: one side goes through the canonical
// form, the other through the wire record alone. Bad text throws, so a mistyped case cannot reach
// the comparison.
value::Value json(const std::string& text) {
  std::string error;
  auto parsed = v::read_json(text, error);
  if (!parsed) throw std::runtime_error(error);
  return *parsed;
}

// A request of `version` around one point payload (given as JSON members).
std::string point_request(int version, const std::string& point_members, const std::string& top = "") {
  // The two extra pieces bring their own leading comma, so an empty string leaves valid JSON. The
  // first goes right after the version, the second after weight_gr in the spec's payload. The ids
  // are fixed and each reference resolves.
  return R"({"submission_contract_version": )" + std::to_string(version) + top + R"(, "items": [
    {"entity_type": "manufacturer", "client_entity_uid": "11111111-1111-4111-8111-111111111111", "payload": {"name": "Acme"}},
    {"entity_type": "model", "client_entity_uid": "22222222-2222-4222-8222-222222222222",
     "payload": {"component_type": "point", "model": "Tip", "mfr_uid": "11111111-1111-4111-8111-111111111111"}},
    {"entity_type": "spec", "client_entity_uid": "33333333-3333-4333-8333-333333333333", "upstream_uid": null,
     "payload": {"mdl_uid": "22222222-2222-4222-8222-222222222222", "component_type": "point", "weight_gr": "100")" +
         point_members + "}}]}";
}

// Gives the expected side without writing it by hand: the version's own record reads the input and
// dumps it, so whatever that record tidies up, such as spaces or the case of an id, is in the
// expected value too.
template <class Wire>
value::Value wire_form(const value::Value& input) {
  const value::Value context = cat::validation_entrypoints::catalog_validation_context();
  v::DumpOptions o;
  o.json_mode = true;
  // Leaves out fields the input did not give, while a field given as null stays. Without it an
  // absent point_size and a null one could not be told apart.
  o.exclude_unset = true;
  return Wire::model_validate(input, {.context = &context}).model_dump(o);
}

// The version to write is passed separately from the one in the input, so a request can also be
// carried from one version to another, as the shaft test does.
value::Value round_trip(const value::Value& input, int version) {
  return subs::serialize_submission_create_request(subs::validate_submission_create_request(input),
                                                   {.version = value::Value(version)});
}

TEST(SubmissionRoundTrip, EachVersionComesBackAsItsWireRecordWroteIt) {
  struct Case {
    int version;
    std::string members, top;
  };
  // Set, null and absent optional fields are tried within the payload and at the top level. Some
  // texts need tidying: spaces around the fit size, a decimal comma, an id in capitals.
  const Case cases[] = {
      {3, R"(, "fit_size": " 5/16 ")", ""},
      {3, R"(, "fit_size": null, "weight_loc_in": null)", R"(, "notes_from_submitter": null)"},
      {3, "", R"(, "basis_catalog_last_saved_uuid7": "01890A5D-AC96-774B-BCCE-B302099A8057")"},
      {2, R"(, "point_size": "HIT")", ""},
      {2, R"(, "point_size": null)", R"(, "notes_from_submitter": "")"},
      {2, "", ""},
      {1, R"(, "external_length_in": "0,5")", ""},
      {1, "", R"(, "basis_catalog_last_saved_uuid7": null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + c.members + c.top);
    const value::Value input = json(point_request(c.version, c.members, c.top));
    // Whatever is neither 3 nor 2 is read as version 1, so a case of a further version needs its
    // own branch here.
    const value::Value expected = c.version == 3   ? wire_form<subs::V3SubmissionCreateRequest>(input)
                                  : c.version == 2 ? wire_form<subs::V2SubmissionCreateRequest>(input)
                                                   : wire_form<subs::versions::v1::V1SubmissionCreateRequest>(input);
    // Compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(value::repr(round_trip(input, c.version)), value::repr(expected));
  }
}

TEST(SubmissionRoundTrip, OlderVersionsShaftBecomesCanonicalAndStaysSo) {
  for (const int version : {1, 2}) {
    SCOPED_TRACE(version);
    // The shaft has outer spaces and a capital letter. The canonical form trims and lowers it: "
    // Spine 400 " becomes "spine 400", with the inner space kept.
    const std::string text = R"({"submission_contract_version": )" + std::to_string(version) + R"(, "items": [
      {"entity_type": "manufacturer", "client_entity_uid": "11111111-1111-4111-8111-111111111111", "payload": {"name": "Acme"}},
      {"entity_type": "model", "client_entity_uid": "22222222-2222-4222-8222-222222222222",
       "payload": {"component_type": "front_collar", "model": "C", "mfr_uid": "11111111-1111-4111-8111-111111111111"}},
      {"entity_type": "spec", "client_entity_uid": "33333333-3333-4333-8333-333333333333",
       "payload": {"mdl_uid": "22222222-2222-4222-8222-222222222222", "component_type": "front_collar",
                   "weight_gr": 12, "shaft": "  Spine 400 "}}]})";
    const value::Value input = json(text);
    const auto canonical = subs::validate_submission_create_request(input);
    // The spec is the third item. std::get throws if the item or its payload is another
    // alternative, so a wrong branch fails here.
    const auto& collar = std::get<subs::FrontCollarSpecSubmissionCreate>(std::get<subs::SpecItem>(canonical.items[2]).payload);
    EXPECT_EQ(collar.shaft, "spine 400");
    // The targets include the input's own version, so this covers staying in a version as well as
    // moving to another.
    for (const int target : {1, 2, 3}) {
      const value::Value out = round_trip(input, target);
      // The reference points into out, which therefore has to be a named value that lives on
      // through the checks below.
      const value::Value& payload = *out.as_dict().find("items")->as_sequence()[2].as_dict().find("payload");
      // The canonical spelling goes out to the older versions too; the input's capital letter does
      // not come back. The inner quotes come from repr.
      EXPECT_EQ(value::repr(*payload.as_dict().find("shaft")), "'spine 400'") << "to version " << target;
      // Reading the output again gives the same canonical request, so a second pass changes
      // nothing more.
      EXPECT_EQ(value::repr(subs::validate_submission_create_request(out).model_dump()), value::repr(canonical.model_dump()));
    }
  }
}

// A read-only view of a mapping carries its version like a dict.
TEST(SubmissionRoundTrip, ReadOnlyMappingIsReadForItsVersion) {
  const value::Value input = json(point_request(2, R"(, "point_size": "x")"));
  const value::Value view = value::Value::mappingproxy(input.as_dict());
  // The plain dictionary's result is the measure, so the view has to be read under the same
  // version and with the same fields.
  EXPECT_EQ(value::repr(subs::validate_submission_create_request(view).model_dump()),
            value::repr(subs::validate_submission_create_request(input).model_dump()));
}

}  // namespace
