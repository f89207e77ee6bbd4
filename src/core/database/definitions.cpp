/*
 * Keeps one table of families with their required tables, built on first use, and answers lookups
 * with a linear scan over it.
 */
#include "core/database/definitions.hpp"

#include "core/definitions.hpp"

namespace core::database::definitions {

const std::vector<std::pair<std::string, TableSet>>& REQUIRED_TABLES_BY_FAMILY() {
  static const std::vector<std::pair<std::string, TableSet>> tables = {
      {std::string(core::definitions::COMPONENT_CATALOG), {"model", "manufacturer"}},
      {std::string(core::definitions::COMPONENT_INVENTORY), {"catalog_index", "inventory_item"}},
      {std::string(core::definitions::ARROW_INVENTORY), {"arrow_set", "arrow", "component_snapshot"}},
  };
  return tables;
}

const TableSet* required_tables_for(std::string_view family) {
  for (const auto& [name, tables] : REQUIRED_TABLES_BY_FAMILY()) {
    // Points into the function-local static, so the caller doesn't own the result, and it stays
    // valid until static destruction at exit.
    if (name == family) return &tables;
  }
  return nullptr;
}

}  // namespace core::database::definitions
