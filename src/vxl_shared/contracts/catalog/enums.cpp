/*
 * Checks the three enumeration tables at compile time, then forwards text and type lookups to the
 * validation layer. A table that breaks order or repeats a text stops the build at the
 * static_asserts.
 */
#include "vxl_shared/contracts/catalog/enums.hpp"

namespace vxl_shared::contracts::catalog::enums {

namespace validation = ::core::utils::validation;

namespace {

// A unique enumeration: every member has a value of its own, and the table
// lists the members in declaration order.
template <class E>
constexpr bool unique_in_order() {
  const auto& m = validation::str_enum_traits<E>::members;
  for (std::size_t i = 0; i < m.size(); ++i) {
    // A member's number must equal its index: LENGTH is 9 and stands at index 9, so inserting an
    // enumerator without moving its row fails.
    if (static_cast<std::size_t>(m[i].value) != i) return false;
    // Looking only at earlier rows compares each pair once.
    for (std::size_t j = 0; j < i; ++j)
      if (m[i].text == m[j].text) return false;
  }
  return true;
}
static_assert(unique_in_order<ComponentCatalogDbAttributes>());
static_assert(unique_in_order<CatalogEntityType>());
static_assert(unique_in_order<CommunityLinkState>());

}  // namespace

std::string_view value(CatalogEntityType e) noexcept { return validation::enum_text(e); }
std::string_view value(CommunityLinkState e) noexcept { return validation::enum_text(e); }
std::string_view value(ComponentCatalogDbAttributes e) noexcept { return validation::enum_text(e); }

// The argument only selects the overload; its value is ignored, so any member gives the same
// description.
const ::core::utils::value::EnumType& describe(CatalogEntityType) { return validation::enum_type<CatalogEntityType>(); }
const ::core::utils::value::EnumType& describe(CommunityLinkState) { return validation::enum_type<CommunityLinkState>(); }
const ::core::utils::value::EnumType& describe(ComponentCatalogDbAttributes) {
  return validation::enum_type<ComponentCatalogDbAttributes>();
}

}  // namespace vxl_shared::contracts::catalog::enums
