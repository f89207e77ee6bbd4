/*
 * Turns a master's path into its working copy's path by resolving it and rewriting the file name.
 */
#include "core/database/workspace.hpp"

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"

namespace core::database::workspace {

namespace fs = core::platform::fs;

namespace {
constexpr std::string_view kWorkSuffix = ".work.sqlite";
}

std::string workspace_work_path(const std::string& db_path) {
  const std::string resolved = fs::resolve(db_path);
  const std::string name = fs::file_name(resolved);
  if (name.empty()) throw utils::ValueError(utils::py_repr(resolved) + " has an empty name");
  const std::size_t dot = name.rfind('.');
  std::string work_name;
  // Only the last dot counts, and not when it begins or ends the name: "a.b.db" gives
  // "a.b.work.sqlite", "a." gives "a..work.sqlite".
  if (dot != std::string::npos && dot != 0 && dot + 1 != name.size()) {
    work_name = name.substr(0, dot) + std::string(kWorkSuffix);
  } else {
    work_name = name + std::string(kWorkSuffix);
  }
  return fs::join(fs::parent_path(resolved), work_name);
}

}  // namespace core::database::workspace
