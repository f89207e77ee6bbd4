// The catalog fronts (the component catalog with its dtos, enums,
// validation and tools paths, and the root runs taken from them) offer the
// very entities of their homes. Checked when this file compiles; the names a
// front leaves out are checked by the front_offers_* compile tests.

#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>

#include "vxl_shared.hpp"
#include "vxl_shared/component_catalog.hpp"
#include "vxl_shared/component_catalog/dtos.hpp"
#include "vxl_shared/component_catalog/enums.hpp"
#include "vxl_shared/component_catalog/models/community_link.hpp"
#include "vxl_shared/component_catalog/tools.hpp"
#include "vxl_shared/component_catalog/validation.hpp"
#include "vxl_shared/contracts/catalog.hpp"

namespace {

namespace cat = vxl_shared::component_catalog;
namespace cc = vxl_shared::contracts::catalog;
namespace ccv = vxl_shared::contracts::catalog::validation;
namespace cce = vxl_shared::contracts::catalog::enums;
namespace mig = vxl_shared::component_catalog::migrations;
namespace dm = vxl_shared::component_catalog::tools::dto_mappings;
namespace ns = vxl_shared::component_catalog::name_similarity;

// Holds for an alias or a using-declaration of the same type. A derived class, or a second class
// with equal members, is a different type and fails.
template <class A, class B>
constexpr bool same = std::is_same_v<A, B>;
// Both arguments must deduce the same T, so pointers to entities of different types stop the
// compilation instead of comparing unequal. An overloaded function's name gives nothing to deduce
// from, which is why the overloaded lookup is cast before it is passed in.
template <class T>
constexpr bool one(T a, T b) {
  // Called with addresses, this tests identity, not equal content: a copied table or a forwarding
  // function has its own address and gives false. Addresses of functions and of static objects are
  // constant expressions, so the result can be used in a static_assert.
  return a == b;
}

// The compatibility modules: the contracts' own entities.
static_assert(same<cat::dtos::CatalogSpecData, cc::dtos::CatalogSpecData>);
// Were an enumeration declared anew on the compatibility path, its members would belong to another
// type, and code mixing the two paths would stop compiling.
static_assert(same<cat::enums::CatalogEntityType, cce::CatalogEntityType> &&
              same<cat::enums::CommunityLinkState, cce::CommunityLinkState> &&
              same<cat::enums::ComponentCatalogDbAttributes, cce::ComponentCatalogDbAttributes>);
// An enumeration's members come with it.
static_assert(cat::enums::CommunityLinkState::linked == cce::CommunityLinkState::linked);
// The community link record takes its enumerations from the compatibility path.
static_assert(same<cat::models::community_link::CatalogEntityType, cce::CatalogEntityType> &&
              same<cat::models::community_link::CommunityLinkState, cce::CommunityLinkState>);
// The policy has to be one class on both paths, so that an object made through either is accepted
// wherever the other is named.
static_assert(same<cat::validation::ComponentCatalogValidationKey, ccv::ComponentCatalogValidationKey> &&
              same<cat::validation::CatalogValidationPolicy, ccv::CatalogValidationPolicy>);
// The table is reached by calling this name, so the assertion compares what the name denotes and
// not the table. The table's own address is compared at run time in the test at the end.
static_assert(one(&cat::validation::COMPONENT_CATALOG_VALIDATION_DEFAULTS, &ccv::COMPONENT_CATALOG_VALIDATION_DEFAULTS));
// Only addresses are compared here; the content is not looked at, so changing an entry at its home
// needs no change in this check.
static_assert(one(&cat::validation::SPEC_RANGE_KEYS_BY_FIELD, &ccv::SPEC_RANGE_KEYS_BY_FIELD));
// A list redeclared on the compatibility path would fail here even with the same fields in it,
// before the two could drift apart.
static_assert(one(&cat::validation::UPDATABLE_SPEC_FIELDS, &ccv::UPDATABLE_SPEC_FIELDS));
// Each name is passed without a cast, which works only while it is not overloaded. Giving one of
// these range functions a second overload would leave T undeduced, and the line would then need
// casts like those used for the create lookup.
static_assert(one(&cat::validation::center_of_gravity_range, &ccv::center_of_gravity_range) &&
              one(&cat::validation::external_length_in_range, &ccv::external_length_in_range) &&
              one(&cat::validation::gpi_range, &ccv::gpi_range) &&
              one(&cat::validation::length_in_range, &ccv::length_in_range) &&
              one(&cat::validation::weight_gr_range, &ccv::weight_gr_range));

// The tools front: its twelve names, each of its module.
using CreateByKind = dm::CatalogDtoClass (*)(vxl_shared::core::enums::ComponentType);
using CreateByText = dm::CatalogDtoClass (*)(std::string_view);
// These two handle types appear in the signatures of the mapping functions. If the front had its
// own versions, a handle made through one path could not be compared with a result from the other,
// as the run-time test does.
static_assert(same<cat::tools::CatalogDtoClass, dm::CatalogDtoClass> &&
              same<cat::tools::CatalogOrmClass, dm::CatalogOrmClass>);
// Nine functions lead from a base schema, a create contract, a read contract or a record to
// another of these forms; none leads back to a base schema. With the two handle types above and
// the overloaded create lookup checked further down, that makes 2 + 9 + 1 = 12 names.
static_assert(one(&cat::tools::get_create_dto_for_base_schema, &dm::get_create_dto_for_base_schema) &&
              one(&cat::tools::get_create_dto_for_orm_model, &dm::get_create_dto_for_orm_model) &&
              one(&cat::tools::get_create_dto_for_read_dto, &dm::get_create_dto_for_read_dto) &&
              one(&cat::tools::get_orm_model_for_base_schema, &dm::get_orm_model_for_base_schema) &&
              one(&cat::tools::get_orm_model_for_create_dto, &dm::get_orm_model_for_create_dto) &&
              one(&cat::tools::get_orm_model_for_read_dto, &dm::get_orm_model_for_read_dto) &&
              one(&cat::tools::get_read_dto_for_base_schema, &dm::get_read_dto_for_base_schema) &&
              one(&cat::tools::get_read_dto_for_create_dto, &dm::get_read_dto_for_create_dto) &&
              one(&cat::tools::get_read_dto_for_orm_model, &dm::get_read_dto_for_orm_model));

// The component catalog front.
static_assert(same<cat::CatalogSpecData, cc::CatalogSpecData>);
// The table is compared with the one in its home namespace by address, so a second table listing
// equal fields would not pass.
static_assert(one(&cat::SPEC_NATURAL_IDENTITY_FIELDS, &cat::natural_identity::SPEC_NATURAL_IDENTITY_FIELDS));
// The version is compared by address too: a constant redeclared in the front with the same value
// would still fail, so the number can only be changed in one place. The result, reason and
// classification types must match as well, because a caller may name them through the front and
// get them from the home's function.
static_assert(one(&cat::NAME_COMPARISON_CONTRACT_VERSION, &ns::NAME_COMPARISON_CONTRACT_VERSION) &&
              same<cat::ManufacturerAlias, ns::ManufacturerAlias> &&
              same<cat::NameComparisonClassification, ns::NameComparisonClassification> &&
              same<cat::NameComparisonReason, ns::NameComparisonReason> &&
              same<cat::NameComparisonResult, ns::NameComparisonResult> &&
              one(&cat::compare_catalog_names, &ns::compare_catalog_names));
// These are compared with the contracts' enumerations directly, not with the compatibility
// module's, so the check stands even if that module changes.
static_assert(same<cat::ComponentCatalogDbAttributes, cce::ComponentCatalogDbAttributes> &&
              same<cat::CatalogEntityType, cce::CatalogEntityType> &&
              same<cat::CommunityLinkState, cce::CommunityLinkState>);
// The root's functions of these names are compared with the same two further down, which makes the
// root, this front and the migrations home agree.
static_assert(one(&cat::upgrade_to_head, &mig::upgrade_to_head) &&
              one(&cat::get_alembic_config, &mig::get_alembic_config));
// The lookup has one overload for a kind and one for a text, so a bare address would be ambiguous.
// Each cast selects the overload with exactly that parameter and return type; an overload taking a
// std::string, for example, would not satisfy CreateByText, because function pointers do not
// convert between parameter types.
static_assert(one(static_cast<CreateByKind>(&cat::get_create_spec_dto_by_component_type),
                  static_cast<CreateByKind>(&cat::tools::get_create_spec_dto_by_component_type)) &&
              one(static_cast<CreateByText>(&cat::get_create_spec_dto_by_component_type),
                  static_cast<CreateByText>(&cat::tools::get_create_spec_dto_by_component_type)));
// Each record lives in a namespace of its own module, and the front must lift out that very class.
// Handles made with CatalogOrmClass::of depend on it: a class of the same name declared in the
// front would be another template argument.
static_assert(same<cat::CatalogBase, cat::models::catalog_base::CatalogBase> &&
              same<cat::CatalogMetadata, cat::models::catalog_metadata::CatalogMetadata> &&
              same<cat::Model, cat::models::model::Model> &&
              same<cat::CommunityLink, cat::models::community_link::CommunityLink> &&
              same<cat::Manufacturer, cat::models::manufacturer::Manufacturer> &&
              same<cat::SpecBase, cat::models::spec_base::SpecBase>);
// A catalog contract among the records: the contract itself.
static_assert(same<cat::SpecBaseSchema, cc::base::SpecBaseSchema>);
// The ten spec records, one for each kind listed in the create lookup's test. A new kind needs its
// record added here and in the root's block below.
static_assert(same<cat::ShaftSpec, cat::models::specs::shaft_spec::ShaftSpec> &&
              same<cat::FletchSpec, cat::models::specs::fletch_spec::FletchSpec> &&
              same<cat::WeightSpec, cat::models::specs::weight_spec::WeightSpec> &&
              same<cat::WrapSpec, cat::models::specs::wrap_spec::WrapSpec> &&
              same<cat::PointSpec, cat::models::specs::point_spec::PointSpec> &&
              same<cat::PointAdapterSpec, cat::models::specs::point_adapter_spec::PointAdapterSpec> &&
              same<cat::NockSpec, cat::models::specs::nock_spec::NockSpec> &&
              same<cat::NockBushingSpec, cat::models::specs::nock_bushing_spec::NockBushingSpec> &&
              same<cat::FrontCollarSpec, cat::models::specs::front_collar_spec::FrontCollarSpec> &&
              same<cat::NockCollarSpec, cat::models::specs::nock_collar_spec::NockCollarSpec>);
// Compared with the contracts' namespace again. Together with the assertions on cat::validation
// above, this means that a name taken from the front, from the compatibility path or from the
// contracts is one entity.
static_assert(one(&cat::COMPONENT_CATALOG_VALIDATION_DEFAULTS, &ccv::COMPONENT_CATALOG_VALIDATION_DEFAULTS) &&
              same<cat::ComponentCatalogValidationKey, ccv::ComponentCatalogValidationKey> &&
              one(&cat::SPEC_RANGE_KEYS_BY_FIELD, &ccv::SPEC_RANGE_KEYS_BY_FIELD) &&
              one(&cat::UPDATABLE_SPEC_FIELDS, &ccv::UPDATABLE_SPEC_FIELDS) &&
              one(&cat::center_of_gravity_range, &ccv::center_of_gravity_range) &&
              one(&cat::external_length_in_range, &ccv::external_length_in_range) &&
              one(&cat::gpi_range, &ccv::gpi_range) && one(&cat::length_in_range, &ccv::length_in_range) &&
              one(&cat::weight_gr_range, &ccv::weight_gr_range) &&
              same<cat::CatalogValidationPolicy, ccv::CatalogValidationPolicy>);

// The root's catalog runs.
static_assert(same<vxl_shared::CatalogSpecData, cc::dtos::CatalogSpecData> &&
              same<vxl_shared::ComponentCatalogDbAttributes, cce::ComponentCatalogDbAttributes> &&
              same<vxl_shared::CatalogEntityType, cce::CatalogEntityType> &&
              same<vxl_shared::CommunityLinkState, cce::CommunityLinkState>);
// The catalog database's migration configuration, not the desktop databases'.
static_assert(one(&vxl_shared::upgrade_to_head, &mig::upgrade_to_head) &&
              one(&vxl_shared::get_alembic_config, &mig::get_alembic_config));
// Only the overload by text is compared by address here; the root's overload by kind is exercised
// through a call in the run-time test.
static_assert(one(static_cast<CreateByText>(&vxl_shared::get_create_spec_dto_by_component_type),
                  static_cast<CreateByText>(&cat::tools::get_create_spec_dto_by_component_type)));
// The right-hand sides are the component catalog front's names, not the homes. Identity carries
// over, so the root's ShaftSpec is the home's class because the front's ShaftSpec was shown to be
// so above; dropping that earlier assertion would weaken this one.
static_assert(same<vxl_shared::CatalogBase, cat::CatalogBase> && same<vxl_shared::CatalogMetadata, cat::CatalogMetadata> &&
              same<vxl_shared::Model, cat::Model> && same<vxl_shared::CommunityLink, cat::CommunityLink> &&
              same<vxl_shared::Manufacturer, cat::Manufacturer> && same<vxl_shared::SpecBase, cat::SpecBase> &&
              same<vxl_shared::ShaftSpec, cat::ShaftSpec> && same<vxl_shared::FletchSpec, cat::FletchSpec> &&
              same<vxl_shared::WeightSpec, cat::WeightSpec> && same<vxl_shared::WrapSpec, cat::WrapSpec> &&
              same<vxl_shared::PointSpec, cat::PointSpec> && same<vxl_shared::PointAdapterSpec, cat::PointAdapterSpec> &&
              same<vxl_shared::NockSpec, cat::NockSpec> && same<vxl_shared::NockBushingSpec, cat::NockBushingSpec> &&
              same<vxl_shared::FrontCollarSpec, cat::FrontCollarSpec> &&
              same<vxl_shared::NockCollarSpec, cat::NockCollarSpec>);
// The model, the community link and the manufacturer each offer a base, a create and a read form,
// taken from the namespaces base, create and read. The common spec contract appears with its base
// form alone.
static_assert(same<vxl_shared::SpecBaseSchema, cc::base::SpecBaseSchema> &&
              same<vxl_shared::ModelBaseSchema, cc::base::ModelBaseSchema> &&
              same<vxl_shared::ModelCreate, cc::create::ModelCreate> && same<vxl_shared::ModelRead, cc::read::ModelRead> &&
              same<vxl_shared::CommunityLinkBaseSchema, cc::base::CommunityLinkBaseSchema> &&
              same<vxl_shared::CommunityLinkCreate, cc::create::CommunityLinkCreate> &&
              same<vxl_shared::CommunityLinkRead, cc::read::CommunityLinkRead> &&
              same<vxl_shared::ManufacturerBaseSchema, cc::base::ManufacturerBaseSchema> &&
              same<vxl_shared::ManufacturerCreate, cc::create::ManufacturerCreate> &&
              same<vxl_shared::ManufacturerRead, cc::read::ManufacturerRead>);
// For the specs the homes are split differently: the base and create forms come from cc::specs,
// while the read form comes from cc::read. This block covers five kinds with three forms each.
static_assert(same<vxl_shared::ShaftSpecBaseSchema, cc::specs::ShaftSpecBaseSchema> &&
              same<vxl_shared::ShaftSpecCreate, cc::specs::ShaftSpecCreate> &&
              same<vxl_shared::ShaftSpecRead, cc::read::ShaftSpecRead> &&
              same<vxl_shared::FletchSpecBaseSchema, cc::specs::FletchSpecBaseSchema> &&
              same<vxl_shared::FletchSpecCreate, cc::specs::FletchSpecCreate> &&
              same<vxl_shared::FletchSpecRead, cc::read::FletchSpecRead> &&
              same<vxl_shared::WeightSpecBaseSchema, cc::specs::WeightSpecBaseSchema> &&
              same<vxl_shared::WeightSpecCreate, cc::specs::WeightSpecCreate> &&
              same<vxl_shared::WeightSpecRead, cc::read::WeightSpecRead> &&
              same<vxl_shared::WrapSpecBaseSchema, cc::specs::WrapSpecBaseSchema> &&
              same<vxl_shared::WrapSpecCreate, cc::specs::WrapSpecCreate> &&
              same<vxl_shared::WrapSpecRead, cc::read::WrapSpecRead> &&
              same<vxl_shared::PointSpecBaseSchema, cc::specs::PointSpecBaseSchema> &&
              same<vxl_shared::PointSpecCreate, cc::specs::PointSpecCreate> &&
              same<vxl_shared::PointSpecRead, cc::read::PointSpecRead>);
// The other five kinds, with the same split of homes. Both blocks together make 10 x 3 = 30
// contracts, so a new kind adds three lines.
static_assert(same<vxl_shared::PointAdapterSpecBaseSchema, cc::specs::PointAdapterSpecBaseSchema> &&
              same<vxl_shared::PointAdapterSpecCreate, cc::specs::PointAdapterSpecCreate> &&
              same<vxl_shared::PointAdapterSpecRead, cc::read::PointAdapterSpecRead> &&
              same<vxl_shared::NockSpecBaseSchema, cc::specs::NockSpecBaseSchema> &&
              same<vxl_shared::NockSpecCreate, cc::specs::NockSpecCreate> &&
              same<vxl_shared::NockSpecRead, cc::read::NockSpecRead> &&
              same<vxl_shared::NockBushingSpecBaseSchema, cc::specs::NockBushingSpecBaseSchema> &&
              same<vxl_shared::NockBushingSpecCreate, cc::specs::NockBushingSpecCreate> &&
              same<vxl_shared::NockBushingSpecRead, cc::read::NockBushingSpecRead> &&
              same<vxl_shared::FrontCollarSpecBaseSchema, cc::specs::FrontCollarSpecBaseSchema> &&
              same<vxl_shared::FrontCollarSpecCreate, cc::specs::FrontCollarSpecCreate> &&
              same<vxl_shared::FrontCollarSpecRead, cc::read::FrontCollarSpecRead> &&
              same<vxl_shared::NockCollarSpecBaseSchema, cc::specs::NockCollarSpecBaseSchema> &&
              same<vxl_shared::NockCollarSpecCreate, cc::specs::NockCollarSpecCreate> &&
              same<vxl_shared::NockCollarSpecRead, cc::read::NockCollarSpecRead>);
// The same ten names that the component catalog front offers from validation, compared straight
// with their home. A name added to one front's run is not noticed by the other's assertion, so
// both lists have to be extended.
static_assert(one(&vxl_shared::COMPONENT_CATALOG_VALIDATION_DEFAULTS, &ccv::COMPONENT_CATALOG_VALIDATION_DEFAULTS) &&
              same<vxl_shared::ComponentCatalogValidationKey, ccv::ComponentCatalogValidationKey> &&
              one(&vxl_shared::SPEC_RANGE_KEYS_BY_FIELD, &ccv::SPEC_RANGE_KEYS_BY_FIELD) &&
              one(&vxl_shared::UPDATABLE_SPEC_FIELDS, &ccv::UPDATABLE_SPEC_FIELDS) &&
              one(&vxl_shared::center_of_gravity_range, &ccv::center_of_gravity_range) &&
              one(&vxl_shared::external_length_in_range, &ccv::external_length_in_range) &&
              one(&vxl_shared::gpi_range, &ccv::gpi_range) && one(&vxl_shared::length_in_range, &ccv::length_in_range) &&
              one(&vxl_shared::weight_gr_range, &ccv::weight_gr_range) &&
              same<vxl_shared::CatalogValidationPolicy, ccv::CatalogValidationPolicy>);

// Lookups keyed by exact class agree whichever path named the class.
TEST(ComponentCatalogFronts, LookupsAgreeAcrossPaths) {
  using cat::tools::CatalogDtoClass;
  using cat::tools::CatalogOrmClass;
  // The key is made from the root's name for the contract and the expected record from its home
  // path. A match shows that neither the handle nor the lookup depends on the path used to name
  // the class.
  EXPECT_EQ(cat::tools::get_orm_model_for_create_dto(CatalogDtoClass::of<vxl_shared::ShaftSpecCreate>()),
            CatalogOrmClass::of<cat::models::specs::shaft_spec::ShaftSpec>());
  // Two routes to one contract: from the kind through the root, and from the record through the
  // tools front, with the record named through the root as well.
  EXPECT_EQ(vxl_shared::get_create_spec_dto_by_component_type(vxl_shared::core::enums::ComponentType::WRAP),
            cat::tools::get_create_dto_for_orm_model(CatalogOrmClass::of<vxl_shared::WrapSpec>()));
  // A constant table reached through the front is the table itself.
  EXPECT_EQ(&vxl_shared::COMPONENT_CATALOG_VALIDATION_DEFAULTS(), &ccv::COMPONENT_CATALOG_VALIDATION_DEFAULTS());
}

}  // namespace
