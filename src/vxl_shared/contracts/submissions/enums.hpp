#pragma once

// Pure catalog-submission enum contracts: `SubmissionStatus`, the status in
// which the community catalog service reports that it holds a submission.
// Nothing in the system assigns or changes one, and no order of progress is
// defined between the members.
//
// A string enumeration (one constexpr table): in the dynamic value model a
// member equals its value text, hashes and prints as it; member names are
// the values. The eight values are unique (checked at compile time), so each
// names exactly one member. Conversion from text matches the values exactly
// (case and blanks count). Everything here is constant; any number of
// threads may use it.
//
// Throws: `enum_from_text<SubmissionStatus>` ValueError "'x' is not a valid
// SubmissionStatus" for anything but an exact value text.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/utils/validation/enums.hpp"
#include "vxl_shared/contracts/errors/enums.hpp"

namespace vxl_shared::contracts::submissions::enums {

enum class SubmissionStatus : std::uint8_t {
  received,
  in_review,
  approved,
  rejected,
  integrated,
  superseded,
  deleted,
  noop,
};

}  // namespace vxl_shared::contracts::submissions::enums

#define VXL_MEMBER(m) StrEnumMember<E>{E::m, #m, #m}
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::submissions::enums::SubmissionStatus> {
  using E = vxl_shared::contracts::submissions::enums::SubmissionStatus;
  static constexpr std::string_view name = "SubmissionStatus";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  static constexpr std::array members{VXL_MEMBER(received),   VXL_MEMBER(in_review),  VXL_MEMBER(approved),
                                      VXL_MEMBER(rejected),   VXL_MEMBER(integrated), VXL_MEMBER(superseded),
                                      VXL_MEMBER(deleted),    VXL_MEMBER(noop)};
  static_assert(vxl_shared::contracts::detail::unique_values(members), "SubmissionStatus values must be unique");
};
#undef VXL_MEMBER
