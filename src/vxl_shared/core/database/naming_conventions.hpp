#pragma once

// `NAMING`: the names of the shared schema's indexes and constraints, five
// templates keyed by object kind. The record layer applies them when a table
// is added to a schema built with `naming_convention()`:
// - an index, unique constraint, foreign key or primary key declared with a
//   name of its own keeps it; one without a name is named by its template;
// - a check constraint is always named by "ck_%(table_name)s_%(constraint_name)s"
//   from the short name it is declared with; one declared without a name
//   stops the schema build (records::ArgumentError);
// - %(column_0_N_name)s is every column of the object, in declared order,
//   joined by "_" (the referencing columns of a foreign key); a primary key
//   is named by its table alone.
// Constant; any number of threads may read it.

#include <array>
#include <string_view>

#include "core/database/records/schema.hpp"

namespace vxl_shared::core::database::naming_conventions {

struct NamingTemplate {
  std::string_view key;
  std::string_view templ;
};

inline constexpr std::array<NamingTemplate, 5> NAMING{{
    {"ix", "ix_%(table_name)s_%(column_0_N_name)s"},
    {"uq", "uq_%(table_name)s_%(column_0_N_name)s"},
    {"ck", "ck_%(table_name)s_%(constraint_name)s"},
    {"fk", "fk_%(table_name)s_%(column_0_N_name)s_%(referred_table_name)s"},
    {"pk", "pk_%(table_name)s"},
}};

// The template of a kind ("ix", "uq", "ck", "fk", "pk"); empty for another key.
constexpr std::string_view naming_template(std::string_view key) noexcept {
  for (const auto& entry : NAMING)
    if (entry.key == key) return entry.templ;
  return {};
}

// NAMING as the record layer's naming convention, for `records::Metadata`.
inline ::core::database::records::NamingConvention naming_convention() {
  return {std::string(naming_template("ix")), std::string(naming_template("uq")), std::string(naming_template("ck")),
          std::string(naming_template("fk")), std::string(naming_template("pk"))};
}

}  // namespace vxl_shared::core::database::naming_conventions
