// The canonical request beyond the recorded pydantic cases: records changed
// after validation (the only way to the two "must be set" messages and to
// an item whose class and kind disagree), JSON text, and bad input of every
// size.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/uuid.hpp"
#include "support/collision_timing.hpp"
#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/catalog/validation_entrypoints.hpp"
#include "vxl_shared/contracts/submissions/requests.hpp"

namespace {

namespace v = ::core::utils::validation;
namespace value = ::core::utils::value;
namespace payloads = ::vxl_shared::contracts::submissions::create_payloads;
namespace items = ::vxl_shared::contracts::submissions::items;
using ::vxl_shared::contracts::catalog::enums::CatalogEntityType;
using ::vxl_shared::contracts::submissions::requests::SubmissionCreateRequest;

// The ids differ in their first digit, so an expected message shows at a glance which record it
// names. The tests chain them: the spec refers to kMdl and the model to kMfr, which makes a whole
// graph unless a test breaks it on purpose.
const char* const kMfr = "10000000-0000-4000-8000-000000000001";
const char* const kMdl = "20000000-0000-4000-8000-000000000002";
const char* const kSpc = "30000000-0000-4000-8000-000000000003";

// read_json reports bad text by an empty result and its error argument. Throwing here stops a test
// whose own JSON is mistyped, before it can compare anything.
value::Value json(const std::string& text) {
  std::string error;
  auto parsed = v::read_json(text, error);
  if (!parsed) throw std::runtime_error(error);
  return *parsed;
}
value::Value dict(std::initializer_list<std::pair<value::Value, value::Value>> entries) {
  return value::Value::dict(value::Dict(entries));
}
// Copies the record into a shared object held by a dynamic value. A field changed afterwards in
// the caller's record does not reach that copy, so a test changes its record first and calls this
// anew for each state it wants to send.
template <class R>
value::Value built(const R& r) {
  return value::Value(std::shared_ptr<const value::Object>(std::make_shared<R>(r)));
}

// The validation options take the context by pointer, so it has to outlive the call. The
// function-local static is made once and lends the same address to every test here.
const value::Value& context() {
  static const value::Value c = ::vxl_shared::contracts::catalog::validation_entrypoints::catalog_validation_context();
  return c;
}

// The id is pasted in as it stands, without JSON escaping. The raw strings carry the quotes around
// it: "abc" gives "client_entity_uid": "abc".
std::string mfr_item(const char* uid) {
  return std::string(R"({"entity_type": "manufacturer", "client_entity_uid": ")") + uid +
         R"(", "payload": {"name": "Easton"}})";
}
// The manufacturer's id is written as a plain reference. Whether it resolves depends on the list
// of items the caller puts together.
std::string model_item(const char* uid, const char* mfr) {
  return std::string(R"({"entity_type": "model", "client_entity_uid": ")") + uid +
         R"(", "payload": {"component_type": "shaft", "model": "X10", "mfr_uid": ")" + mfr + R"("}})";
}
std::string spec_item(const char* uid, const char* mdl) {
  return std::string(R"({"entity_type": "spec", "client_entity_uid": ")") + uid +
         R"(", "payload": {"component_type": "shaft", "mdl_uid": ")" + mdl + R"(", "spine": 400, "gpi": 9}})";
}

// The one entry of a refusal, as "type (location) message".
std::string refusal(const value::Value& input) {
  // Catches nothing but ValidationError, so another exception escapes and fails the test instead
  // of being compared as a refusal.
  try {
    SubmissionCreateRequest::model_validate(input, {.context = &context()});
  } catch (const v::ValidationError& e) {
    std::string out;
    // Every entry ends in a newline, so an expected text of one line also proves that there was
    // one error. An error of the request as a whole has an empty location and shows as
    // "value_error ()".
    for (const auto& x : e.errors()) out += x.type + " (" + v::loc_text(x.loc) + ") " + x.msg + "\n";
    return out;
  }
  return "validated";
}

