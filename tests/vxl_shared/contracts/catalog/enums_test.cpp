// The catalog enumerations: members, values, conversion from text and the
// dynamic members as texts.

#include <gtest/gtest.h>

#include "core/utils/errors.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/enums.hpp"

namespace {

namespace pv = core::utils::value;
namespace validation = core::utils::validation;
using namespace vxl_shared::contracts::catalog::enums;

// The member count and the names at both ends are pinned together, so adding, removing or moving a
// member at either end shows up.
TEST(CatalogEnums, MembersAndValues) {
  const auto& attrs = describe(ComponentCatalogDbAttributes{});
  ASSERT_EQ(attrs.size(), 21u);
  EXPECT_EQ(attrs.member_name(0), "UID");
  EXPECT_EQ(attrs.member_name(20), "DELETED_AT");
  // The value text is independent of the member name: LENGTH stands for "length_in", and
  // conversion from text goes by the value.
  EXPECT_EQ(value(ComponentCatalogDbAttributes::LENGTH), "length_in");
  EXPECT_EQ(value(ComponentCatalogDbAttributes::GRAINS_PER_INCH), "gpi");
  EXPECT_EQ(value(ComponentCatalogDbAttributes::MODEL_UID), "mdl_uid");
  EXPECT_EQ(validation::enum_from_text<ComponentCatalogDbAttributes>("length_in"), ComponentCatalogDbAttributes::LENGTH);
  const auto& states = describe(CommunityLinkState{});
  ASSERT_EQ(states.size(), 6u);
  EXPECT_EQ(states.member_name(0), "unlinked");
  EXPECT_EQ(states.member_name(5), "possible_match");
  EXPECT_EQ(describe(CatalogEntityType{}).size(), 3u);
  EXPECT_EQ(validation::enum_from_text<CatalogEntityType>("model"), CatalogEntityType::model);
}

TEST(CatalogEnums, OnlyExactValuesConvert) {
  // "LENGTH" is a member's name and not its value, so it must be refused like the texts that
  // belong to no member.
  for (const char* text : {"LENGTH", "fit_size", "name", "updated_at"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(validation::enum_from_text<ComponentCatalogDbAttributes>(text), core::utils::ValueError);
  }
  // Neither case nor outer spaces are adjusted before the comparison.
  for (const char* text : {"Model", " model", "model "}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(validation::enum_from_text<CatalogEntityType>(text), core::utils::ValueError);
  }
}

// A member held as a dynamic value has to equal its plain text, print as it, and be the same dict
// key.
TEST(CatalogEnums, MembersAreTheirTexts) {
  const pv::Value linked = validation::enum_value(CommunityLinkState::linked);
  EXPECT_EQ(linked, pv::Value("linked"));
  EXPECT_EQ(pv::str(linked), "linked");
  // Equality alone would not show that key lookup agrees, so it is tried both ways: a member
  // stored and its text sought, then a text stored and the member sought.
  pv::Dict by_member;
  by_member.set(linked, pv::Value(1));
  EXPECT_TRUE(by_member.contains(pv::Value("linked")));
  pv::Dict by_text;
  by_text.set(pv::Value("length_in"), pv::Value(2));
  EXPECT_TRUE(by_text.contains(validation::enum_value(ComponentCatalogDbAttributes::LENGTH)));
}

}  // namespace
