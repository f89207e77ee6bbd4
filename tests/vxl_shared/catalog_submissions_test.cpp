// The catalog submissions fronts (the package, its dtos package with its
// four modules, its enums module, and the root run taken from them) offer
// the very types of the submission contracts. Checked when this file
// compiles; the names left out are checked by the front_offers_* compile
// tests.

#include <type_traits>

#include "vxl_shared.hpp"
#include "vxl_shared/catalog_submissions.hpp"
#include "vxl_shared/catalog_submissions/dtos.hpp"
#include "vxl_shared/catalog_submissions/enums.hpp"
#include "vxl_shared/contracts/submissions/create_payloads.hpp"
#include "vxl_shared/contracts/submissions/enums.hpp"
#include "vxl_shared/contracts/submissions/items.hpp"
#include "vxl_shared/contracts/submissions/requests.hpp"
#include "vxl_shared/contracts/submissions/responses.hpp"

namespace {

namespace cs = vxl_shared::catalog_submissions;
namespace payloads = vxl_shared::contracts::submissions::create_payloads;
namespace items = vxl_shared::contracts::submissions::items;
namespace requests = vxl_shared::contracts::submissions::requests;
namespace responses = vxl_shared::contracts::submissions::responses;
namespace senums = vxl_shared::contracts::submissions::enums;

// Exact type identity, not likeness: an alias of the contract type passes, while a separate class
// with the same members, a derived class or a const version gives false. The type checks below go
// through it, so a front that declared its own copy of a contract type would stop the compile.
template <class A, class B>
constexpr bool same = std::is_same_v<A, B>;

// The twelve create payloads, through the module and through the dtos package.
template <class M>
constexpr bool payloads_of() {
  // M is a struct whose twelve member aliases name the types to test. The names depend on M, hence
  // the typename before each. The results are joined with &&, so one alias that leads elsewhere
  // makes the whole answer false, and being constexpr the function can be asked inside a
  // static_assert.
  return same<typename M::FrontCollar, payloads::FrontCollarSpecSubmissionCreate> &&
         same<typename M::Manufacturer, payloads::ManufacturerSubmissionCreate> &&
         same<typename M::Model, payloads::ModelSubmissionCreate> &&
         same<typename M::NockBushing, payloads::NockBushingSpecSubmissionCreate> &&
         same<typename M::Nock, payloads::NockSpecSubmissionCreate> &&
         same<typename M::PointAdapter, payloads::PointAdapterSpecSubmissionCreate> &&
         same<typename M::Point, payloads::PointSpecSubmissionCreate> &&
         same<typename M::NockCollar, payloads::NockCollarSpecSubmissionCreate> &&
         same<typename M::Shaft, payloads::ShaftSpecSubmissionCreate> &&
         same<typename M::Fletch, payloads::FletchSpecSubmissionCreate> &&
         same<typename M::Weight, payloads::WeightSpecSubmissionCreate> &&
         same<typename M::Wrap, payloads::WrapSpecSubmissionCreate>;
}
// A namespace cannot be a template argument, so this macro turns one into a type: it pastes ns
// before twelve class names and keeps them as aliases. The alias names must match those
// payloads_of asks for. A class that ns does not offer is already an error at its using line,
// before any comparison. The closing semicolon is left to the place of use.
#define VXL_PAYLOADS_OF(Name, ns)                               \
  struct Name {                                                    \
    using FrontCollar = ns::FrontCollarSpecSubmissionCreate;    \
    using Manufacturer = ns::ManufacturerSubmissionCreate;      \
    using Model = ns::ModelSubmissionCreate;                    \
    using NockBushing = ns::NockBushingSpecSubmissionCreate;    \
    using Nock = ns::NockSpecSubmissionCreate;                  \
    using PointAdapter = ns::PointAdapterSpecSubmissionCreate;  \
    using Point = ns::PointSpecSubmissionCreate;                \
    using NockCollar = ns::NockCollarSpecSubmissionCreate;      \
    using Shaft = ns::ShaftSpecSubmissionCreate;                \
    using Fletch = ns::FletchSpecSubmissionCreate;              \
    using Weight = ns::WeightSpecSubmissionCreate;              \
    using Wrap = ns::WrapSpecSubmissionCreate;                  \
  }
// Takes the names from the single module, one level deeper than the next struct does.
VXL_PAYLOADS_OF(ModulePayloads, cs::dtos::catalog_create_payloads);
// Takes them from the package itself, so a name that dtos stops passing on is an error here even
// while the module still has it.
VXL_PAYLOADS_OF(PackagePayloads, cs::dtos);
#undef VXL_PAYLOADS_OF
// Both structs are asked, because the module and the package can go wrong independently.
static_assert(payloads_of<ModulePayloads>() && payloads_of<PackagePayloads>());

// The item, request and response modules.
static_assert(same<cs::dtos::submission_item::ManufacturerItem, items::ManufacturerItem> &&
              same<cs::dtos::submission_item::ModelItem, items::ModelItem> &&
              same<cs::dtos::submission_item::SpecCreate, items::SpecCreate> &&
              same<cs::dtos::submission_item::SpecItem, items::SpecItem> &&
              same<cs::dtos::submission_item::SubmissionItemBase, items::SubmissionItemBase> &&
              same<cs::dtos::submission_item::SubmissionItemDto, items::SubmissionItemDto>);
// The request type is compared here through its own module, and below through dtos, the package
// front and the root, so the assertion that fails shows at which level the name went astray.
static_assert(same<cs::dtos::submission_create_request::SubmissionCreateRequest, requests::SubmissionCreateRequest>);
static_assert(same<cs::dtos::submission_create_response::SubmissionResponse, responses::SubmissionResponse>);
// The enumeration is reached through the enums module; the dtos checks that follow do not include
// it.
static_assert(same<cs::enums::SubmissionStatus, senums::SubmissionStatus>);

// The dtos package and the package front.
static_assert(same<cs::dtos::SpecCreate, items::SpecCreate> && same<cs::dtos::SpecItem, items::SpecItem> &&
              same<cs::dtos::SubmissionItemDto, items::SubmissionItemDto> &&
              same<cs::dtos::ManufacturerItem, items::ManufacturerItem> &&
              same<cs::dtos::ModelItem, items::ModelItem> &&
              same<cs::dtos::SubmissionItemBase, items::SubmissionItemBase> &&
              same<cs::dtos::SubmissionCreateRequest, requests::SubmissionCreateRequest> &&
              same<cs::dtos::SubmissionResponse, responses::SubmissionResponse>);
// The types just checked in dtos, plus SubmissionStatus from the enums module: cs is the first
// level where both groups meet in one namespace.
static_assert(same<cs::SpecCreate, items::SpecCreate> && same<cs::SpecItem, items::SpecItem> &&
              same<cs::SubmissionItemDto, items::SubmissionItemDto> &&
              same<cs::ManufacturerItem, items::ManufacturerItem> && same<cs::ModelItem, items::ModelItem> &&
              same<cs::SubmissionItemBase, items::SubmissionItemBase> &&
              same<cs::SubmissionCreateRequest, requests::SubmissionCreateRequest> &&
              same<cs::SubmissionResponse, responses::SubmissionResponse> &&
              same<cs::SubmissionStatus, senums::SubmissionStatus>);
// The enumeration's members come with it.
static_assert(cs::SubmissionStatus::approved == senums::SubmissionStatus::approved);

// The root's run.
static_assert(same<vxl_shared::SpecCreate, items::SpecCreate> && same<vxl_shared::SpecItem, items::SpecItem> &&
              same<vxl_shared::SubmissionItemDto, items::SubmissionItemDto> &&
              same<vxl_shared::ManufacturerItem, items::ManufacturerItem> &&
              same<vxl_shared::ModelItem, items::ModelItem> &&
              same<vxl_shared::SubmissionItemBase, items::SubmissionItemBase> &&
              same<vxl_shared::SubmissionCreateRequest, requests::SubmissionCreateRequest> &&
              same<vxl_shared::SubmissionResponse, responses::SubmissionResponse> &&
              same<vxl_shared::SubmissionStatus, senums::SubmissionStatus>);

}  // namespace