// The payloads are validated whole and then emptied, and they enter the request as built objects.
// The refusals therefore come from the check across items, at the root location, and not from a
// payload field.
TEST(SubmissionRequestGraph, PayloadsEmptiedAfterValidationReachTheMustBeSetMessages) {
  auto model = payloads::ModelSubmissionCreate::model_validate(
      json(R"({"component_type": "shaft", "model": "X10", "mfr_uid": ")" + std::string(kMfr) + "\"}"));
  auto spec = payloads::ShaftSpecSubmissionCreate::model_validate(
      json(R"({"mdl_uid": ")" + std::string(kMdl) + R"(", "spine": 400, "gpi": 9})"), {.context = &context()});
  model.mfr_uid.reset();
  spec.mdl_uid.reset();
  // The item itself stays a mapping, so its kind and id are read as usual; the payload alone may
  // be a ready record.
  auto item = [](const char* kind, const char* uid, const value::Value& payload) {
    return dict({{"entity_type", kind}, {"client_entity_uid", uid}, {"payload", payload}});
  };
  const value::Value manufacturer = json(mfr_item(kMfr));
  const value::Value good_model = json(model_item(kMdl, kMfr));
  // Messages 2 and 5; the model check comes first whatever the order.
  EXPECT_EQ(refusal(dict({{"items", value::Value::list({manufacturer, item("model", kMdl, built(model))})}})),
            "value_error () Value error, model 20000000-0000-4000-8000-000000000002: mfr_uid must be set\n");
  // Here the model is whole, so the spec's own message comes through.
  EXPECT_EQ(refusal(dict({{"items", value::Value::list({item("spec", kSpc, built(spec)), manufacturer, good_model})}})),
            "value_error () Value error, spec 30000000-0000-4000-8000-000000000003: mdl_uid must be set\n");
  EXPECT_EQ(refusal(dict({{"items", value::Value::list({item("spec", kSpc, built(spec)),
                                                        item("model", kMdl, built(model)), manufacturer})}})),
            "value_error () Value error, model 20000000-0000-4000-8000-000000000002: mfr_uid must be set\n");
  // A built payload that is whole passes as it is.
  spec.mdl_uid = ::core::utils::uuid::parse(kMdl);
  // The same list as in the second refusal, with mdl_uid alone restored, so that field accounts
  // for the different result.
  EXPECT_EQ(refusal(dict({{"items", value::Value::list({item("spec", kSpc, built(spec)), manufacturer, good_model})}})),
            "validated");
}

// The tag is read from the object's entity_type, which picks the manufacturer branch, but the
// object is still a ModelItem and no instance of that branch's class.
TEST(SubmissionRequestGraph, AnItemWhoseKindWasChangedIsRefusedByTheUnion) {
  auto model = items::ModelItem::model_validate(json(model_item(kMdl, kMfr)));
  model.entity_type = CatalogEntityType::manufacturer;
  // The real manufacturer item keeps the model's reference resolvable, so the changed kind is the
  // one thing wrong. The location holds the index in the list and then the tag of the chosen
  // branch.
  EXPECT_EQ(refusal(dict({{"items", value::Value::list({built(model), json(mfr_item(kMfr))})}})),
            "model_type (items.0.manufacturer) Input should be a valid dictionary or instance of ManufacturerItem\n");
  // Unchanged, the built item is taken as it is.
  model.entity_type = CatalogEntityType::model;
  // The model stands before the manufacturer it refers to, and the list still passes.
  EXPECT_EQ(refusal(dict({{"items", value::Value::list({built(model), json(mfr_item(kMfr))})}})), "validated");
}

