// The strict submission payloads beyond the recorded pydantic cases: each of
// the twelve against its Create form on the same input, and the C++ side of
// a derived record (the parent member it shares with its Create form).

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "core/utils/uuid.hpp"
#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/catalog/validation_entrypoints.hpp"
#include "vxl_shared/contracts/submissions/create_payloads.hpp"

namespace {

namespace v = ::core::utils::validation;
namespace value = ::core::utils::value;
namespace cat = ::vxl_shared::contracts::catalog;
namespace payloads = ::vxl_shared::contracts::submissions::create_payloads;

// Derived records: a payload is its Create form.
static_assert(std::is_base_of_v<cat::create::ModelCreate, payloads::ModelSubmissionCreate>);
static_assert(std::is_base_of_v<cat::create::PointAdapterSpecCreate, payloads::PointAdapterSpecSubmissionCreate>);
static_assert(std::is_base_of_v<cat::create::ManufacturerCreate, payloads::ManufacturerSubmissionCreate>);

const char* const kU = "0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d";

value::Value with(const value::Value& base, const char* key, const value::Value& x) {
  value::Dict d = base.as_dict();
  d.set(value::Value(key), x);
  return value::Value::dict(std::move(d));
}
value::Value json(const char* text) {
  std::string error;
  return *v::read_json(text, error);
}

std::string entries_of(const v::ValidationError& e) {
  std::string out;
  for (const auto& x : e.errors()) out += x.type + " " + v::loc_text(x.loc) + "; ";
  return out;
}

struct Kind {
  const char* name;
  const char* parent;  // mfr_uid or mdl_uid
  const char* input;   // a valid input with the parent identifier
  // Outcome of the payload, and of its Create form, on the input changed by `change`.
  std::string (*payload)(const value::Value&);
  std::string (*create)(const value::Value&);
  std::vector<std::string_view> (*fields)();
};

template <class R>
std::string outcome(const value::Value& input) {
  const value::Value context = cat::validation_entrypoints::catalog_validation_context();
  try {
    return R::model_validate(input, {.context = &context}).model_dump_json();
  } catch (const v::ValidationError& e) {
    return entries_of(e);
  }
}

template <class P, class C>
Kind kind(const char* name, const char* parent, const char* input) {
  return {name, parent, input, &outcome<P>, &outcome<C>, &P::model_fields};
}

const std::vector<Kind>& kinds() {
  namespace c = cat::create;
  static const std::vector<Kind> table = {
      kind<payloads::ModelSubmissionCreate, c::ModelCreate>("model", "mfr_uid",
                                                          R"({"component_type": "shaft", "model": "X"})"),
      kind<payloads::ShaftSpecSubmissionCreate, c::ShaftSpecCreate>("shaft", "mdl_uid", R"({"spine": 400, "gpi": 9})"),
      kind<payloads::FletchSpecSubmissionCreate, c::FletchSpecCreate>("fletching", "mdl_uid", R"({"weight_gr": 7})"),
      kind<payloads::PointSpecSubmissionCreate, c::PointSpecCreate>("point", "mdl_uid", R"({"weight_gr": 100})"),
      kind<payloads::NockSpecSubmissionCreate, c::NockSpecCreate>("nock", "mdl_uid", R"({"weight_gr": 9})"),
      kind<payloads::WeightSpecSubmissionCreate, c::WeightSpecCreate>("weight", "mdl_uid", R"({"weight_gr": 25})"),
      kind<payloads::WrapSpecSubmissionCreate, c::WrapSpecCreate>(
          "wrap", "mdl_uid", R"({"length_in": 4, "weight_gr": 3, "width": "w"})"),
      kind<payloads::NockBushingSpecSubmissionCreate, c::NockBushingSpecCreate>(
          "nock_bushing", "mdl_uid", R"({"weight_gr": 11, "shaft": "x"})"),
      kind<payloads::PointAdapterSpecSubmissionCreate, c::PointAdapterSpecCreate>(
          "point_adapter", "mdl_uid", R"({"weight_gr": 40, "shaft": "x"})"),
      kind<payloads::FrontCollarSpecSubmissionCreate, c::FrontCollarSpecCreate>(
          "front_collar", "mdl_uid", R"({"weight_gr": 12, "shaft": "x"})"),
      kind<payloads::NockCollarSpecSubmissionCreate, c::NockCollarSpecCreate>(
          "nock_collar", "mdl_uid", R"({"weight_gr": 5, "shaft": "x"})"),
  };
  return table;
}

TEST(SubmissionPayloads, ParentIdentifierIsTheOnlyDifferenceFromTheCreateForm) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    const value::Value base = json(k.input);
    const value::Value given = with(base, k.parent, value::Value(kU));
    // Given: both agree, field for field.
    EXPECT_EQ(k.payload(given), k.create(given));
    // Absent: the Create form takes null, the payload demands it.
    EXPECT_EQ(k.payload(base), std::string("missing ") + k.parent + "; ");
    EXPECT_NE(k.create(base).find(std::string("\"") + k.parent + "\":null"), std::string::npos) << k.create(base);
    // Null and not a UUID are UUID errors.
    EXPECT_EQ(k.payload(with(base, k.parent, value::Value())), std::string("uuid_type ") + k.parent + "; ");
    EXPECT_EQ(k.payload(with(base, k.parent, value::Value("x"))), std::string("uuid_parsing ") + k.parent + "; ");
    // The re-declared field keeps its place.
    const auto fields = k.fields();
    const auto at = std::string_view(k.parent) == "mfr_uid" ? 2u : 1u;
    ASSERT_GT(fields.size(), at);
    EXPECT_EQ(fields[at], k.parent);
  }
}

TEST(SubmissionPayloads, ParentMemberIsTheCreateFormsAndDumpsNullWhenEmptied) {
  auto p = payloads::ModelSubmissionCreate::model_validate(
      json(R"({"component_type": "nock", "model": " M ", "mfr_uid": "0B1C2D3E-4F50-4A6B-8C7D-9E0F1A2B3C4D"})"));
  ASSERT_TRUE(p.mfr_uid);
  EXPECT_EQ(::core::utils::uuid::to_string(*p.mfr_uid), kU);
  const cat::create::ModelCreate& as_create = p;
  EXPECT_EQ(as_create.mfr_uid, p.mfr_uid);
  p.mfr_uid.reset();  // an assignment after validation is not validated
  EXPECT_EQ(p.model_dump_json(),
            R"({"component_type":"nock","model":" M ","mfr_uid":null,"normalized_model":"m"})");
}

}  // namespace
