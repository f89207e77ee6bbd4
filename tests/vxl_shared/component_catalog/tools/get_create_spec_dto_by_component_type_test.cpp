// The create contract of each component kind, by member and by exact value
// text, and its agreement with the record mappings.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "core/utils/errors.hpp"
#include "vxl_shared/component_catalog/models.hpp"
#include "vxl_shared/component_catalog/tools.hpp"
#include "vxl_shared/contracts/catalog.hpp"

namespace {

namespace tools = vxl_shared::component_catalog::tools;
namespace m = vxl_shared::component_catalog::models;
namespace cc = vxl_shared::contracts::catalog;
namespace enums = vxl_shared::core::enums;
using enums::ComponentType;
using tools::CatalogDtoClass;
using tools::CatalogOrmClass;

// Ties three things together for each kind: the contract found by kind, the contract paired with
// the kind's record, and the record's own identity text. A change to one table without the others
// fails on the row concerned.
TEST(CreateSpecDtoByComponentType, EachKindGivesTheCreateContractOfItsRecord) {
  struct Case {
    ComponentType kind;
    CatalogDtoClass create;
    CatalogOrmClass record;
  };
  const std::vector<Case> cases{
      {ComponentType::SHAFT, CatalogDtoClass::of<cc::ShaftSpecCreate>(), CatalogOrmClass::of<m::ShaftSpec>()},
      {ComponentType::FLETCHING, CatalogDtoClass::of<cc::FletchSpecCreate>(), CatalogOrmClass::of<m::FletchSpec>()},
      {ComponentType::WEIGHT, CatalogDtoClass::of<cc::WeightSpecCreate>(), CatalogOrmClass::of<m::WeightSpec>()},
      {ComponentType::WRAP, CatalogDtoClass::of<cc::WrapSpecCreate>(), CatalogOrmClass::of<m::WrapSpec>()},
      {ComponentType::POINT, CatalogDtoClass::of<cc::PointSpecCreate>(), CatalogOrmClass::of<m::PointSpec>()},
      {ComponentType::POINT_ADAPTER, CatalogDtoClass::of<cc::PointAdapterSpecCreate>(),
       CatalogOrmClass::of<m::PointAdapterSpec>()},
      {ComponentType::NOCK, CatalogDtoClass::of<cc::NockSpecCreate>(), CatalogOrmClass::of<m::NockSpec>()},
      {ComponentType::NOCK_BUSHING, CatalogDtoClass::of<cc::NockBushingSpecCreate>(),
       CatalogOrmClass::of<m::NockBushingSpec>()},
      {ComponentType::FRONT_COLLAR, CatalogDtoClass::of<cc::FrontCollarSpecCreate>(),
       CatalogOrmClass::of<m::FrontCollarSpec>()},
      {ComponentType::NOCK_COLLAR, CatalogDtoClass::of<cc::NockCollarSpecCreate>(),
       CatalogOrmClass::of<m::NockCollarSpec>()},
  };
  // Every kind needs a row: one added to the enumeration makes the sizes differ until its contract
  // and record are listed above.
  ASSERT_EQ(cases.size(), enums::all().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(enums::value(c.kind)));
    // Expectations here do not stop the loop, so one run reports every kind that disagrees.
    EXPECT_EQ(tools::get_create_spec_dto_by_component_type(c.kind), c.create);
    // The value text finds the same entry.
    EXPECT_EQ(tools::get_create_spec_dto_by_component_type(enums::value(c.kind)), c.create);
    // The kind's record is the one the mappings pair with that contract.
    EXPECT_EQ(tools::get_create_dto_for_orm_model(c.record), c.create);
    // The reverse direction, so the record and its create contract must map to each other both
    // ways.
    EXPECT_EQ(tools::get_orm_model_for_create_dto(c.create), c.record);
    // The mapper's polymorphic identity has to be the kind's value text, such as "nock_bushing"
    // for NOCK_BUSHING.
    EXPECT_EQ(c.record.declaration().mapper->polymorphic_identity(), std::string(enums::value(c.kind)));
  }
  // Written-out texts pin the spelling with its underscore; the loop takes the text from
  // enums::value and would follow a changed spelling.
  EXPECT_EQ(tools::get_create_spec_dto_by_component_type("nock_bushing"),
            CatalogDtoClass::of<cc::NockBushingSpecCreate>());
  EXPECT_EQ(tools::get_create_spec_dto_by_component_type("front_collar"),
            CatalogDtoClass::of<cc::FrontCollarSpecCreate>());
}

TEST(CreateSpecDtoByComponentType, OnlyAnExactValueTextIsAKind) {
  // Other case, outer spaces, the empty text, an enumerator's name and a space for the underscore.
  // The last text has an explicit length of 6 to keep its NUL; built from the bare literal it
  // would end at the NUL and be the valid "shaft".
  const std::vector<std::string> texts{"Shaft", "SHAFT", "shaft ", " shaft", "", "FRONT_COLLAR", "front collar",
                                       std::string("shaft\0", 6)};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    try {
      // The result is dropped, as only the throw matters; a normal return reaches the failure on
      // the next line, and the loop goes on with the next text.
      tools::get_create_spec_dto_by_component_type(text);
      ADD_FAILURE() << "no error";
    } catch (const core::utils::ValueError& e) {
      // The text is repeated unchanged in the message, including outer spaces and the embedded
      // NUL.
      EXPECT_EQ(e.message(), "No Create DTO registered for component type: " + text);
      // Must hold before the rethrow, since rethrowing a null exception pointer is undefined
      // behaviour.
      ASSERT_TRUE(e.cause());
      try {
        // An exception pointer does not tell its type, so the cause is thrown again and sorted by
        // the handlers: KeyError passes, anything else is a failure.
        std::rethrow_exception(e.cause());
      } catch (const core::utils::KeyError&) {
      } catch (...) {
        ADD_FAILURE() << "the cause is no KeyError";
      }
    }
  }
}

}  // namespace