TEST(SubmissionRequestGraph, JsonTextReportsUnknownKeysAfterTheFields) {
  try {
    // Three faults at once: a key the canonical request does not know, an empty list, and a number
    // where text is wanted.
    SubmissionCreateRequest::model_validate_json(
        R"({"submission_contract_version": 3, "items": [], "notes_from_submitter": 5})", {.context = &context()});
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    // Stops here on another count, because the lines below index three entries.
    ASSERT_EQ(e.error_count(), 3u);
    // The notes come last in the text but first among the errors: entries follow the order of the
    // declared fields, and the unknown key, first in the text, comes after them.
    EXPECT_EQ(e.errors()[0].type + " " + v::loc_text(e.errors()[0].loc), "string_type notes_from_submitter");
    EXPECT_EQ(e.errors()[1].type + " " + v::loc_text(e.errors()[1].loc), "too_short items");
    EXPECT_EQ(e.errors()[2].type + " " + v::loc_text(e.errors()[2].loc), "extra_forbidden submission_contract_version");
  }
  // Spec, model, manufacturer: both references point forward, so they can be resolved only against
  // the whole list.
  const auto r = SubmissionCreateRequest::model_validate_json(
      "{\"items\": [" + spec_item(kSpc, kMdl) + ", " + model_item(kMdl, kMfr) + ", " + mfr_item(kMfr) + "]}",
      {.context = &context()});
  ASSERT_EQ(r.items.size(), 3u);
  // The spec is still first, so the items keep the order of the input and are not sorted by
  // dependency.
  EXPECT_TRUE(std::holds_alternative<items::SpecItem>(r.items[0]));
  // Not frozen: an assignment is taken without a second graph check.
  auto changed = r;
  changed.set_field("notes_from_submitter", value::Value("later"));
  EXPECT_EQ(changed.notes_from_submitter, "later");
}

TEST(SubmissionRequestBadInput, MeasurementsTooLargeForADoubleAreFieldErrors) {
  // 400 nines are nearly 10 to the power 400, while the largest finite double is about 1.8 times
  // 10 to the power 308.
  const std::string huge(400, '9');
  // The digits are pasted without quotes, so they arrive as a JSON number and not as text. The
  // other two items are whole, which leaves this field as the single error.
  const std::string text = "{\"items\": [" + mfr_item(kMfr) + ", " + model_item(kMdl, kMfr) +
                           R"(, {"entity_type": "spec", "client_entity_uid": ")" + kSpc +
                           R"(", "payload": {"component_type": "nock", "mdl_uid": ")" + kMdl + R"(", "weight_gr": )" +
                           huge + "}}]}";
  try {
    SubmissionCreateRequest::model_validate_json(text, {.context = &context()});
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    ASSERT_EQ(e.error_count(), 1u) << e.message();
    EXPECT_EQ(e.errors()[0].type, "value_error");
    // Both unions add their tag to the path: item 2, branch spec, then within the payload branch
    // nock, then the field.
    EXPECT_EQ(v::loc_text(e.errors()[0].loc), "items.2.spec.payload.nock.weight_gr");
  }
}

