/*
 * Creates a uniquely named temporary folder per object and removes it again, and reads folder
 * trees into maps for comparison. Removal and listing both decide by lstat, which describes a link
 * itself and not its target, so neither leaves the tree through a link.
 */
#include "support/scratch_dir.hpp"

#include <cstdlib>
#include <random>

#include "core/platform/fs.hpp"

namespace test_support {

namespace fs = core::platform::fs;

namespace {

std::string temp_base() {
  for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') return v;
  }
  return kWindowsBuild ? "C:\\windows\\temp" : "/tmp";
}

}  // namespace

void remove_tree(const std::string& path) {
  const auto m = fs::lstat_if_exists(path);
  // A missing path is no error, so a test may remove its folder early.
  if (!m) return;
  // On Windows a link to a folder and a junction are removed as folders.
  const bool dir_entry = kWindowsBuild ? (m->attributes & 0x10) != 0 : m->is_directory();
  // Contents go first, since only an empty folder can be removed.
  if (m->is_directory()) {
    for (const auto& name : fs::list_directory(path)) remove_tree(fs::join(path, name));
  }
  if (dir_entry) {
    fs::remove_directory(path);
  } else {
    fs::remove_file(path);
  }
}

ScratchDir::ScratchDir() {
  std::random_device rd;
  const std::string p = fs::join(temp_base(), "vxl-test-" + std::to_string(rd()) + std::to_string(rd()));
  fs::make_directories(p);
  path_ = fs::resolve(p);
}

ScratchDir::~ScratchDir() {
  // An exception leaving a destructor would end the program.
  try {
    remove_tree(path_);
  } catch (...) {
    // Left behind; the system's temporary folder is cleaned elsewhere.
  }
}

// For "a/b" the loop joins "a", then "b". Empty parts are skipped, so "a//b" gives the same path
// and "" gives the folder itself.
std::string ScratchDir::path(std::string_view relative) const {
  std::string out = path_;
  std::size_t i = 0;
  while (i <= relative.size()) {
    std::size_t j = relative.find('/', i);
    if (j == std::string_view::npos) j = relative.size();
    if (j > i) out = fs::join(out, relative.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

namespace {

// prefix carries the path so far, ending in "/", so a file b in folder a is keyed "a/b".
void collect(const std::string& folder, const std::string& prefix,
             std::map<std::string, std::string>& out) {
  for (const auto& name : core::platform::fs::list_directory(folder)) {
    const std::string path = core::platform::fs::join(folder, name);
    if (core::platform::fs::lstat(path).is_directory()) {
      out[prefix + name + "/"] = "<folder>";
      collect(path, prefix + name + "/", out);
    } else {
      out[prefix + name] = core::platform::fs::read_file(path);
    }
  }
}

}  // namespace

std::map<std::string, std::string> file_tree(const std::string& folder) {
  std::map<std::string, std::string> out;
  if (core::platform::fs::lstat_if_exists(folder)) collect(folder, "", out);
  return out;
}

}  // namespace test_support
