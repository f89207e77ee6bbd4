#pragma once

// Internal to the catalog records: the designation columns of the spec kinds
// (`shaft`, `fit_size`), their assignment hooks and the table objects that
// hold stored rows to the same rules.
//
// The hooks run on every assignment (construction included, never on load)
// and store what the shared normalisers make of the value:
// - `fit_size_hook`: none stays none; text is stripped and lower-cased
//   (Python's strip() and lower()); ValueError "Fit size must be a string or
//   null" for a value that is not text, "Fit size must be a known, nonblank
//   designation" for a blank or placeholder result.
// - `shaft_hook`: text stripped and lower-cased; ValueError "Shaft
//   designation is required" for none, a value that is not text, or blank
//   text.
// A refusal throws before the value is stored, so the attribute keeps its
// previous value. The CHECKs are weaker than the hooks (SQLite's trim strips
// blanks only, its lower folds ASCII only); every value a hook produces
// passes them except text that holds a NUL before any other character,
// which SQLite's length() counts as empty.

#include <string>
#include <vector>

#include "core/database/records/mapper.hpp"

namespace vxl_shared::component_catalog::models::detail {

namespace rec = ::core::database::records;

rec::AssignmentHook fit_size_hook();
rec::AssignmentHook shaft_hook();

// `shaft` VARCHAR NOT NULL; `fit_size` VARCHAR, nullable.
rec::Column shaft_column();
rec::Column fit_size_column();

// CHECK "fit_size_valid".
rec::CheckConstraint fit_size_check();
// CHECK "shaft_nonblank".
rec::CheckConstraint shaft_check();
// The natural identity with a nullable fit size: UNIQUE (mdl_uid,
// identity..., fit_size), then the unique index "uq_<table>_mdl_uid_<identity
// joined by _>_null_fit_size" over (mdl_uid, identity...) WHERE "fit_size IS
// NULL", in this order.
std::vector<rec::TableArg> fit_size_identity(const std::string& table, const std::vector<std::string>& identity);

}  // namespace vxl_shared::component_catalog::models::detail
