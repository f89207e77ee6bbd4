#pragma once

// Temporary folders, SQLite files and migration histories written by tests.

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/database/sqlite.hpp"
#include "core/platform/fs.hpp"

namespace vxl_test {

inline std::string u8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A fresh folder under the system's temporary folder, removed with all it holds.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
      const auto candidate = base / ("vxl-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = u8(candidate);
        break;
      }
      if (attempt > 100) throw std::runtime_error("cannot create a temporary folder");
    }
  }
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::u8path(path_), error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return core::platform::fs::join(path_, name); }

 private:
  std::string path_;
};

// Every file of a folder with its bytes.
inline std::map<std::string, std::string> folder_contents(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& name : core::platform::fs::list_directory(folder)) {
    const std::string path = core::platform::fs::join(folder, name);
    const auto metadata = core::platform::fs::lstat(path);
    out[name] = metadata.is_regular() ? core::platform::fs::read_file(path) : std::string("<folder>");
  }
  return out;
}

// Creates a database (rollback journal mode) by running `sql`.
inline void make_database(const std::string& path, const std::string& sql) {
  core::database::sqlite::Connection connection(path,
                                                core::database::sqlite::OpenMode::read_write_create);
  connection.execute(sql);
}

// A revision script of the system's format; `parents` empty for a root, two
// or more for a merge.
inline std::string revision_script(const std::string& id, const std::vector<std::string>& parents,
                                   const std::string& extra = "") {
  std::string down = "None";
  if (parents.size() == 1) {
    down = "\"" + parents.front() + "\"";
  } else if (parents.size() > 1) {
    down = "(";
    for (std::size_t i = 0; i < parents.size(); ++i) down += (i ? ", \"" : "\"") + parents[i] + "\"";
    down += ")";
  }
  return "\"\"\"Revision " + id + ".\"\"\"\n\nrevision = \"" + id + "\"\ndown_revision = " + down +
         "\nbranch_labels = None\ndepends_on = None\n" + extra;
}

// Writes a history folder (env.py and versions/<id>.py) under `folder`.
inline void write_history(const std::string& folder,
                          const std::vector<std::pair<std::string, std::vector<std::string>>>& revisions) {
  namespace fs = core::platform::fs;
  fs::make_directories(fs::join(folder, "versions"));
  fs::write_file(fs::join(folder, "env.py"), "\"\"\"Test history.\"\"\"\n");
  for (const auto& [id, parents] : revisions) {
    fs::write_file(fs::join(fs::join(folder, "versions"), id + "_test.py"), revision_script(id, parents));
  }
}

}  // namespace vxl_test
