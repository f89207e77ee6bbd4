/*
 * Answers nine class-to-class translations from one table that pairs, for each catalog entity,
 * three contract class references with its record class reference. A getter asks `indexes()` for
 * the shared maps, built in full by the first call, and hands the one it needs to `lookup` with
 * two labels that serve only the error text. The maps are derived from the same rows, so opposite
 * directions such as create to read and read to create agree as long as no class appears twice.
 */
#include "vxl_shared/component_catalog/tools/dto_mappings.hpp"

#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/utils/errors.hpp"
#include "vxl_shared/component_catalog/models.hpp"
#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/create.hpp"
#include "vxl_shared/contracts/catalog/read.hpp"
#include "vxl_shared/contracts/catalog/specs.hpp"

namespace vxl_shared::component_catalog::tools::dto_mappings {

namespace {

namespace m = ::vxl_shared::component_catalog::models;
namespace cc = ::vxl_shared::contracts::catalog;

// One entity's four references. The three contract members have the same type, so the compiler
// cannot tell them apart; only their position in the initialiser gives them their role.
struct Row {
  CatalogDtoClass base_schema;
  CatalogDtoClass create;
  CatalogDtoClass read;
  CatalogOrmClass orm;
};

// The template arguments must follow the member order of `Row`. Swapping `Create` and `Read` would
// still compile and silently mispair the entity in every index that uses either; only a record
// class in a contract position, or the reverse, is rejected.
template <class Base, class Create, class Read, class Orm>
Row row() {
  // Taking the record reference fetches the class's mapper, so building the rows needs a working
  // catalog registry.
  return {CatalogDtoClass::of<Base>(), CatalogDtoClass::of<Create>(), CatalogDtoClass::of<Read>(),
          CatalogOrmClass::of<Orm>()};
}

// Hashing and equality both use the address of the declaration behind a reference, so a key
// matches by type and never by class name.
template <class K, class V>
using Index = std::unordered_map<K, V>;

// The maps hold references to static declarations, not to rows, which is why the table can be a
// local of the constructor and vanish after it.
struct Indexes {
  // In the order they are built.
  Index<CatalogDtoClass, CatalogOrmClass> orm_model_by_base_schema;
  Index<CatalogDtoClass, CatalogDtoClass> create_dto_by_base_schema;
  Index<CatalogDtoClass, CatalogDtoClass> read_dto_by_base_schema;
  Index<CatalogDtoClass, CatalogOrmClass> orm_model_by_create_dto;
  Index<CatalogDtoClass, CatalogOrmClass> orm_model_by_read_dto;
  Index<CatalogOrmClass, CatalogDtoClass> create_dto_by_orm_model;
  Index<CatalogOrmClass, CatalogDtoClass> read_dto_by_orm_model;
  Index<CatalogDtoClass, CatalogDtoClass> read_dto_by_create_dto;
  Index<CatalogDtoClass, CatalogDtoClass> create_dto_by_read_dto;

