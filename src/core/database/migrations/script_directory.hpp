#pragma once

// The migration tool's view of a packaged history: the revision scripts under
// "versions", read from their literal declarations alone (never executed).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/migrations/config.hpp"
#include "core/utils/errors.hpp"

namespace core::database::migrations {

// An inconsistent or unreadable history: duplicate id, cycle, missing parent,
// a parent of another shape, an unreadable script.
VXL_DEFINE_ERROR(MigrationHistoryError, utils::Error);

struct Revision {
  std::string revision;
  // Empty for a root, one id, or several (a merge).
  std::vector<std::string> down_revision;
  std::vector<std::string> branch_labels;
  std::vector<std::string> depends_on;
  std::string path;  // the script file
  // Further top-level text declarations of the script (the SQL a revision
  // applies), by name; see the migration runner for their meaning.
  std::map<std::string, std::string, std::less<>> texts;
};

class ScriptDirectory {
 public:
  // Reads "script_location" and "sourceless" ("true"/"false") of the config.
  static ScriptDirectory from_config(const Config& config);
  ScriptDirectory(std::string script_location, bool sourceless);

  const std::string& script_location() const { return location_; }
  // Ids no other revision names as a parent, ascending.
  std::vector<std::string> get_heads() const;
  // Every revision of the history.
  std::vector<const Revision*> walk_revisions() const;
  // The revision of a full id, or nullptr.
  const Revision* get_revision(std::string_view id) const;

 private:
  std::string location_;
  std::map<std::string, Revision, std::less<>> revisions_;
};

}  // namespace core::database::migrations
