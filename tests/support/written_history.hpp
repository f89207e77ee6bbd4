#pragma once

// Migration histories written by tests: an "env.py" and revision scripts
// under "versions" whose literal declarations the runner reads, and the
// runner configurations that point at them in the two shapes the shipped
// histories use (per-database sections, or the main address alone).

#include <optional>
#include <string>
#include <vector>

#include "core/database/migrations/config.hpp"

namespace vxl_test {

struct WrittenRevision {
  std::string id;
  std::optional<std::string> down;  // the parent; nullopt for the first
  // The SQL under the declaration name; nullopt: no SQL declared at all.
  std::optional<std::string> sql;
  // The declaration's right-hand side written as is when given (a literal of
  // another kind, such as 42), in place of `sql`.
  std::optional<std::string> raw_value;
};

class WrittenHistory {
 public:
  // `database`: the name under "databases" (the inventory shape, SQL in
  // `upgrade_sql_<database>`), or empty for the catalog shape (`upgrade_sql`).
  WrittenHistory(std::string folder, std::string database, std::vector<WrittenRevision> revisions,
                 bool with_env = true);

  const std::string& folder() const { return folder_; }
  // A configuration of the history for the database file `db_path`.
  core::database::migrations::Config config(const std::string& db_path) const;

 private:
  std::string folder_;
  std::string database_;
};

}  // namespace vxl_test
