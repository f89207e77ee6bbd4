// The create and read forms, the spec aggregate, the validation entry
// points and the contracts front.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/uuid.hpp"
#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/catalog.hpp"

namespace {

namespace v = ::core::utils::validation;
namespace value = ::core::utils::value;
namespace cat = ::vxl_shared::contracts::catalog;
using cat::ComponentType;

// The front names each entity of its module.
static_assert(std::is_same_v<cat::ShaftSpecCreate, cat::specs::ShaftSpecCreate>);
// The checks from here on run while compiling. A look-alike struct with equal fields in the front
// would still be a different type and stop the build, so the front has to re-export names and not
// copy definitions.
static_assert(std::is_same_v<cat::create::ShaftSpecCreate, cat::specs::ShaftSpecCreate>);
static_assert(std::is_same_v<cat::ComponentType, ::vxl_shared::core::enums::ComponentType>);
static_assert(std::is_same_v<cat::CommunityLinkRead, cat::read::CommunityLinkRead>);
static_assert(std::is_same_v<cat::CommunityLinkCreate, cat::create::CommunityLinkCreate>);
static_assert(std::is_same_v<cat::CatalogSpecData, cat::dtos::CatalogSpecData>);
static_assert(std::is_same_v<cat::SpecBaseSchema, cat::base::SpecBaseSchema>);
static_assert(std::is_same_v<cat::ComponentCatalogDbAttributes, cat::enums::ComponentCatalogDbAttributes>);
static_assert(std::is_same_v<cat::CatalogValidationPolicy, cat::validation::CatalogValidationPolicy>);
// One entity: the same address as a template argument gives the same type.
template <auto A>
struct Entity {};
// A function or object address can be a template argument, so identity is proved without running
// anything. A forwarding wrapper in the front would have its own address and so give another
// Entity type.
static_assert(std::is_same_v<Entity<&cat::validate_catalog_spec_create>,
                             Entity<&cat::validation_entrypoints::validate_catalog_spec_create>>);
static_assert(std::is_same_v<Entity<&cat::COMPONENT_CATALOG_VALIDATION_DEFAULTS>,
                             Entity<&cat::validation::COMPONENT_CATALOG_VALIDATION_DEFAULTS>>);
static_assert(std::is_same_v<Entity<&cat::SPEC_RANGE_KEYS_BY_FIELD>, Entity<&cat::validation::SPEC_RANGE_KEYS_BY_FIELD>>);
static_assert(cat::VALIDATION_POLICY_CONTEXT_KEY == "validation_policy");
// Comparing the data pointers asks for more than equal text: both names have to view the same
// characters in memory.
static_assert(cat::VALIDATION_POLICY_CONTEXT_KEY.data() ==
              ::vxl_shared::core::validation::tools::DEFAULT_CONTEXT_KEY.data());
// Every spec Read form is a SpecBaseSchema.
static_assert(std::is_base_of_v<cat::SpecBaseSchema, cat::WrapSpecRead>);
// The aggregate's fields cannot be assigned.
static_assert(!std::is_assignable_v<decltype((std::declval<cat::CatalogSpecData&>().model)),
                                    std::shared_ptr<const cat::ModelRead>>);
// Assigning a whole aggregate would replace its fields in one go, so this has to be ruled out next
// to assignment to a single field.
static_assert(!std::is_copy_assignable_v<cat::CatalogSpecData>);

// The first digit of the third group is the UUID version, 4 here and 7 in the next text. Using two
// different texts makes a swapped parent key and row uid visible in the expected dumps.
const char* const kU = "0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d";
const char* const kU7 = "01890a5d-ac96-774b-bcce-b302099a8057";

value::Value dict(std::initializer_list<std::pair<value::Value, value::Value>> items) {
  return value::Value::dict(value::Dict(items));
}
value::Value uuid(const char* text) { return value::Value(::core::utils::uuid::parse(text)); }
// The value refers to the object passed in and does not copy it. The identity checks further down,
// which compare a result's address with as_object(), depend on that.
value::Value shared(std::shared_ptr<const value::Object> o) { return value::Value(std::move(o)); }

// Joins the entries in the order the error reports them, so an expected string fixes the order as
// well as the content. Each entry ends in "; ", and an empty location leaves nothing between the
// two spaces, as in "model_type ; ".
std::string entries_of(const v::ValidationError& e) {
  std::string out;
  for (const auto& x : e.errors()) out += x.type + " " + v::loc_text(x.loc) + "; ";
  return out;
}

TEST(CatalogCreateForms, ComputedNamesFollowTheNameAndAreNoInput) {
  // The name keeps its outer spaces in the record and only the computed form is trimmed. In these
  // literals a hex escape runs on as long as hex digits follow, so it ends before X here and
  // before x below; a digit or a letter from a to f in that place would be read as part of the
  // escape.
  auto m = cat::ModelCreate::model_validate(
      dict({{"component_type", "nock"}, {"model", "  \xc4\xb0X Pro "}, {"mfr_uid", nullptr}}));
  // The capital U+0130 (bytes C4 B0) lower-cases to a plain i followed by the combining dot U+0307
  // (bytes CC 87), so the result is longer than a letter-by-letter mapping would give.
  EXPECT_EQ(m.normalized_model(), "i\xcc\x87x pro");  // "İX": three code points after lower-casing
  EXPECT_EQ(m.model_dump_json(),
            "{\"component_type\":\"nock\",\"model\":\"  \xc4\xb0X Pro \",\"mfr_uid\":null,\"normalized_model\":\"i\xcc\x87x pro\"}");
  // Changing the name has to show up in the computed member at once, through the accessor and
  // through the lookup by attribute name alike. A value stored at validation would still read
  // "i\xcc\x87x pro".
  m.set_field("model", value::Value("  Other"));
  EXPECT_EQ(m.normalized_model(), "other");
  EXPECT_EQ(*m.get_attribute("normalized_model"), value::Value("other"));
  // Without the computed member the dump validates back into an equal record.
  v::DumpOptions no_computed;
  no_computed.exclude_computed = true;
  EXPECT_TRUE(cat::ModelCreate::model_validate(m.model_dump(no_computed)).equals(m));
  try {
    // The full dump carries normalized_model, which is not an input field, and the Create form
    // refuses unknown keys. A dump meant to be read back therefore has to leave the computed
    // members out, as above.
    cat::ModelCreate::model_validate(m.model_dump());
    FAIL();
  } catch (const v::ValidationError& e) {
    EXPECT_EQ(entries_of(e), "extra_forbidden normalized_model; ");
  }
  // A name of three spaces passes validation and normalises to the empty string, so callers can't
  // count on a non-empty normalized_name.
  auto f = cat::ManufacturerCreate::model_validate(dict({{"name", "   "}}));
  EXPECT_EQ(f.normalized_name(), "");
  EXPECT_EQ(f.repr(), "ManufacturerCreate(name='   ', normalized_name='')");
  EXPECT_THROW(cat::ManufacturerCreate::model_validate(dict({{"name", "x"}, {"normalized_name", "x"}})),
               v::ValidationError);
  // A link with an unknown key: the base drops it, the Create form refuses it.
  const auto link = dict({{"entity_type", "spec"}, {"local_uid", kU}, {"zz", 1}});
  EXPECT_NO_THROW(cat::CommunityLinkBaseSchema::model_validate(link));
  EXPECT_THROW(cat::CommunityLinkCreate::model_validate(link), v::ValidationError);
}

// An object that answers a few attributes.
class Row final : public value::Object {
 public:
  explicit Row(std::vector<std::pair<std::string, value::Value>> items) : items_(std::move(items)) {}
  std::string type_name() const override { return "Row"; }
  std::vector<std::pair<std::string, value::Value>> field_items() const override { return items_; }
  // An empty optional means the row has no such attribute. Validation then falls back to null for
  // an optional field, or reports "missing" for a required one. The counter goes up before the
  // search, so a lookup that finds nothing counts too.
  std::optional<value::Value> get_attribute(std::string_view name) const override {
    ++reads;
    for (const auto& [k, x] : items_)
      if (k == name) return x;
    return std::nullopt;
  }
  // Mutable because get_attribute is const and still has to count its calls.
  mutable int reads = 0;

