#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core::database::definitions {

inline constexpr std::string_view DB_PATH = "db_path";
inline constexpr std::string_view DB_EXT = ".db";

using TableSet = std::set<std::string, std::less<>>;

// For each family, in family order, the tables without which a database is
// not a database of that family.
const std::vector<std::pair<std::string, TableSet>>& REQUIRED_TABLES_BY_FAMILY();

// The required tables of one family; nullptr for an unknown family.
const TableSet* required_tables_for(std::string_view family);

}  // namespace core::database::definitions
