// The two fronts of the catalog records: every name is the class of its own
// module, whichever path a caller takes, and the catalog schema holds the
// fifteen tables in the order of their declarations.

#include "vxl_shared/component_catalog/models.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "vxl_shared/component_catalog/models/specs.hpp"

namespace {

namespace m = vxl_shared::component_catalog::models;
namespace s = m::specs;

// is_same_v accepts only the identical type, so a front name redeclared as a copy or as a derived
// class stops the build here, before a test can run.
static_assert(std::is_same_v<m::CatalogBase, m::catalog_base::CatalogBase>);
static_assert(std::is_same_v<m::CatalogMetadata, m::catalog_metadata::CatalogMetadata>);
static_assert(std::is_same_v<m::Model, m::model::Model>);
static_assert(std::is_same_v<m::CommunityLink, m::community_link::CommunityLink>);
static_assert(std::is_same_v<m::Manufacturer, m::manufacturer::Manufacturer>);
// The schema name leads out of the models namespace to the contracts type, while SpecBase on the
// next line is the mapped class of its own module. The two must not be swapped.
static_assert(std::is_same_v<m::SpecBaseSchema, vxl_shared::contracts::catalog::base::SpecBaseSchema>);
static_assert(std::is_same_v<m::SpecBase, m::spec_base::SpecBase>);

// Two comparisons are enough because type identity is transitive: when Front is Package and
// Package is Module, Front is Module as well.
template <class Front, class Package, class Module>
constexpr bool one_class = std::is_same_v<Front, Package>&& std::is_same_v<Package, Module>;

static_assert(one_class<m::ShaftSpec, s::ShaftSpec, s::shaft_spec::ShaftSpec>);
static_assert(one_class<m::FletchSpec, s::FletchSpec, s::fletch_spec::FletchSpec>);
static_assert(one_class<m::WeightSpec, s::WeightSpec, s::weight_spec::WeightSpec>);
static_assert(one_class<m::WrapSpec, s::WrapSpec, s::wrap_spec::WrapSpec>);
static_assert(one_class<m::PointSpec, s::PointSpec, s::point_spec::PointSpec>);
static_assert(one_class<m::PointAdapterSpec, s::PointAdapterSpec, s::point_adapter_spec::PointAdapterSpec>);
static_assert(one_class<m::NockSpec, s::NockSpec, s::nock_spec::NockSpec>);
static_assert(one_class<m::NockBushingSpec, s::NockBushingSpec, s::nock_bushing_spec::NockBushingSpec>);
static_assert(one_class<m::FrontCollarSpec, s::FrontCollarSpec, s::front_collar_spec::FrontCollarSpec>);
static_assert(one_class<m::NockCollarSpec, s::NockCollarSpec, s::nock_collar_spec::NockCollarSpec>);

// Both lists are compared as vectors, so a changed order fails just as a missing or additional
// entry does.
TEST(CatalogFronts, TheSchemaHoldsTheFifteenTablesAndEveryKindIsASpecBase) {
  std::vector<std::string> names;
  for (const auto* t : m::CatalogBase::metadata().tables()) names.push_back(t->name());
  EXPECT_EQ(names, (std::vector<std::string>{"catalog_metadata", "community_link", "manufacturer", "model", "spec_base",
                                             "fletch_spec", "front_collar_spec", "nock_bushing_spec",
                                             "nock_collar_spec", "nock_spec", "point_adapter_spec", "point_spec",
                                             "shaft_spec", "weight_spec", "wrap_spec"}));
  const auto& base = m::SpecBase::class_mapper();
  std::vector<std::string> kinds;
  for (const auto* d : base.descendants()) {
    // The identity is dereferenced without a check, so a kind must have one set before its mapper
    // is listed here. The expected kinds follow the table names: nock_collar stands before nock
    // because nock_collar_spec stands before nock_spec.
    kinds.push_back(*d->polymorphic_identity());
    // Addresses are compared, so a descendant must name this very mapper as its direct base. A
    // class placed between SpecBase and a kind would fail.
    EXPECT_EQ(&d->base(), &base);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"fletching", "front_collar", "nock_bushing", "nock_collar", "nock",
                                             "point_adapter", "point", "shaft", "weight", "wrap"}));
  // The lookup by class name must give the same mapper object as the static accessor, not an equal
  // second one.
  EXPECT_EQ(&m::NockCollarSpec::class_mapper(), &m::CatalogBase::mapper_of("NockCollarSpec"));
}

}  // namespace