 private:
  std::vector<std::pair<std::string, value::Value>> items_;
};

TEST(CatalogReadForms, FromAttributesAndFromMappings) {
  // The row answers four of the six declared fields and lacks length_in and center_of_gravity_in,
  // which come out as null. The weight of 5000.0 also shows that this Read form takes a value far
  // above the default limit, which refuses 351 on the Create form below.
  auto row = std::make_shared<Row>(std::vector<std::pair<std::string, value::Value>>{
      {"component_type", value::Value("fletching")}, {"mdl_uid", uuid(kU)}, {"weight_gr", value::Value(5000.0)},
      {"uid", uuid(kU7)}, {"deleted_at", value::Value("never read")}, {"variants", value::Value("never read")}});
  const auto f = cat::FletchSpecRead::model_validate_attributes(shared(row));
  // Four lookups that succeed and two that fail make six. Reading deleted_at or variants, or
  // asking for a field twice, would raise the count.
  EXPECT_EQ(row->reads, 6);  // the six declared fields, nothing else
  EXPECT_EQ(f.model_dump_json(),
            std::string("{\"component_type\":\"fletching\",\"mdl_uid\":\"") + kU +
                "\",\"length_in\":null,\"weight_gr\":5000.0,\"center_of_gravity_in\":null,\"uid\":\"" + kU7 + "\"}");
  // Read through its base, the required parent key is the one held.
  const cat::SpecBaseSchema& as_base = f;
  // A derived type that declared its own mdl_uid would hide the base member and leave two separate
  // keys. Reading through the base reference would then show the wrong one.
  EXPECT_EQ(as_base.mdl_uid, ::core::utils::uuid::parse(kU));

  struct Case {
    const char* name;
    std::function<void()> call;
    std::string entries;
  };
  // A null mfr_uid is present but has the wrong type, so it gives uuid_type and not "missing". The
  // wrongly tagged shaft shows that a bad field doesn't stop validation: the unknown key is
  // reported in the same error. In the last case the row's failed lookup of uid turns into
  // "missing".
  const Case cases[] = {
      {"model without mfr_uid",
       [] { cat::ModelRead::model_validate(dict({{"component_type", "nock"}, {"model", "M"}, {"mfr_uid", nullptr},
                                                 {"uid", kU}, {"normalized_model", "m"}})); },
       "uuid_type mfr_uid; "},
      {"shaft tagged nock",
       [] { cat::ShaftSpecRead::model_validate(dict({{"component_type", "nock"}, {"mdl_uid", kU}, {"spine", 400},
                                                     {"gpi", 8.0}, {"uid", kU}, {"zz", 1}})); },
       "literal_error component_type; extra_forbidden zz; "},
      {"link without times",
       [] { cat::CommunityLinkRead::model_validate(dict({{"entity_type", "spec"}, {"local_uid", kU}})); },
       "missing created_at; missing updated_at; "},
      {"row without uid",
       [&] { cat::ManufacturerRead::model_validate_attributes(shared(std::make_shared<Row>(
                 std::vector<std::pair<std::string, value::Value>>{{"name", value::Value("n")},
                                                                   {"normalized_name", value::Value("n")}}))); },
       "missing uid; "},
  };
  // ADD_FAILURE lets the loop go on to the next case, where FAIL would leave the whole test. The
  // trace adds the case name to each message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "validated";
    } catch (const v::ValidationError& e) {
      EXPECT_EQ(entries_of(e), c.entries);
    }
  }
  // The manufacturer drops an unknown key and keeps its normalised name as given.
  const auto m = cat::ManufacturerRead::model_validate(
      dict({{"name", " A "}, {"uid", kU}, {"normalized_name", "NOT normal"}, {"zz", 1}}));
  EXPECT_EQ(m.normalized_name, "NOT normal");
}

