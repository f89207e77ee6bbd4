/*
 * Checks that each component type keeps one text through its tables, lookups, formatting, dynamic
 * values and model validation. Typed members enter the dynamic model through to_value and come
 * back through from_value, and both a member and its plain text must lead to the same kind. The
 * enumeration tools are more lenient than the exact lookups, and a small model at the end shows
 * which of these rules a validated field follows. The tests pass no state to one another.
 */
#include "vxl_shared/core/enums.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/validation.hpp"
#include "vxl_shared/core/tools/enum_tools.hpp"

namespace {

namespace value = core::utils::value;
using vxl_shared::core::enums::ComponentType;
namespace enums = vxl_shared::core::enums;

TEST(ComponentType, TablesListTenKindsInDeclarationOrder) {
  const auto& kinds = enums::all();
  ASSERT_EQ(kinds.size(), 10u);
  EXPECT_EQ(enums::value(kinds.front()), "fletching");
  EXPECT_EQ(enums::value(kinds.back()), "weight");
  std::set<std::string_view> values;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // A member's number is its index, and the label table follows the same order. A kind inserted
    // in one place only would shift every later label.
    EXPECT_EQ(static_cast<std::size_t>(kinds[i]), i);
    EXPECT_EQ(enums::COMPONENT_TYPE_LABELS[i].kind, kinds[i]);
    values.insert(enums::value(kinds[i]));
  }
  // The set drops repeated texts, so ten remain only if no two kinds share one.
  EXPECT_EQ(values.size(), 10u);
  EXPECT_EQ(enums::value(ComponentType::FRONT_COLLAR), "front_collar");
  EXPECT_EQ(enums::label(ComponentType::FRONT_COLLAR), "Front Collar");
  EXPECT_EQ(enums::label(ComponentType::POINT_ADAPTER), "Point Adapter");
  EXPECT_EQ(enums::name(ComponentType::NOCK_COLLAR), "NOCK_COLLAR");
  EXPECT_EQ(fmt::format("{}", ComponentType::POINT_ADAPTER), "point_adapter");
  // The width applies to the member's text: five letters in seven columns leave two spaces in
  // front.
  EXPECT_EQ(fmt::format("[{:>7}]", ComponentType::SHAFT), "[  shaft]");
}

TEST(ComponentType, LookupByValueIsExactAndByNameToo) {
  EXPECT_EQ(enums::from_value("shaft"), ComponentType::SHAFT);
  EXPECT_EQ(enums::from_name("NOCK_COLLAR"), ComponentType::NOCK_COLLAR);
  // Wrong case, stray spaces, the member's name and the empty text are all refused, because this
  // lookup neither trims nor folds.
  for (const char* text : {"Shaft", "shaft ", " shaft", "SHAFT", ""}) {
    SCOPED_TRACE(text);
    try {
      enums::from_value(text);
      FAIL() << "accepted";
    } catch (const core::utils::ValueError& e) {
      // The refused text is quoted as Python does it, so the empty string appears as two quotes
      // and the spaces stay visible.
      EXPECT_EQ(e.message(), core::utils::py_repr(text) + " is not a valid ComponentType");
    }
  }
  // "shaft" is a value and not a name. A failed name lookup is a KeyError, while a failed value
  // lookup is a ValueError.
  EXPECT_THROW(enums::from_name("shaft"), core::utils::KeyError);
  // Over the dynamic model: a member, its text; not a number or another enumeration's member.
  EXPECT_EQ(enums::from_value(enums::to_value(ComponentType::WRAP)), ComponentType::WRAP);
  EXPECT_EQ(enums::from_value(value::Value("wrap")), ComponentType::WRAP);
  try {
    enums::from_value(value::Value(5));
    FAIL() << "accepted";
  } catch (const core::utils::ValueError& e) {
    // A number is shown without quotes, which tells 5 from the text '5'.
    EXPECT_EQ(e.message(), "5 is not a valid ComponentType");
  }
}

TEST(ComponentType, MembersAreTheirTextInTheDynamicModel) {
  const value::Value shaft = enums::to_value(ComponentType::SHAFT);
  EXPECT_TRUE(shaft == value::Value("shaft"));
  EXPECT_FALSE(shaft == value::Value("SHAFT"));
  // A member equals its text, so both must hash alike; otherwise a dictionary keyed by members
  // would miss a lookup by text.
  EXPECT_EQ(value::hash(shaft), value::hash(value::Value("shaft")));
  EXPECT_EQ(value::str(shaft), "shaft");
  EXPECT_EQ(value::repr(shaft), "<ComponentType.SHAFT: 'shaft'>");
  EXPECT_EQ(shaft.type_name(), "ComponentType");
  const auto& type = enums::component_type_enum();
  EXPECT_EQ(type.description(), "Primary component types used in arrow building.");
  EXPECT_EQ(type.size(), 10u);

  // Tables keyed by members are found by the text.
  const value::Value& labels = enums::component_type_labels();
  ASSERT_EQ(labels.as_dict().size(), 10u);
  // The stored key is a member and the key sought is plain text. The lookup works only through the
  // shared equality and hash.
  const value::Value* found = labels.as_dict().find(value::Value("front_collar"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->as_text(), "Front Collar");
  EXPECT_EQ(labels.as_dict().items().front().first, enums::to_value(ComponentType::FLETCHING));
}

TEST(ComponentType, TypedLookupsThroughTheEnumerationTools) {
  using vxl_shared::core::tools::enum_tools::to_enum;
  using vxl_shared::core::tools::enum_tools::to_enum_ci;
  // to_enum trims the text and takes a value or a member name. to_enum_ci also ignores case.
  // "Shaft" is neither an exact value nor a name, so to_enum refuses it.
  EXPECT_EQ(to_enum<ComponentType>(" shaft "), ComponentType::SHAFT);
  EXPECT_EQ(to_enum<ComponentType>("NOCK_BUSHING"), ComponentType::NOCK_BUSHING);
  EXPECT_EQ(to_enum_ci<ComponentType>(" Point_Adapter "), ComponentType::POINT_ADAPTER);
  EXPECT_THROW(to_enum<ComponentType>("Shaft"), core::utils::ValueError);
}

// The smallest model with a component type in it: fields() ties the key "kind" to the member that
// validation fills and a dump reads.
struct Part : core::utils::validation::Model<Part> {
  static constexpr std::string_view model_name = "Part";
  ComponentType kind = ComponentType::SHAFT;
  static constexpr auto fields() { return std::tuple{core::utils::validation::field("kind", &Part::kind)}; }
};

TEST(ComponentType, ValidatesAsAFieldByValueText) {
  EXPECT_EQ(Part::model_validate(value::Value::dict({{value::Value("kind"), value::Value("nock")}})).kind,
            ComponentType::NOCK);
  const Part p = Part::model_validate(value::Value::dict({{value::Value("kind"), enums::to_value(ComponentType::WRAP)}}));
  EXPECT_EQ(p.kind, ComponentType::WRAP);
  // A default dump keeps the enumeration member, while JSON mode below reduces it to its plain
  // text.
  EXPECT_EQ(value::repr(p.model_dump().as_dict().items().front().second), "<ComponentType.WRAP: 'wrap'>");
  core::utils::validation::DumpOptions json;
  json.json_mode = true;
  EXPECT_EQ(p.model_dump(json).as_dict().find("kind")->as_text(), "wrap");
  // A field accepts the value text only. The member name, which to_enum would take, is a
  // validation error here.
  EXPECT_THROW(Part::model_validate(value::Value::dict({{value::Value("kind"), value::Value("SHAFT")}})),
               core::utils::validation::ValidationError);
}

}  // namespace
