// The record and contract mappings: every row in every direction, the
// refusals with their messages and causes, and exact-class keys.

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/utils/errors.hpp"
#include "vxl_shared/component_catalog/models.hpp"
#include "vxl_shared/component_catalog/tools.hpp"
#include "vxl_shared/contracts/catalog.hpp"
#include "vxl_shared/contracts/submissions/create_payloads.hpp"

namespace {

namespace tools = vxl_shared::component_catalog::tools;
namespace m = vxl_shared::component_catalog::models;
namespace cc = vxl_shared::contracts::catalog;
using tools::CatalogDtoClass;
using tools::CatalogOrmClass;

// One entity's expected references. Each lookup is tried with one of these members as its key, and
// the result is compared with another.
struct Row {
  std::string_view entity;
  CatalogDtoClass base_schema;
  CatalogDtoClass create;
  CatalogDtoClass read;
  CatalogOrmClass orm;
};

// The classes are given in the order base schema, create, read, record. The first three all become
// CatalogDtoClass, so swapping two of them still compiles and shows up only as failing lookups.
template <class B, class C, class R, class O>
Row row(std::string_view entity) {
  return {entity, CatalogDtoClass::of<B>(), CatalogDtoClass::of<C>(), CatalogDtoClass::of<R>(), CatalogOrmClass::of<O>()};
}

// The thirteen entities, as the mapping pairs them.
const std::vector<Row>& rows() {
  // Built on the first call and shared by the tests after that, so the returned reference stays
  // valid. The entity views point at string literals, which live as long as the program.
  static const std::vector<Row> r{
      row<cc::ManufacturerBaseSchema, cc::ManufacturerCreate, cc::ManufacturerRead, m::Manufacturer>("Manufacturer"),
      row<cc::ModelBaseSchema, cc::ModelCreate, cc::ModelRead, m::Model>("Model"),
      row<cc::CommunityLinkBaseSchema, cc::CommunityLinkCreate, cc::CommunityLinkRead, m::CommunityLink>(
          "CommunityLink"),
      row<cc::ShaftSpecBaseSchema, cc::ShaftSpecCreate, cc::ShaftSpecRead, m::ShaftSpec>("ShaftSpec"),
      row<cc::FletchSpecBaseSchema, cc::FletchSpecCreate, cc::FletchSpecRead, m::FletchSpec>("FletchSpec"),
      row<cc::WeightSpecBaseSchema, cc::WeightSpecCreate, cc::WeightSpecRead, m::WeightSpec>("WeightSpec"),
      row<cc::WrapSpecBaseSchema, cc::WrapSpecCreate, cc::WrapSpecRead, m::WrapSpec>("WrapSpec"),
      row<cc::PointSpecBaseSchema, cc::PointSpecCreate, cc::PointSpecRead, m::PointSpec>("PointSpec"),
      row<cc::PointAdapterSpecBaseSchema, cc::PointAdapterSpecCreate, cc::PointAdapterSpecRead, m::PointAdapterSpec>(
          "PointAdapterSpec"),
      row<cc::NockSpecBaseSchema, cc::NockSpecCreate, cc::NockSpecRead, m::NockSpec>("NockSpec"),
      row<cc::NockBushingSpecBaseSchema, cc::NockBushingSpecCreate, cc::NockBushingSpecRead, m::NockBushingSpec>(
          "NockBushingSpec"),
      row<cc::FrontCollarSpecBaseSchema, cc::FrontCollarSpecCreate, cc::FrontCollarSpecRead, m::FrontCollarSpec>(
          "FrontCollarSpec"),
      row<cc::NockCollarSpecBaseSchema, cc::NockCollarSpecCreate, cc::NockCollarSpecRead, m::NockCollarSpec>(
          "NockCollarSpec"),
  };
  return r;
}

// The message and the cause of a refused lookup.
template <class F>
std::string refusal(F&& f) {
  // Only a ValueError is caught here. Any other exception leaves the function and fails the
  // calling test.
  try {
    f();
  } catch (const core::utils::ValueError& e) {
    EXPECT_STREQ(e.type_name(), "ValueError");
    // The ASSERT macros need a function returning void, so failures are recorded with ADD_FAILURE
    // and the message is still returned for the caller to compare.
    if (!e.cause()) {
      ADD_FAILURE() << "no cause";
    } else {
      // An exception pointer does not show its type; rethrowing it and seeing which handler takes
      // it is the way to find out. The KeyError handler is empty because that is the expected
      // cause.
      try {
        std::rethrow_exception(e.cause());
      } catch (const core::utils::KeyError&) {
      } catch (...) {
        ADD_FAILURE() << "the cause is no KeyError";
      }
    }
    return e.message();
  }
  // Reached only when the call returned normally. The empty string then also fails the caller's
  // comparison with the expected message.
  ADD_FAILURE() << "no ValueError";
  return {};
}

// Runs the nine lookups for each entity, then chains them so that each path leads back to its
// starting reference.
TEST(DtoMappings, EveryRowInEveryDirection) {
  // Guards the loop: with an empty or shortened table the checks below would pass while covering
  // less.
  ASSERT_EQ(rows().size(), 13u);
  for (const Row& r : rows()) {
    SCOPED_TRACE(std::string(r.entity));
    // The record class reports the entity's name, which ties the label in the table to the class
    // paired with it.
    EXPECT_EQ(r.orm.name(), r.entity);
    EXPECT_EQ(tools::get_orm_model_for_base_schema(r.base_schema), r.orm);
    EXPECT_EQ(tools::get_create_dto_for_base_schema(r.base_schema), r.create);
    EXPECT_EQ(tools::get_read_dto_for_base_schema(r.base_schema), r.read);
    EXPECT_EQ(tools::get_orm_model_for_create_dto(r.create), r.orm);
    EXPECT_EQ(tools::get_orm_model_for_read_dto(r.read), r.orm);
    EXPECT_EQ(tools::get_create_dto_for_orm_model(r.orm), r.create);
    EXPECT_EQ(tools::get_read_dto_for_orm_model(r.orm), r.read);
    // Goes from one contract to the other directly; the caller does not have to pass through the
    // record class.
    EXPECT_EQ(tools::get_read_dto_for_create_dto(r.create), r.read);
    EXPECT_EQ(tools::get_create_dto_for_read_dto(r.read), r.create);
    // There and back.
    EXPECT_EQ(tools::get_create_dto_for_orm_model(tools::get_orm_model_for_create_dto(r.create)), r.create);
    EXPECT_EQ(tools::get_read_dto_for_orm_model(tools::get_orm_model_for_read_dto(r.read)), r.read);
    EXPECT_EQ(tools::get_create_dto_for_read_dto(tools::get_read_dto_for_create_dto(r.create)), r.create);
    EXPECT_EQ(tools::get_read_dto_for_create_dto(tools::get_create_dto_for_read_dto(r.read)), r.read);
    EXPECT_EQ(tools::get_orm_model_for_read_dto(tools::get_read_dto_for_orm_model(r.orm)), r.orm);
    // A base schema is only ever a key.
    EXPECT_NE(tools::get_create_dto_for_orm_model(r.orm), r.base_schema);
  }
}

// Thirteen entities with three contracts each give 39, and their thirteen records bring the total
// to 52. Two references that compared equal would collapse in a set and lower its count.
TEST(DtoMappings, TheFiftyTwoReferencesAreDistinct) {
  // Using the references in unordered sets also exercises their hash, which must agree with their
  // equality.
  std::unordered_set<CatalogDtoClass> dtos;
  std::unordered_set<CatalogOrmClass> orms;
  // Contract and record names share one set, so a contract named like a record would be noticed as
  // well.
  std::set<std::string_view> names;
  for (const Row& r : rows()) {
    for (CatalogDtoClass c : {r.base_schema, r.create, r.read}) {
      dtos.insert(c);
      names.insert(c.name());
    }
    orms.insert(r.orm);
    names.insert(r.orm.name());
  }
  EXPECT_EQ(dtos.size(), 39u);
  EXPECT_EQ(orms.size(), 13u);
  EXPECT_EQ(names.size(), 52u);
  // A reference taken again is the same reference, through any path.
  EXPECT_EQ(CatalogDtoClass::of<cc::create::ShaftSpecCreate>(), CatalogDtoClass::of<cc::specs::ShaftSpecCreate>());
  EXPECT_EQ(CatalogOrmClass::of<m::specs::shaft_spec::ShaftSpec>(), CatalogOrmClass::of<m::ShaftSpec>());
  // A record reference holds the record layer's mapper of its class.
  EXPECT_EQ(CatalogOrmClass::of<m::ShaftSpec>().declaration().mapper, &m::ShaftSpec::class_mapper());
  // The common base has a reference but no mapper, so code that reads declaration().mapper has to
  // allow for null.
  EXPECT_EQ(CatalogOrmClass::of<m::CatalogBase>().declaration().mapper, nullptr);
}

// Each message names what was wanted, what kind of key was given and the class that was passed, as
// in "No read DTO registered for create DTO: NockSpecRead".
TEST(DtoMappings, RefusalsNameTargetSourceAndClass) {
  // The call is held as a std::function because each lambda has a type of its own and the cases
  // must fit in one vector.
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  // The contract lookups take any CatalogDtoClass, so a key from the wrong column compiles and is
  // refused only when the call runs.
  const std::vector<Case> cases{
      // A create contract given to a base-schema lookup, although it derives from that base schema.
      {[] { tools::get_orm_model_for_base_schema(CatalogDtoClass::of<cc::ShaftSpecCreate>()); },
       "No ORM model registered for base schema: ShaftSpecCreate"},
      // A class of the wrong column.
      {[] { tools::get_orm_model_for_create_dto(CatalogDtoClass::of<cc::ShaftSpecRead>()); },
       "No ORM model registered for create DTO: ShaftSpecRead"},
      {[] { tools::get_orm_model_for_read_dto(CatalogDtoClass::of<cc::ModelCreate>()); },
       "No ORM model registered for read DTO: ModelCreate"},
      {[] { tools::get_create_dto_for_read_dto(CatalogDtoClass::of<cc::WrapSpecBaseSchema>()); },
       "No create DTO registered for read DTO: WrapSpecBaseSchema"},
      {[] { tools::get_read_dto_for_create_dto(CatalogDtoClass::of<cc::NockSpecRead>()); },
       "No read DTO registered for create DTO: NockSpecRead"},
      {[] { tools::get_create_dto_for_base_schema(CatalogDtoClass::of<cc::ManufacturerRead>()); },
       "No create DTO registered for base schema: ManufacturerRead"},
      {[] { tools::get_read_dto_for_base_schema(CatalogDtoClass::of<cc::CommunityLinkCreate>()); },
       "No read DTO registered for base schema: CommunityLinkCreate"},
      // The common parents and the record without contracts.
      {[] { tools::get_create_dto_for_orm_model(CatalogOrmClass::of<m::CatalogMetadata>()); },
       "No create DTO registered for ORM model: CatalogMetadata"},
      {[] { tools::get_read_dto_for_orm_model(CatalogOrmClass::of<m::CatalogMetadata>()); },
       "No read DTO registered for ORM model: CatalogMetadata"},
      {[] { tools::get_create_dto_for_orm_model(CatalogOrmClass::of<m::SpecBase>()); },
       "No create DTO registered for ORM model: SpecBase"},
      {[] { tools::get_read_dto_for_orm_model(CatalogOrmClass::of<m::SpecBase>()); },
       "No read DTO registered for ORM model: SpecBase"},
      {[] { tools::get_create_dto_for_orm_model(CatalogOrmClass::of<m::CatalogBase>()); },
       "No create DTO registered for ORM model: CatalogBase"},
      {[] { tools::get_read_dto_for_orm_model(CatalogOrmClass::of<m::CatalogBase>()); },
       "No read DTO registered for ORM model: CatalogBase"},
      {[] { tools::get_orm_model_for_base_schema(CatalogDtoClass::of<cc::SpecBaseSchema>()); },
       "No ORM model registered for base schema: SpecBaseSchema"},
  };
  // refusal() checks the exception type and its cause for each case, which leaves only the text to
  // compare here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(refusal(c.call), c.message);
  }
}

