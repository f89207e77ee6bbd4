#pragma once

// Working-copy workspaces beside each master database.

#include <string>

namespace core::database::workspace {

// The path of the working copy of a master database: the master resolved
// (absolute, links and junctions followed as far as they exist) with its last
// suffix replaced by ".work.sqlite", or ".work.sqlite" added when the name has
// no suffix ("a.db" -> "a.work.sqlite", "archive" -> "archive.work.sqlite",
// ".hidden" -> ".hidden.work.sqlite"). Queries the file system, creates
// nothing. ValueError for a path without a final component (a drive root);
// errors of resolving propagate.
std::string workspace_work_path(const std::string& db_path);

}  // namespace core::database::workspace
