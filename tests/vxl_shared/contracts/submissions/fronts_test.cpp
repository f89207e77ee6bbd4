// The submission fronts offer the very entities of their modules: checked
// at compile time; the test below only makes the file part of the suite.

#include <gtest/gtest.h>

#include <type_traits>

#include "vxl_shared.hpp"
#include "vxl_shared/contracts.hpp"
#include "vxl_shared/contracts/submissions.hpp"
#include "vxl_shared/contracts/submissions/versions.hpp"
#include "vxl_shared/contracts/submissions/versions/v1.hpp"
#include "vxl_shared/contracts/submissions/versions/v2.hpp"
#include "vxl_shared/contracts/submissions/versions/v3.hpp"

namespace {

namespace subs = ::vxl_shared::contracts::submissions;
namespace ver = subs::versions;
namespace m1 = ver::v1::models;
namespace m2 = ver::v2::models;
namespace m3 = ver::v3::models;
namespace ep = subs::validation_entrypoints;
namespace vc = ::vxl_shared::contracts;

// True only for the very same type. A front that offers a name through a using-declaration or an
// alias passes, while a struct declared anew with identical members is a distinct type and fails
// the build.
template <class A, class B>
constexpr bool same = std::is_same_v<A, B>;
// Compares two addresses at compile time, so it tells a re-exported constant or function from a
// copy. A and B are deduced separately, and pointers to unrelated types do not compare, so a front
// that offers something of another type fails to compile rather than giving false.
template <class A, class B>
constexpr bool one(A a, B b) {
  // A copied constant holding 2 would equal the module's 2 by value but sit at another address,
  // which is what this catches.
  return a == b;
}

// The version packages.
static_assert(one(&ver::v1::SUBMISSION_CONTRACT_VERSION, &m1::SUBMISSION_CONTRACT_VERSION));
// Version 1 has its few checks written out here and does not go through the macro below.
static_assert(same<ver::v1::V1ComponentType, m1::V1ComponentType> && same<ver::v1::V1EntityType, m1::V1EntityType>);
static_assert(same<ver::v1::V1SubmissionCreateRequest, m1::V1SubmissionCreateRequest>);
// Token pasting puts N into the namespace and into the name: with N = 2 the second assertion
// compares ver::v2::V2ComponentType with m2::V2ComponentType. One use gives 21 assertions, the
// constant by address and the other twenty by type. The last one carries its own semicolon, so a
// use needs none. A name added to a version package is checked only once it has a line here, and
// that line must then hold for both 2 and 3.
#define VXL_SAME_21(N)                                                                                               \
  static_assert(one(&ver::v##N::V##N##_SUBMISSION_CONTRACT_VERSION, &m##N::V##N##_SUBMISSION_CONTRACT_VERSION));     \
  static_assert(same<ver::v##N::V##N##ComponentType, m##N::V##N##ComponentType>);                                   \
  static_assert(same<ver::v##N::V##N##EntityType, m##N::V##N##EntityType>);                                         \
  static_assert(same<ver::v##N::V##N##FrontCollarSpecSubmissionCreate, m##N::V##N##FrontCollarSpecSubmissionCreate>); \
  static_assert(same<ver::v##N::V##N##FletchSpecSubmissionCreate, m##N::V##N##FletchSpecSubmissionCreate>);         \
  static_assert(same<ver::v##N::V##N##ManufacturerItem, m##N::V##N##ManufacturerItem>);                             \
  static_assert(same<ver::v##N::V##N##ManufacturerSubmissionCreate, m##N::V##N##ManufacturerSubmissionCreate>);     \
  static_assert(same<ver::v##N::V##N##ModelItem, m##N::V##N##ModelItem>);                                           \
  static_assert(same<ver::v##N::V##N##ModelSubmissionCreate, m##N::V##N##ModelSubmissionCreate>);                   \
  static_assert(same<ver::v##N::V##N##NockBushingSpecSubmissionCreate, m##N::V##N##NockBushingSpecSubmissionCreate>); \
  static_assert(same<ver::v##N::V##N##NockCollarSpecSubmissionCreate, m##N::V##N##NockCollarSpecSubmissionCreate>); \
  static_assert(same<ver::v##N::V##N##NockSpecSubmissionCreate, m##N::V##N##NockSpecSubmissionCreate>);             \
  static_assert(same<ver::v##N::V##N##PointAdapterSpecSubmissionCreate, m##N::V##N##PointAdapterSpecSubmissionCreate>); \
  static_assert(same<ver::v##N::V##N##PointSpecSubmissionCreate, m##N::V##N##PointSpecSubmissionCreate>);           \
  static_assert(same<ver::v##N::V##N##ShaftSpecSubmissionCreate, m##N::V##N##ShaftSpecSubmissionCreate>);           \
  static_assert(same<ver::v##N::V##N##SpecCreate, m##N::V##N##SpecCreate>);                                         \
  static_assert(same<ver::v##N::V##N##SpecItem, m##N::V##N##SpecItem>);                                             \
  static_assert(same<ver::v##N::V##N##SubmissionCreateRequest, m##N::V##N##SubmissionCreateRequest>);               \
  static_assert(same<ver::v##N::V##N##SubmissionItem, m##N::V##N##SubmissionItem>);                                 \
  static_assert(same<ver::v##N::V##N##WeightSpecSubmissionCreate, m##N::V##N##WeightSpecSubmissionCreate>);         \
  static_assert(same<ver::v##N::V##N##WrapSpecSubmissionCreate, m##N::V##N##WrapSpecSubmissionCreate>);
// Both versions must offer the full list; a name found in only one of them would stop the other
// expansion from compiling.
VXL_SAME_21(2)
VXL_SAME_21(3)
#undef VXL_SAME_21
static_assert(one(&ver::V2_SUBMISSION_CONTRACT_VERSION, &m2::V2_SUBMISSION_CONTRACT_VERSION));
// From here the enclosing versions namespace is checked against the models directly, without
// passing through the v2 or v3 package, so a wrong re-export at this level is caught on its own.
static_assert(same<ver::V2ComponentType, m2::V2ComponentType> && same<ver::V2EntityType, m2::V2EntityType>);
static_assert(same<ver::V2PointSpecSubmissionCreate, m2::V2PointSpecSubmissionCreate>);
static_assert(same<ver::V2SubmissionCreateRequest, m2::V2SubmissionCreateRequest>);
static_assert(one(&ver::V3_SUBMISSION_CONTRACT_VERSION, &m3::V3_SUBMISSION_CONTRACT_VERSION));
static_assert(same<ver::V3SubmissionCreateRequest, m3::V3SubmissionCreateRequest>);
// The address checks would still hold if a module changed its number, since both sides would
// change together. This assertion pins the values themselves to 1, 2 and 3.
static_assert(m1::SUBMISSION_CONTRACT_VERSION == 1 && m2::V2_SUBMISSION_CONTRACT_VERSION == 2 &&
              m3::V3_SUBMISSION_CONTRACT_VERSION == 3);

// The submission package front, and the same names in the contracts front.
#define VXL_SAME_TYPE(name, module)                                          \
  static_assert(same<subs::name, subs::module::name>, #name " of " #module); \
  static_assert(same<vc::name, subs::module::name>, #name " of the contracts front");
// Each use checks two fronts against the module named second. Here
// subs::FletchSpecSubmissionCreate and vc::FletchSpecSubmissionCreate must both be
// subs::create_payloads::FletchSpecSubmissionCreate, and a failure of the first reads
// "FletchSpecSubmissionCreate of create_payloads".
VXL_SAME_TYPE(FletchSpecSubmissionCreate, create_payloads)
VXL_SAME_TYPE(FrontCollarSpecSubmissionCreate, create_payloads)
VXL_SAME_TYPE(ManufacturerSubmissionCreate, create_payloads)
VXL_SAME_TYPE(ModelSubmissionCreate, create_payloads)
VXL_SAME_TYPE(NockBushingSpecSubmissionCreate, create_payloads)
VXL_SAME_TYPE(NockCollarSpecSubmissionCreate, create_payloads)
VXL_SAME_TYPE(NockSpecSubmissionCreate, create_payloads)
VXL_SAME_TYPE(PointAdapterSpecSubmissionCreate, create_payloads)
VXL_SAME_TYPE(PointSpecSubmissionCreate, create_payloads)
VXL_SAME_TYPE(ShaftSpecSubmissionCreate, create_payloads)
VXL_SAME_TYPE(WeightSpecSubmissionCreate, create_payloads)
VXL_SAME_TYPE(WrapSpecSubmissionCreate, create_payloads)
VXL_SAME_TYPE(SubmissionStatus, enums)
VXL_SAME_TYPE(ManufacturerItem, items)
VXL_SAME_TYPE(ModelItem, items)
VXL_SAME_TYPE(SpecCreate, items)
VXL_SAME_TYPE(SpecItem, items)
VXL_SAME_TYPE(SubmissionItemBase, items)
VXL_SAME_TYPE(SubmissionItemDto, items)
VXL_SAME_TYPE(SubmissionCreateRequest, requests)
VXL_SAME_TYPE(SubmissionResponse, responses)
#undef VXL_SAME_TYPE
static_assert(same<subs::V2SubmissionCreateRequest, m2::V2SubmissionCreateRequest> &&
              same<vc::V2SubmissionCreateRequest, m2::V2SubmissionCreateRequest>);
// The request types with a version prefix come from the version models, whereas the plain
// SubmissionCreateRequest above is the one from requests.
static_assert(same<subs::V3SubmissionCreateRequest, m3::V3SubmissionCreateRequest> &&
              same<vc::V3SubmissionCreateRequest, m3::V3SubmissionCreateRequest>);
// The constant without a prefix is version 1's in both fronts, so it stays 1 although versions 2
// and 3 are offered beside it.
static_assert(one(&subs::SUBMISSION_CONTRACT_VERSION, &m1::SUBMISSION_CONTRACT_VERSION) &&
              one(&vc::SUBMISSION_CONTRACT_VERSION, &m1::SUBMISSION_CONTRACT_VERSION));
static_assert(one(&subs::V2_SUBMISSION_CONTRACT_VERSION, &m2::V2_SUBMISSION_CONTRACT_VERSION) &&
              one(&vc::V2_SUBMISSION_CONTRACT_VERSION, &m2::V2_SUBMISSION_CONTRACT_VERSION));
static_assert(one(&subs::V3_SUBMISSION_CONTRACT_VERSION, &m3::V3_SUBMISSION_CONTRACT_VERSION) &&
              one(&vc::V3_SUBMISSION_CONTRACT_VERSION, &m3::V3_SUBMISSION_CONTRACT_VERSION));
// Functions are compared by address too. Taking the address of an overloaded name leaves the
// template parameter undeduced, so a second overload of one of these functions would stop this
// from compiling.
static_assert(one(&subs::serialize_submission_create_request, &ep::serialize_submission_create_request) &&
              one(&vc::serialize_submission_create_request, &ep::serialize_submission_create_request));
static_assert(one(&subs::validate_submission_create_request, &ep::validate_submission_create_request) &&
              one(&vc::validate_submission_create_request, &ep::validate_submission_create_request));
// Both fronts are compared with the entry point itself and not with each other, so a failure shows
// a departure from the module.
static_assert(one(&subs::validate_submission_spec_create, &ep::validate_submission_spec_create) &&
              one(&vc::validate_submission_spec_create, &ep::validate_submission_spec_create));

// The root front's last run.
static_assert(one(&vxl_shared::V3_SUBMISSION_CONTRACT_VERSION, &m3::V3_SUBMISSION_CONTRACT_VERSION));
// The root namespace is checked only on these few names; the wider lists above cover the
// submissions and contracts fronts.
static_assert(same<vxl_shared::V3SubmissionCreateRequest, m3::V3SubmissionCreateRequest>);
static_assert(one(&vxl_shared::serialize_submission_create_request, &ep::serialize_submission_create_request));

// Has nothing to check at run time: if this file compiled, the assertions above already held.
TEST(SubmissionFronts, OfferTheirModulesEntities) { SUCCEED(); }

}  // namespace
