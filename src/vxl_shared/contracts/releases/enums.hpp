/*
 * Declares the enumerations and, for each, a traits specialisation that links members to their
 * wire texts. The validation layer's enum_text and the records of the update check rely on these
 * tables. A new member needs an entry in both the enumeration and its table, since nothing here
 * checks that the two agree in length.
 */
#pragma once

// The string enumerations of the release pipeline: channels, desktop
// platforms and update verdicts. Each member's name is its value; the
// tables are checked at compile time for two equal values.

#include <array>
#include <string_view>

#include "core/utils/validation/enums.hpp"
#include "vxl_shared/contracts/errors/enums.hpp"

namespace vxl_shared::contracts::releases::enums {

enum class ReleaseChannel { stable, beta };
enum class DesktopPlatform { windows_x64, macos_arm64, macos_x64, linux_x64 };
enum class UpdateAvailability { current, update_available, required_update, unsupported, unavailable, disabled };

}  // namespace vxl_shared::contracts::releases::enums

// The stringised name becomes the wire text, so renaming a member changes the contract:
// VXL_MEMBER(beta) gives {E::beta, "beta", "beta"}. `E` is resolved where the macro is used, so
// each specialisation must define that alias before its table.
#define VXL_MEMBER(m) StrEnumMember<E>{E::m, #m, #m}
// The specialisations stand outside the vxl_shared namespace because a template can be specialised
// only from a namespace that encloses it.
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::releases::enums::ReleaseChannel> {
  using E = vxl_shared::contracts::releases::enums::ReleaseChannel;
  static constexpr std::string_view name = "ReleaseChannel";
  static constexpr std::array members{VXL_MEMBER(stable), VXL_MEMBER(beta)};
  static_assert(vxl_shared::contracts::detail::unique_values(members), "ReleaseChannel values must be unique");
};
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::releases::enums::DesktopPlatform> {
  using E = vxl_shared::contracts::releases::enums::DesktopPlatform;
  static constexpr std::string_view name = "DesktopPlatform";
  static constexpr std::array members{VXL_MEMBER(windows_x64), VXL_MEMBER(macos_arm64), VXL_MEMBER(macos_x64),
                                      VXL_MEMBER(linux_x64)};
  static_assert(vxl_shared::contracts::detail::unique_values(members), "DesktopPlatform values must be unique");
};
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::releases::enums::UpdateAvailability> {
  using E = vxl_shared::contracts::releases::enums::UpdateAvailability;
  static constexpr std::string_view name = "UpdateAvailability";
  static constexpr std::array members{VXL_MEMBER(current),     VXL_MEMBER(update_available), VXL_MEMBER(required_update),
                                      VXL_MEMBER(unsupported), VXL_MEMBER(unavailable),      VXL_MEMBER(disabled)};
  // Two equal texts would leave a lookup by text unable to tell their members apart, so the build
  // stops instead.
  static_assert(vxl_shared::contracts::detail::unique_values(members), "UpdateAvailability values must be unique");
};
#undef VXL_MEMBER