// component_type is left out of the input and filled in by the form itself, as the repr expected
// below shows.
std::shared_ptr<const cat::FletchSpecRead> fletch_read() {
  return std::make_shared<const cat::FletchSpecRead>(cat::FletchSpecRead::model_validate(
      dict({{"mdl_uid", kU}, {"weight_gr", 5.0}, {"uid", kU7}})));
}

TEST(CatalogSpecDataAggregate, HoldsWhatItIsGiven) {
  const cat::CatalogSpecData empty(std::nullopt, nullptr, nullptr, nullptr);
  EXPECT_EQ(empty, cat::CatalogSpecData(std::nullopt, nullptr, nullptr, nullptr));
  EXPECT_EQ(empty.repr(), "CatalogSpecData(catalog_last_saved_uuid7=None, mfr=None, model=None, spec=None)");
  const auto spec = fletch_read();
  const cat::CatalogSpecData data(std::nullopt, nullptr, nullptr, spec);
  EXPECT_EQ(data.spec.get(), spec.get());  // shared, not copied
  EXPECT_EQ(data.repr(),
            std::string("CatalogSpecData(catalog_last_saved_uuid7=None, mfr=None, model=None, "
                        "spec=FletchSpecRead(component_type=<ComponentType.FLETCHING: 'fletching'>, mdl_uid=UUID('") +
                kU + "'), length_in=None, weight_gr=5.0, center_of_gravity_in=None, uid=UUID('" + kU7 + "')))");
  // Equal fields of different record types never compare equal.
  const auto shaft = dict({{"mdl_uid", kU}, {"spine", 400}, {"gpi", 8.0}, {"uid", kU7}});
  // The Read input and the base input agree on the parent key, spine and gpi; only the Read input
  // adds a uid.
  auto read_form = std::make_shared<const cat::ShaftSpecRead>(cat::ShaftSpecRead::model_validate(shaft));
  auto base_form = std::make_shared<const cat::ShaftSpecBaseSchema>(cat::ShaftSpecBaseSchema::model_validate(
      dict({{"mdl_uid", kU}, {"spine", 400}, {"gpi", 8.0}})));
  EXPECT_NE(cat::CatalogSpecData(std::nullopt, nullptr, nullptr, read_form),
            cat::CatalogSpecData(std::nullopt, nullptr, nullptr, base_form));
  // The two Read forms are separate objects behind separate pointers, so this equality holds only
  // because the aggregate compares the records and not their addresses.
  EXPECT_EQ(cat::CatalogSpecData(std::nullopt, nullptr, nullptr, read_form),
            cat::CatalogSpecData(std::nullopt, nullptr, nullptr,
                                 std::make_shared<const cat::ShaftSpecRead>(cat::ShaftSpecRead::model_validate(shaft))));
  // Hashable only while it holds no mutable record.
  EXPECT_TRUE(empty.hash().has_value());
  // The aggregate hashes through what it holds, so the error names the record's type and not
  // CatalogSpecData.
  try {
    (void)data.hash();
    FAIL();
  } catch (const ::core::utils::TypeError& e) {
    EXPECT_EQ(e.message(), "unhashable type: 'FletchSpecRead'");
  }
}