TEST(SubmissionRequestBadInput, DeepValuesAndManyItems) {
  // An unknown key holding a value nested beyond every depth limit.
  value::Value deep = value::Value::list({});
  // Each turn wraps the value in one more list, which ends as 3001 lists inside one another.
  for (int i = 0; i < 3000; ++i) deep = value::Value::list({deep});
  // The dictionary is copied out of the parsed value so that the extra key can be set on it.
  value::Dict d = json(R"({"items": [)" + mfr_item(kMfr) + "]}").as_dict();
  d.set(value::Value("zzz"), deep);
  const std::string one = refusal(value::Value::dict(std::move(d)));
  // Comparing the whole text also shows that the depth of the value adds no second error.
  EXPECT_EQ(one, "extra_forbidden (zzz) Extra inputs are not permitted\n");

  // 10,000 items: a manufacturer, then models and specs pointing both ways.
  auto uid = [](int kind, int n) {
    // A UUID's 36 characters and the closing zero. The kind fills the first eight digits and n the
    // last twelve: uid(2, 0) is 00000002-0000-4000-8000-000000000000.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012d", kind, n);
    return std::string(text);
  };
  std::vector<value::Value> list{json(mfr_item(kMfr))};
  // 4999 pairs, with the manufacturer before them and another after the loop, make 10,000 items.
  for (int n = 0; n < 4999; ++n) {
    const std::string mdl = uid(2, n), spc = uid(3, n);
    value::Value model = json(model_item(mdl.c_str(), kMfr)), spec = json(spec_item(spc.c_str(), mdl.c_str()));
    // Odd turns put the spec before its model. The list runs model 0, spec 0, spec 1, model 1, so
    // references point backward and forward in turn.
    if (n % 2) std::swap(model, spec);
    list.push_back(model);
    list.push_back(spec);
  }
  // No model refers to this one; it brings the list to its full size, and its id differs from
  // kMfr.
  list.push_back(json(mfr_item(uid(1, 2).c_str())));
  ASSERT_EQ(list.size(), 10000u);
  const auto r = SubmissionCreateRequest::model_validate(dict({{"items", value::Value::list(list)}}),
                                                         {.context = &context()});
  EXPECT_EQ(r.items.size(), 10000u);
  // The same list with every key twice lists each key once, in order.
  std::vector<value::Value> twice = list;
  // The second half is copied from list, because inserting a vector's own range into itself is
  // undefined.
  twice.insert(twice.end(), list.begin(), list.end());
  const std::string dupes = refusal(dict({{"items", value::Value::list(twice)}}));
  // rfind from position 0 can match only at the start, so this is a prefix test. Turn 0 is not
  // swapped, hence model 0 before spec 0.
  EXPECT_EQ(dupes.rfind("value_error () Value error, Duplicate client_entity_uid values in items: " +
                            std::string(kMfr) + ", " + uid(2, 0) + ", " + uid(3, 0) + ", ",
                        0),
            0u);
  // 10,000 ids of 36 characters and 9,999 separators of two come to 379,998 characters beyond the
  // fixed text. One id listed a second time would add 38.
  EXPECT_EQ(dupes.size(), std::string("value_error () Value error, Duplicate client_entity_uid values in items: \n").size() +
                              10000 * 36 + 9999 * 2);
}

// The index of items by key hashes with the process's key: UUIDs whose first
// eight bytes are the last eight times 0x9E3779B97F4A7C15 (every one hashed
// alike by a fixed formula of that constant) take about as long as ordinary
// ones.
TEST(SubmissionRequestBadInput, KeysChosenToCollideTakeAsLongAsOrdinaryOnes) {
  const auto base = items::ManufacturerItem::model_validate(json(mfr_item(kMfr)));
  // The requests are put together field by field from one validated item, so 20,000 items need no
  // parsing.
  auto request_of = [&](bool chosen) {
    SubmissionCreateRequest r;
    for (std::uint64_t i = 1; i <= 20'000; ++i) {
      items::ManufacturerItem item = base;
      // In either kind one half of the id is i itself, so all ids within a request differ. No
      // duplicate cuts the check short, and both requests have the same number of items.
      const std::uint64_t low = chosen ? i : i * 0x51ED27ull;
      // The product wraps modulo 2 to the power 64, which is defined for unsigned numbers.
      const std::uint64_t high = chosen ? i * 0x9E3779B97F4A7C15ull : i;
      std::memcpy(item.client_entity_uid.bytes.data(), &high, 8);
      std::memcpy(item.client_entity_uid.bytes.data() + 8, &low, 8);
      r.items.emplace_back(std::move(item));
    }
    return r;
  };
  const SubmissionCreateRequest ordinary = request_of(false), chosen = request_of(true);
  namespace requests = ::vxl_shared::contracts::submissions::requests;
  // The check is called directly on requests built beforehand, so neither parsing nor building
  // enters the measured time.
  const double plain = test_support::best_seconds(3, [&] { requests::detail::validate_items_and_refs(ordinary); });
  const double crafted = test_support::best_seconds(3, [&] { requests::detail::validate_items_and_refs(chosen); });
  // The limit is a ratio of two times taken in the same run, since a fixed number of seconds would
  // depend on the machine.
  EXPECT_LT(crafted, plain * test_support::kCollisionRatio) << crafted << " s against " << plain << " s";
}

}  // namespace