// A stricter form derived from a registered create contract, as the
// submission forms are: a class of its own, found by no lookup.
struct StricterShaftSpecCreate : cc::ShaftSpecCreate {};
// Unlike the plain derived struct above, this one goes through Model and declares its own name, so
// both its reference and its name() differ from the base's.
struct NamedStricterShaftSpecCreate
    : core::utils::validation::Model<NamedStricterShaftSpecCreate, cc::ShaftSpecCreate> {
  static constexpr std::string_view model_name = "NamedStricterShaftSpecCreate";
  // Hands on the base's fields unchanged, so what sets this form apart is the class and its name,
  // not its content.
  static constexpr auto fields() { return cc::ShaftSpecCreate::fields(); }
};
// A record class derived from a registered one.
class LocalManufacturer : public m::Manufacturer {
 public:
  using Manufacturer::Manufacturer;
};

TEST(DtoMappings, DerivedClassesAreFoundByNoLookup) {
  namespace payloads = vxl_shared::contracts::submissions::create_payloads;
  // The reference is tied to the exact class, while name() comes from the inherited declaration.
  // The two can therefore disagree: a different reference under the same name.
  const CatalogDtoClass inherited = CatalogDtoClass::of<StricterShaftSpecCreate>();
  const CatalogDtoClass named = CatalogDtoClass::of<NamedStricterShaftSpecCreate>();
  EXPECT_NE(inherited, CatalogDtoClass::of<cc::ShaftSpecCreate>());  // its base's name, not its base's reference
  EXPECT_EQ(inherited.name(), "ShaftSpecCreate");
  EXPECT_NE(named, CatalogDtoClass::of<cc::ShaftSpecCreate>());
  // The submission forms.
  const CatalogDtoClass shaft_payload = CatalogDtoClass::of<payloads::ShaftSpecSubmissionCreate>();
  const CatalogDtoClass maker_payload = CatalogDtoClass::of<payloads::ManufacturerSubmissionCreate>();
  EXPECT_EQ(shaft_payload.name(), "ShaftSpecSubmissionCreate");
  // Covers both ways of deriving, with and without a name of its own, along with two real
  // submission forms. To find a record for such a form, a caller must start from the registered
  // create contract.
  for (CatalogDtoClass d : {inherited, named, shaft_payload, maker_payload}) {
    SCOPED_TRACE(std::string(d.name()));
    // For the inherited struct the expected text ends in "create DTO: ShaftSpecCreate", the name
    // of a contract that is registered. The message shows the declared name, so it does not tell
    // which class was really passed.
    EXPECT_EQ(refusal([&] { tools::get_orm_model_for_create_dto(d); }),
              "No ORM model registered for create DTO: " + std::string(d.name()));
    EXPECT_EQ(refusal([&] { tools::get_read_dto_for_create_dto(d); }),
              "No read DTO registered for create DTO: " + std::string(d.name()));
  }
  // The same rule on the record side: deriving from a registered record gives a new key, and the
  // lookup does not climb to the parent.
  const CatalogOrmClass local = CatalogOrmClass::of<LocalManufacturer>();
  EXPECT_NE(local, CatalogOrmClass::of<m::Manufacturer>());
  // The class declares no name of its own, so the refusal reads Manufacturer although the
  // Manufacturer record itself would be found.
  EXPECT_EQ(refusal([&] { tools::get_create_dto_for_orm_model(local); }),
            "No create DTO registered for ORM model: Manufacturer");
}

}  // namespace
