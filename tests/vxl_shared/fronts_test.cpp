// The package fronts offer the very entities of their modules, and not the
// names they leave out. Checked when this file compiles.

#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>

#include "core/database/dtos.hpp"
#include "vxl_shared.hpp"

namespace {

namespace vc = vxl_shared::core;
namespace vdb = vxl_shared::core::database;
namespace ct = vxl_shared::core::tools;
namespace cv = vxl_shared::core::validation;
using Value = core::utils::value::Value;

// The comparison is exact, const included: a front that declared its own look-alike struct would
// fail, and so would `Absent` against `const Absent`, which matters for the lookups at the end.
template <class A, class B>
constexpr bool same = std::is_same_v<A, B>;
// The same address: one function or constant.
template <class T>
constexpr bool one(T a, T b) {
  // Both arguments must deduce the same `T`, so a differing signature or constant type fails to
  // compile before any address is compared. An overloaded name gives nothing to deduce from, which
  // is why some callers cast first.
  return a == b;
}

// Types: one entity through every front.
static_assert(same<vxl_shared::UidMixin, vdb::mixins::uid_mixin::UidMixin>);
static_assert(same<vc::UidMixin, vdb::mixins::UidMixin> && same<vdb::UidMixin, vdb::mixins::uid_mixin::UidMixin>);
static_assert(same<vxl_shared::UpdatedAtMixin, vdb::mixins::updated_at_mixin::UpdatedAtMixin>);
static_assert(same<vxl_shared::SoftDeleteMixin, vdb::mixins::soft_delete_mixin::SoftDeleteMixin>);
static_assert(same<vxl_shared::ReprMixin, vdb::mixins::repr_mixin::ReprMixin>);
static_assert(same<vxl_shared::AsDictMixin, vdb::mixins::as_dict_mixin::AsDictMixin>);
static_assert(same<vxl_shared::ScaledIntFloat, vdb::types::scaled_int_float::ScaledIntFloat>);
static_assert(same<vxl_shared::UuidV7Blob, vdb::types::UuidV7Blob> && same<vdb::UuidV7Blob, vc::UuidV7Blob>);
static_assert(same<vxl_shared::ComponentType, vc::enums::ComponentType>);
static_assert(same<vxl_shared::MeasurementKind, vc::measurements::MeasurementKind>);
static_assert(same<vxl_shared::MeasurementPrecision, vc::measurements::MeasurementPrecision>);
static_assert(same<vxl_shared::FloatRange, cv::ranges::FloatRange> && same<vxl_shared::IntRange, cv::ranges::IntRange>);
// The help-link contracts: one type through the root, both desktop fronts
// and their defining module.
namespace hl = vxl_shared::contracts::help_links;
// Each clause compares with the defining module's type, so together they also make the fronts
// equal to one another. One assertion per contract type lets a failure point at the type that
// diverged.
static_assert(same<vxl_shared::HelpLinkCapability, hl::HelpLinkCapability> &&
              same<vxl_shared::desktop::HelpLinkCapability, hl::HelpLinkCapability> &&
              same<vxl_shared::desktop::help_links::HelpLinkCapability, hl::HelpLinkCapability>);
static_assert(same<vxl_shared::HelpLinkStatus, hl::HelpLinkStatus> &&
              same<vxl_shared::desktop::HelpLinkStatus, hl::HelpLinkStatus> &&
              same<vxl_shared::desktop::help_links::HelpLinkStatus, hl::HelpLinkStatus>);
static_assert(same<vxl_shared::HelpLinkRequest, hl::HelpLinkRequest> &&
              same<vxl_shared::desktop::HelpLinkRequest, hl::HelpLinkRequest> &&
              same<vxl_shared::desktop::help_links::HelpLinkRequest, hl::HelpLinkRequest>);
static_assert(same<vxl_shared::HelpLinkResponse, hl::HelpLinkResponse> &&
              same<vxl_shared::desktop::HelpLinkResponse, hl::HelpLinkResponse> &&
              same<vxl_shared::desktop::help_links::HelpLinkResponse, hl::HelpLinkResponse>);
// Here the name is applied to a concrete DTO instead of being compared: this shows that the front
// offers it and that it accepts `DbAttributes`, not that two fronts share one entity.
static_assert(vxl_shared::DbAttributesLike<core::database::dtos::DbAttributes>);
static_assert(vc::DbAttributesLike<core::database::dtos::DbAttributes>);

// Operations and constants: the same addresses, and the operation where a
// module bears its name.
static_assert(one(&vxl_shared::uuid7, &vdb::types::uuid7) &&
              one(&vdb::uuid7, &vdb::types::uuid7));
// The cast selects the overload that takes no arguments and returns `Uuid`; any other signature
// stops the build here.
static_assert(one(static_cast<core::utils::uuid::Uuid (*)()>(&vc::uuid7), &vdb::types::uuid7));
// Addresses are compared, not values: a front holding its own copy of a constant would fail even
// though both copies were equal.
static_assert(one(&vxl_shared::NAMING, &vdb::naming_conventions::NAMING));
static_assert(one(&vxl_shared::WEIGHT_MULTIPLIER, &vdb::definitions::WEIGHT_MULTIPLIER));
static_assert(one(&vxl_shared::LENGTH_MULTIPLIER, &vdb::definitions::LENGTH_MULTIPLIER));
// Checked through core because the root front leaves this name out, as the lookups below confirm.
static_assert(one(&vc::COMPONENT_TYPE_LABELS, &vc::enums::COMPONENT_TYPE_LABELS));
static_assert(one(&vxl_shared::MEASUREMENT_FIELD_NAMES, &vc::measurements::MEASUREMENT_FIELD_NAMES));
static_assert(one(&vxl_shared::canonical_json_hash, &ct::canonical_json_hash));
static_assert(one(&vxl_shared::signing_string, &ct::signing_string));
using ToBool = bool (*)(const Value&) noexcept;
// `noexcept` is part of a function's type, so the cast also fails if either function loses that
// promise.
static_assert(one(static_cast<ToBool>(&vxl_shared::to_bool), static_cast<ToBool>(&ct::to_bool)));
static_assert(one(&vxl_shared::to_jsonable, &ct::to_jsonable) &&
              one(&vxl_shared::sha256_bytes, &ct::sha256_bytes));
using Normalize = std::string (*)(std::string_view);
// Default arguments do not count in a function's type: only an overload declared with exactly one
// `std::string_view` parameter matches.
static_assert(one(static_cast<Normalize>(&vxl_shared::string_normalize),
                  static_cast<Normalize>(&ct::string_tools::string_normalize)));
static_assert(one(&vxl_shared::ParsedFloat, &cv::tools::ParsedFloat) &&
              one(&vc::OptionalNonNegativeParsedFloat, &cv::tools::OptionalNonNegativeParsedFloat));
// Only the address is taken, so the import itself never runs.
static_assert(one(&vxl_shared::import_all_models, &vdb::tools::import_tools::import_all_models));
using MakeSaenum = std::shared_ptr<const vdb::tools::SaEnum> (*)(const core::utils::value::EnumType&,
                                                              vdb::tools::SaEnumOptions);
static_assert(one(static_cast<MakeSaenum>(&vxl_shared::make_saenum), static_cast<MakeSaenum>(&vdb::tools::make_saenum)));
// A version bump must change this literal too, or the test stops compiling.
static_assert(vxl_shared::VERSION == "2.1.0");

// Names a front leaves out: looked up beside a stand-in of the same name, a
// name the front offered would make the lookup ambiguous and this file fail
// to compile.
namespace stand_in {
struct Absent {};
inline constexpr Absent normalize_fit_size{};
inline constexpr Absent normalize_shaft{};
// Core does offer this name and the next. Bringing both into `probe_core` is still harmless, since
// two using-directives clash only when the name is looked up.
inline constexpr Absent COMPONENT_TYPE_LABELS{};
inline constexpr Absent OptionalNonNegativeParsedFloat{};
}  // namespace stand_in
namespace probe_validation {
using namespace vxl_shared::core::validation;
using namespace stand_in;
}  // namespace probe_validation
namespace probe_core {
using namespace vxl_shared::core;
using namespace stand_in;
}  // namespace probe_core
namespace probe_root {
using namespace vxl_shared;
using namespace stand_in;
}  // namespace probe_root
static_assert(same<decltype(probe_validation::normalize_fit_size), const stand_in::Absent>);
static_assert(same<decltype(probe_validation::normalize_shaft), const stand_in::Absent>);
static_assert(same<decltype(probe_core::normalize_fit_size), const stand_in::Absent>);
static_assert(same<decltype(probe_core::normalize_shaft), const stand_in::Absent>);
static_assert(same<decltype(probe_root::normalize_fit_size), const stand_in::Absent>);
// Lookup follows nested using-directives, so this also fails if the root front pulls in core
// wholesale instead of choosing its names.
static_assert(same<decltype(probe_root::COMPONENT_TYPE_LABELS), const stand_in::Absent>);
static_assert(same<decltype(probe_root::OptionalNonNegativeParsedFloat), const stand_in::Absent>);

TEST(PackageFronts, AMemberThroughEveryFrontIsOneMember) {
  const Value a = vc::enums::to_value(vxl_shared::ComponentType::SHAFT);
  const Value b = vc::enums::to_value(vc::ComponentType::SHAFT);
  EXPECT_TRUE(a == b);
  // Type and index are checked apart from `==`, so a failure shows which part of the enum value
  // differs.
  EXPECT_EQ(a.as_enum().type, b.as_enum().type);
  EXPECT_EQ(a.as_enum().index, b.as_enum().index);
  // The front's uuid7 makes identifiers.
  EXPECT_EQ(core::utils::uuid::version(vxl_shared::uuid7()), 7);
}

}  // namespace