// ---------------------------------------------------------------------------
// The entry points as one table.
std::shared_ptr<const cat::CatalogValidationPolicy> narrowed() {
  // The limits go by position, in the order of POLICY_FIELDS, so the two indices below are right
  // only while that table keeps its order. Starting from the defaults leaves the other ten limits
  // as they were.
  auto limits = std::array<double, 12>{};
  for (std::size_t i = 0; i < limits.size(); ++i) limits[i] = cat::validation::POLICY_FIELDS[i].default_limit;
  limits[1] = 100.0;   // max weight
  limits[11] = 10.0;   // max gpi
  return std::make_shared<const cat::CatalogValidationPolicy>(limits);
}

// Each row of the table is one call, and its outcome is folded into one string: the type name of
// the record, "ValidationError: " with its entries, or the type and message of a plain ValueError.
TEST(CatalogValidationEntryPoints, KindsPayloadsAndPolicies) {
  const auto shaft_member = ::vxl_shared::core::enums::to_value(ComponentType::SHAFT);
  // Built under the default policy; 19 gpi is beyond the narrowed 10, never checked again.
  const value::Value default_context = cat::catalog_validation_context();
  v::ValidateOptions with_default;
  // The options keep only a pointer, so the context needs a named variable that outlives the
  // validation calls using it.
  with_default.context = &default_context;
  const auto built = std::make_shared<const cat::ShaftSpecCreate>(
      cat::ShaftSpecCreate::model_validate(dict({{"spine", 400}, {"gpi", 19.0}, {"mdl_uid", kU}}), with_default));
  // This row has the same kind and values as the built Create form but another type, which is
  // enough for the entry point to refuse it with model_type.
  const auto read_row = std::make_shared<const cat::ShaftSpecRead>(
      cat::ShaftSpecRead::model_validate(dict({{"spine", 400}, {"gpi", 19.0}, {"mdl_uid", kU}, {"uid", kU7}})));
  // A null policy stands for the default limits, so the weight of 351 fails both with no policy
  // and with the default one given.
  struct Case {
    const char* name;
    value::Value data;
    std::shared_ptr<const cat::CatalogValidationPolicy> policy;
    std::string outcome;  // type name of the record, or the error
  };
  // The kind is a Value and not a string, so the table can also pass a number, a bool or null
  // under component_type.
  const auto fletch = [](value::Value kind, value::Value weight) {
    return value::Value::dict(value::Dict{{value::Value("component_type"), kind}, {value::Value("weight_gr"), weight}});
  };
  // The kind is matched exactly, without trimming or changing case, and the message quotes the
  // value in Python repr style: text holding a single quote switches to double quotes. A null tag,
  // a mapping view and a plain number all end like an absent tag. The tag picks the form before
  // any field is checked, so a fletching payload tagged shaft lacks spine and gpi and has
  // weight_gr left over. A weight of 101 passes by default and fails the narrowed 100.
  const Case cases[] = {
      {"text", fletch("fletching", 7), nullptr, "FletchSpecCreate"},
      {"member", dict({{"component_type", shaft_member}, {"spine", 400}, {"gpi", 8}}), nullptr, "ShaftSpecCreate"},
      {"capitals", fletch("FLETCHING", 7), nullptr, "ValueError: Unknown component_type: 'FLETCHING'"},
      {"blank-padded", fletch(" fletching", 7), nullptr, "ValueError: Unknown component_type: ' fletching'"},
      {"empty", fletch("", 7), nullptr, "ValueError: Unknown component_type: ''"},
      {"number", fletch(5, 7), nullptr, "ValueError: Unknown component_type: 5"},
      {"bool", fletch(true, 7), nullptr, "ValueError: Unknown component_type: True"},
      {"control", fletch("a\tb'", 7), nullptr, "ValueError: Unknown component_type: \"a\\tb'\""},
      {"null", fletch(nullptr, 7), nullptr, "ValueError: data must contain a 'component_type' field"},
      {"absent", dict({{"weight_gr", 7}}), nullptr, "ValueError: data must contain a 'component_type' field"},
      {"mapping view", value::Value::mappingproxy(value::Dict{{value::Value("component_type"), value::Value("shaft")}}),
       nullptr, "ValueError: data must contain a 'component_type' field"},
      {"not a mapping", value::Value(5), nullptr, "ValueError: data must contain a 'component_type' field"},
      {"fletching tagged shaft", fletch("shaft", 7), nullptr,
       "ValidationError: missing spine; missing gpi; extra_forbidden weight_gr; "},
      {"default policy", fletch("fletching", 351), nullptr, "ValidationError: value_error weight_gr; "},
      {"given default policy", fletch("fletching", 351), cat::default_catalog_validation_policy(),
       "ValidationError: value_error weight_gr; "},
      {"narrowed policy", fletch("fletching", 101), narrowed(), "ValidationError: value_error weight_gr; "},
      {"within the default", fletch("fletching", 101), nullptr, "FletchSpecCreate"},
      {"built Create", shared(built), narrowed(), "ShaftSpecCreate"},
      {"built Read form", shared(read_row), nullptr, "ValidationError: model_type ; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string got;
    try {
      const auto r = cat::validate_catalog_spec_create(c.data, {.policy = c.policy});
      got = r->type_name();
      // Only the built record arrives as an object and returns normally. It has to come back as
      // itself; an equal copy would fail here.
      if (c.data.is_object()) {
        EXPECT_EQ(r.get(), &c.data.as_object());  // the very object
      }
    } catch (const v::ValidationError& e) {
      // Field errors are caught before the general ValueError, so the two kinds of refusal get
      // different outcome strings.
      got = "ValidationError: " + entries_of(e);
    } catch (const ::core::utils::ValueError& e) {
      got = std::string(e.type_name()) + ": " + e.message();
      // An unknown kind keeps the failed enum conversion as its cause. The assertion comes first
      // because std::rethrow_exception must not be given a null pointer.
      if (got.find("Unknown") != std::string::npos) {
        ASSERT_TRUE(e.cause());
        try {
          std::rethrow_exception(e.cause());
        } catch (const ::core::utils::ValueError& cause) {
          EXPECT_NE(cause.message().find("is not a valid ComponentType"), std::string::npos);
        }
      }
    }
    EXPECT_EQ(got, c.outcome);
  }
}

TEST(CatalogValidationEntryPoints, EveryKindAndTheNarrowedLimits) {
  // With nothing but the tag in the payload, each kind is expected to fail on a field it requires.
  // A new kind whose form requires nothing would validate and be reported here.
  for (const auto kind : ::vxl_shared::core::enums::all()) {
    SCOPED_TRACE(std::string(::vxl_shared::core::enums::value(kind)));
    // The empty payload of a kind reaches its own form.
    try {
      cat::validate_catalog_spec_create(dict({{"component_type", std::string(::vxl_shared::core::enums::value(kind))}}));
      ADD_FAILURE();
    } catch (const v::ValidationError& e) {
      const std::string title = e.title();
      // "SpecCreate" has ten characters, so for "ShaftSpecCreate", with fifteen, the comparison
      // starts at position 5.
      EXPECT_EQ(title.substr(title.size() - 10), "SpecCreate");
      EXPECT_NE(title, "");
    }
  }
  const auto policy = narrowed();
  const auto ctx = cat::catalog_validation_context(policy);
  // The context holds the given policy object itself, found under the shared key, and not a copy
  // of its limits.
  EXPECT_EQ(&ctx.as_dict().find(cat::VALIDATION_POLICY_CONTEXT_KEY)->as_object(), policy.get());
  const auto fresh = cat::catalog_validation_context();
  ASSERT_EQ(fresh.as_dict().size(), 1u);
  EXPECT_TRUE(fresh.as_dict().find("validation_policy")->as_object().equals(*cat::default_catalog_validation_policy()));
  // Each call builds a new policy. Both temporaries live until the end of this statement, so their
  // addresses can't be equal through reuse of freed memory.
  EXPECT_NE(cat::default_catalog_validation_policy(), cat::default_catalog_validation_policy());
}

TEST(CatalogValidationEntryPoints, Persistence) {
  // The payload is complete except for mdl_uid, which the Create form allows to be absent. The
  // persistence entry point adds that demand as a plain ValueError, so a ValidationError here
  // would mean the key had become a field error.
  const auto wrap = dict({{"component_type", "wrap"}, {"length_in", 4}, {"weight_gr", 3}, {"width", "w"}});
  try {
    cat::validate_catalog_spec_create_for_persistence(wrap);
    FAIL();
  } catch (const v::ValidationError&) {
    FAIL() << "no field error expected";
  } catch (const ::core::utils::ValueError& e) {
    EXPECT_EQ(e.message(), "WrapSpecCreate requires mdl_uid for persistence");
  }
  // Works on a copy, so wrap still lacks the key when it is copied again for the next case.
  value::Dict with = wrap.as_dict();
  with.set(value::Value("mdl_uid"), value::Value(kU));
  EXPECT_EQ(cat::validate_catalog_spec_create_for_persistence(value::Value::dict(with))->type_name(), "WrapSpecCreate");
  // Field errors first.
  value::Dict bad = wrap.as_dict();
  // This payload has two faults, a negative weight and no mdl_uid. Getting a ValidationError shows
  // that the fields are checked before the key.
  bad.set(value::Value("weight_gr"), value::Value(-1));
  EXPECT_THROW(cat::validate_catalog_spec_create_for_persistence(value::Value::dict(bad), {.policy = narrowed()}),
               v::ValidationError);
  try {
    cat::validate_catalog_model_create_for_persistence(dict({{"component_type", "nock"}, {"model", "M"}}));
    FAIL();
  } catch (const v::ValidationError&) {
    FAIL();
  } catch (const ::core::utils::ValueError& e) {
    EXPECT_EQ(e.message(), "ModelCreate requires mfr_uid for persistence");
  }
  // The unknown key x and the absent mfr_uid are both wrong here, and the field error has to win
  // again.
  EXPECT_THROW(cat::validate_catalog_model_create_for_persistence(dict({{"component_type", "nock"}, {"model", "M"}, {"x", 1}})),
               v::ValidationError);
  const auto ok = cat::validate_catalog_model_create_for_persistence(
      dict({{"component_type", "nock"}, {"model", " M "}, {"mfr_uid", kU}}));
  EXPECT_EQ(ok->normalized_model(), "m");
}

// A built record reaches the persistence check as it is: the very object,
// never checked again under the given policy; another record is refused
// as no payload at all.
TEST(CatalogValidationEntryPoints, BuiltRecordsThroughPersistence) {
  const value::Value default_context = cat::catalog_validation_context();
  v::ValidateOptions with_default;
  with_default.context = &default_context;
  // 19 gpi: within the default limits, beyond the narrowed 10.
  const auto keyed = std::make_shared<const cat::ShaftSpecCreate>(
      cat::ShaftSpecCreate::model_validate(dict({{"spine", 400}, {"gpi", 19.0}, {"mdl_uid", kU}}), with_default));
  // The same shaft without its parent key. It can be built, and only the persistence check objects
  // to it.
  const auto unkeyed = std::make_shared<const cat::ShaftSpecCreate>(
      cat::ShaftSpecCreate::model_validate(dict({{"spine", 400}, {"gpi", 19.0}}), with_default));
  const auto read_row = std::make_shared<const cat::ShaftSpecRead>(
      cat::ShaftSpecRead::model_validate(dict({{"spine", 400}, {"gpi", 19.0}, {"mdl_uid", kU}, {"uid", kU7}})));

  const value::Value keyed_value = shared(keyed);
  // Checking the fields again under the narrowed policy would refuse 19 gpi, so getting the same
  // address back shows that the record passed through untouched.
  EXPECT_EQ(cat::validate_catalog_spec_create_for_persistence(keyed_value, {.policy = narrowed()}).get(),
            &keyed_value.as_object());
  try {
    // Skipping the field checks doesn't skip the key check: a built record without mdl_uid is
    // still refused, and with the key's message, not one about gpi.
    cat::validate_catalog_spec_create_for_persistence(shared(unkeyed), {.policy = narrowed()});
    FAIL();
  } catch (const v::ValidationError&) {
    FAIL() << "no field error expected";
  } catch (const ::core::utils::ValueError& e) {
    EXPECT_EQ(e.message(), "ShaftSpecCreate requires mdl_uid for persistence");
  }
  try {
    cat::validate_catalog_spec_create_for_persistence(shared(read_row));
    FAIL();
  } catch (const v::ValidationError& e) {
    // An assertion and not an expectation, because front() on an empty list is undefined.
    ASSERT_EQ(e.errors().size(), 1u);
    EXPECT_EQ(e.errors().front().type, "model_type");
    // The location is empty because the input as a whole is refused and not one of its fields. The
    // message names the Create form that belongs to the row's own kind.
    EXPECT_TRUE(e.errors().front().loc.empty());
    EXPECT_EQ(e.errors().front().msg, "Input should be a valid dictionary or instance of ShaftSpecCreate");
  }
}

}  // namespace
