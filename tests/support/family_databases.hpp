#pragma once

// Databases of the three families at a chosen schema state, made by tests
// with the SQLite C API from the SQL that the shipped migration histories
// declare, and stamped in `alembic_version` as the desktop application does.

#include <string>
#include <string_view>

namespace vxl_test {

enum class DatabaseState {
  current,       // the family's head: its baseline SQL, stamped at the head
  legacy,        // the baseline SQL stamped with a retired revision
  future,        // stamped with a revision no history knows
  unstamped,     // the family's tables without `alembic_version`
  wrong_domain,  // another family's database, stamped at that family's head
  corrupt,       // bytes that are no SQLite database
  empty,         // a file of 0 bytes
};

// The SQL of the family's baseline revision in the shipped history.
std::string baseline_sql(std::string_view family);
// The family's packaged head revision.
std::string head_revision(std::string_view family);
// A retired revision that the family's policy lists as unsupported.
std::string retired_revision(std::string_view family);

// Writes a new file `path` (its folder must exist) holding a database of
// `family` in `state`, in rollback-journal mode and closed, with no sidecar.
void make_family_database(const std::string& path, std::string_view family, DatabaseState state);

// Adds one row to a current database of the family (a later change of the file).
void touch_database(const std::string& path);

}  // namespace vxl_test
