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
#include "core/utils/pysource/literal.hpp"

namespace core::database::migrations {

// An inconsistent or unreadable history: duplicate id, cycle, missing parent,
// a parent of another shape, an unreadable script.
using HistoryErrorBase = core::utils::Error;
VXL_DEFINE_ERROR(MigrationHistoryError, HistoryErrorBase);

struct Revision {
  std::string revision;
  // Empty for a root, one id, or several (a merge).
  std::vector<std::string> down_revision;
  std::vector<std::string> branch_labels;
  std::vector<std::string> depends_on;
  std::string path;  // the script file
  // Further top-level declarations of the script with literal values (the
  // SQL a revision applies, also per database name), by name: the value of
  // the last top-level `name = value` or `name: annotation = value` of each
  // name, when that value is a literal.
  std::map<std::string, utils::pysource::Literal, std::less<>> declarations;
  // Those of them whose value is a text.
  std::map<std::string, std::string, std::less<>> texts;
};

class ScriptDirectory {
 public:
  // Reads "script_location" and "sourceless" (only "true" counts) of the config.
  static ScriptDirectory from_config(const Config& config);
  // Reads the whole history at once: the scripts of "versions" (a missing or
  // empty folder is an empty history). Throws MigrationHistoryError. When
  // `sourceless`, a compiled script whose source is missing fails (it cannot
  // be read); otherwise compiled files are ignored.
  ScriptDirectory(std::string script_location, bool sourceless);

  const std::string& script_location() const { return location_; }
  // Ids no other revision names as a parent, ascending.
  std::vector<std::string> get_heads() const;
  // Every revision of the history, from the heads down: a revision comes
  // after every revision that names it as a parent.
  std::vector<const Revision*> walk_revisions() const;
  // The revision of a full id, or nullptr.
  const Revision* get_revision(std::string_view id) const;

 private:
  std::string location_;
  std::map<std::string, Revision, std::less<>> revisions_;
  std::vector<const Revision*> order_;
};

}  // namespace core::database::migrations
