#pragma once

// Translation between the catalog's record classes and their contract
// classes. Every catalog entity with contracts exists as four classes: its
// base schema, its create contract, its read contract and its record class.
// One table pairs the four for each of the thirteen entities (manufacturer,
// model, community link, the ten spec kinds); nine indexes derived from it
// answer the nine lookups below, one keyed access each. No lookup returns a
// base schema: a base schema is only ever a key.
//
// Keys are matched by exact class: a class derived from a registered class
// (such as the stricter submission forms of the create contracts) has no
// entry, nor have `CatalogBase`, `SpecBase`, `SpecBaseSchema` and
// `CatalogMetadata`. A reference is taken with `CatalogDtoClass::of<T>()`
// or `CatalogOrmClass::of<R>()`.
//
// The table and the indexes are built once, on the first lookup (a
// function-local static, so thread-safe), and never change; any number of
// threads may look up at once.
//
// Throws: a key without an entry, ValueError "No <target> registered for
// <source>: <class name>" (as "No ORM model registered for create DTO:
// ShaftSpecRead") whose cause is the KeyError of the missing entry; nothing
// else but what building the catalog registry throws on first use.

#include "vxl_shared/component_catalog/tools/detail/class_reference.hpp"

namespace vxl_shared::component_catalog::tools::dto_mappings {

// A reference to a contract class: a base schema, create or read contract.
using CatalogDtoClass = detail::ContractClassReference;
// A reference to a catalog record class: `CatalogBase` or a class derived from it.
using CatalogOrmClass = detail::RecordClassReference;

CatalogOrmClass get_orm_model_for_create_dto(CatalogDtoClass dto_class);
CatalogOrmClass get_orm_model_for_read_dto(CatalogDtoClass dto_class);
CatalogDtoClass get_create_dto_for_orm_model(CatalogOrmClass orm_class);
CatalogDtoClass get_read_dto_for_orm_model(CatalogOrmClass orm_class);
CatalogDtoClass get_create_dto_for_read_dto(CatalogDtoClass read_dto_class);
CatalogDtoClass get_read_dto_for_create_dto(CatalogDtoClass create_dto_class);
CatalogOrmClass get_orm_model_for_base_schema(CatalogDtoClass base_schema_class);
CatalogDtoClass get_create_dto_for_base_schema(CatalogDtoClass base_schema_class);
CatalogDtoClass get_read_dto_for_base_schema(CatalogDtoClass base_schema_class);

}  // namespace vxl_shared::component_catalog::tools::dto_mappings