  Indexes() {
    // Thirteen rows of four classes. A new entity needs its row here and a larger array size; a
    // size that differs from the number of rows does not compile, because a reference has no
    // default constructor to fill a gap.
    const std::array<Row, 13> triples{
        row<cc::base::ManufacturerBaseSchema, cc::create::ManufacturerCreate, cc::read::ManufacturerRead,
            m::Manufacturer>(),
        row<cc::base::ModelBaseSchema, cc::create::ModelCreate, cc::read::ModelRead, m::Model>(),
        row<cc::base::CommunityLinkBaseSchema, cc::create::CommunityLinkCreate, cc::read::CommunityLinkRead,
            m::CommunityLink>(),
        row<cc::specs::ShaftSpecBaseSchema, cc::specs::ShaftSpecCreate, cc::read::ShaftSpecRead, m::ShaftSpec>(),
        row<cc::specs::FletchSpecBaseSchema, cc::specs::FletchSpecCreate, cc::read::FletchSpecRead, m::FletchSpec>(),
        row<cc::specs::WeightSpecBaseSchema, cc::specs::WeightSpecCreate, cc::read::WeightSpecRead, m::WeightSpec>(),
        row<cc::specs::WrapSpecBaseSchema, cc::specs::WrapSpecCreate, cc::read::WrapSpecRead, m::WrapSpec>(),
        row<cc::specs::PointSpecBaseSchema, cc::specs::PointSpecCreate, cc::read::PointSpecRead, m::PointSpec>(),
        row<cc::specs::PointAdapterSpecBaseSchema, cc::specs::PointAdapterSpecCreate, cc::read::PointAdapterSpecRead,
            m::PointAdapterSpec>(),
        row<cc::specs::NockSpecBaseSchema, cc::specs::NockSpecCreate, cc::read::NockSpecRead, m::NockSpec>(),
        row<cc::specs::NockBushingSpecBaseSchema, cc::specs::NockBushingSpecCreate, cc::read::NockBushingSpecRead,
            m::NockBushingSpec>(),
        row<cc::specs::FrontCollarSpecBaseSchema, cc::specs::FrontCollarSpecCreate, cc::read::FrontCollarSpecRead,
            m::FrontCollarSpec>(),
        row<cc::specs::NockCollarSpecBaseSchema, cc::specs::NockCollarSpecCreate, cc::read::NockCollarSpecRead,
            m::NockCollarSpec>(),
    };
    // Each index walks the rows in order; a later row would replace an
    // earlier one's entry for the same key (none does: the 52 classes differ).
    auto build = [&triples](auto& index, auto key, auto value) {
      // `key` and `value` are pointers to members that pick two columns of the row. `index[key] =
      // value` would not compile here, since it needs a default-constructible value.
      for (const Row& r : triples) index.insert_or_assign(r.*key, r.*value);
    };
    // For the shaft row this stores `ShaftSpecBaseSchema` -> `ShaftSpec`.
    build(orm_model_by_base_schema, &Row::base_schema, &Row::orm);
    build(create_dto_by_base_schema, &Row::base_schema, &Row::create);
    build(read_dto_by_base_schema, &Row::base_schema, &Row::read);
    build(orm_model_by_create_dto, &Row::create, &Row::orm);
    build(orm_model_by_read_dto, &Row::read, &Row::orm);
    build(create_dto_by_orm_model, &Row::orm, &Row::create);
    build(read_dto_by_orm_model, &Row::orm, &Row::read);
    build(read_dto_by_create_dto, &Row::create, &Row::read);
    build(create_dto_by_read_dto, &Row::read, &Row::create);
  }
};

// If building throws, the static stays uninitialised and the next call starts again from the
// beginning.
const Indexes& indexes() {
  static const Indexes built;
  return built;
}

// Finds the key or throws; a miss never inserts, so the shared maps stay constant. The labels must
// describe the index passed, as nothing checks them against it.
template <class K, class V>
V lookup(const Index<K, V>& index, K key, std::string_view source_label, std::string_view target_label) {
  if (auto it = index.find(key); it != index.end()) return it->second;
  ::core::utils::ValueError error("No " + std::string(target_label) + " registered for " + std::string(source_label) +
                                  ": " + std::string(key.name()));
  // The cause must be set before the throw, which copies `error`.
  error.set_cause(std::make_exception_ptr(::core::utils::KeyError(std::string(key.name()))));
  throw error;
}

}  // namespace

CatalogOrmClass get_orm_model_for_create_dto(CatalogDtoClass dto_class) {
  return lookup(indexes().orm_model_by_create_dto, dto_class, "create DTO", "ORM model");
}
CatalogOrmClass get_orm_model_for_read_dto(CatalogDtoClass dto_class) {
  return lookup(indexes().orm_model_by_read_dto, dto_class, "read DTO", "ORM model");
}
// For `ShaftSpec` this gives `ShaftSpecCreate`.
CatalogDtoClass get_create_dto_for_orm_model(CatalogOrmClass orm_class) {
  return lookup(indexes().create_dto_by_orm_model, orm_class, "ORM model", "create DTO");
}
CatalogDtoClass get_read_dto_for_orm_model(CatalogOrmClass orm_class) {
  return lookup(indexes().read_dto_by_orm_model, orm_class, "ORM model", "read DTO");
}
// Goes straight from read to create contract, without a detour through the record class.
CatalogDtoClass get_create_dto_for_read_dto(CatalogDtoClass read_dto_class) {
  return lookup(indexes().create_dto_by_read_dto, read_dto_class, "read DTO", "create DTO");
}
CatalogDtoClass get_read_dto_for_create_dto(CatalogDtoClass create_dto_class) {
  return lookup(indexes().read_dto_by_create_dto, create_dto_class, "create DTO", "read DTO");
}
// Passing `ShaftSpecCreate` compiles, since all contract references share one type, but it is no
// key of this index and throws "No ORM model registered for base schema: ShaftSpecCreate".
CatalogOrmClass get_orm_model_for_base_schema(CatalogDtoClass base_schema_class) {
  return lookup(indexes().orm_model_by_base_schema, base_schema_class, "base schema", "ORM model");
}
CatalogDtoClass get_create_dto_for_base_schema(CatalogDtoClass base_schema_class) {
  return lookup(indexes().create_dto_by_base_schema, base_schema_class, "base schema", "create DTO");
}
CatalogDtoClass get_read_dto_for_base_schema(CatalogDtoClass base_schema_class) {
  return lookup(indexes().read_dto_by_base_schema, base_schema_class, "base schema", "read DTO");
}

}  // namespace vxl_shared::component_catalog::tools::dto_mappings
