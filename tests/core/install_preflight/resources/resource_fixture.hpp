#pragma once

// Installation folders, build outputs and manifests made by the tests.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/install_preflight/resources/constants.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/inventory.hpp"
#include "core/platform/fs.hpp"
#include "support/json_document.hpp"

namespace resources_test {

namespace stdfs = std::filesystem;
namespace res = core::install_preflight::resources;
using Json = vxl_test::JsonDocument;

inline constexpr const char* kAlembic = "core/database/alembic";
inline constexpr const char* kCatalog = "vxl_shared/component_catalog/migrations";

inline std::string script(const std::string& revision, const std::string& parent) {
  return "\"\"\"" + revision + "\"\"\"\nrevision = \"" + revision + "\"\ndown_revision = " +
         (parent.empty() ? std::string("None") : "\"" + parent + "\"") +
         "\nbranch_labels = None\ndepends_on = None\n\n\ndef upgrade():\n    pass\n";
}

inline std::string sha(const std::string& bytes) { return res::sha256_bytes(bytes); }
inline std::string owned(const std::string& bytes) { return res::normalized_sha256(bytes); }

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    const auto base = stdfs::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
      path_ = base / ("vxl-res-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                      "-" + std::to_string(counter++) + "-" + std::to_string(attempt));
      std::error_code ec;
      if (stdfs::create_directory(path_, ec)) break;
    }
  }
  ~TempFolder() {
    std::error_code ec;
    stdfs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The native path text of a "/"-joined relative path below the folder.
  std::string path(const std::string& relative = "") const {
    std::string out = core::platform::fs::normalize_text(path_.string());
    for (const auto& part : res::split_components(relative)) {
      if (!part.empty()) out = core::platform::fs::join(out, part);
    }
    return out;
  }
  std::string write(const std::string& relative, const std::string& content) const {
    const std::string target = path(relative);
    core::platform::fs::make_directories(core::platform::fs::parent_path(target));
    core::platform::fs::write_file(target, content);
    return target;
  }
  std::string folder(const std::string& relative) const {
    const std::string target = path(relative);
    core::platform::fs::make_directories(target);
    return target;
  }
  std::string read(const std::string& relative) const { return core::platform::fs::read_file(path(relative)); }
  bool exists(const std::string& relative) const {
    std::error_code ec;
    return stdfs::exists(stdfs::symlink_status(stdfs::path(path(relative)), ec));
  }
  // Every file below the folder (relative path -> bytes), links not followed.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (auto it = stdfs::recursive_directory_iterator(path_); it != stdfs::recursive_directory_iterator(); ++it) {
      if (it->is_symlink()) {
        files[stdfs::relative(it->path(), path_).generic_string()] = "<link>";
        it.disable_recursion_pending();
      } else if (it->is_regular_file()) {
        files[stdfs::relative(it->path(), path_).generic_string()] =
            core::platform::fs::read_file(core::platform::fs::normalize_text(it->path().string()));
      }
    }
    return files;
  }

 private:
  stdfs::path path_;
};

// Links the tests make; false when the platform refuses (then the test skips).
inline bool make_folder_link(const std::string& target, const std::string& link) {
  std::error_code ec;
  stdfs::create_directory_symlink(target, link, ec);
  return !ec;
}
inline bool make_file_link(const std::string& target, const std::string& link) {
  std::error_code ec;
  stdfs::create_symlink(target, link, ec);
  return !ec;
}

// Whether this platform lets the tests make folder links.
inline bool folder_links_supported() {
  static const bool supported = [] {
    TempFolder probe;
    probe.folder("target");
    return make_folder_link(probe.path("target"), probe.path("link"));
  }();
  return supported;
}

// What one release ships in one tree: relative path -> bytes.
using TreeFiles = std::map<std::string, std::string>;

// A target release: the files of both trees, the known paths of older
// releases and a few payload files outside the trees. `document` gives the
// manifest JSON the build would write for it.
struct Target {
  std::map<std::string, TreeFiles> trees{
      {kAlembic,
       {{"env.py", "# alembic env\n"},
        {"script.py.mako", "${message}\n"},
        {"versions/0001_base.py", script("0001", "")},
        {"versions/0002_next.py", script("0002", "0001")}}},
      {kCatalog, {{"env.py", "# catalog env\n"}, {"versions/c001_base.py", script("c001", "")}}},
  };
  // Older releases: tree -> path -> contents shipped there.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> history{
      {kAlembic,
       {{"versions/0000_old.py", {script("0000", "")}},
        {"versions/0001_base.py", {"# older 0001\n"}},
        {"versions/zz_old.py", {"# zz\n"}}}},
      {kCatalog, {{"versions/c000_old.py", {"# c000\n"}}}},
  };
  std::map<std::string, std::string> outside{{"vxl-install-preflight.exe", "MZ program\n"},
                                             {"lib/runtime.dll", "MZ runtime\n"}};
  std::map<std::string, std::string> heads{{kAlembic, "0002"}, {kCatalog, "c001"}};
  std::string target_version = "2.1.0";

  Json document() const {
    Json doc;
    doc["format"] = std::string(res::MANIFEST_FORMAT);
    doc["format_version"] = res::MANIFEST_FORMAT_VERSION;
    doc["target_version"] = target_version;
    Json payload = Json::object();
    for (const auto& [path, bytes] : outside) payload[path] = sha(bytes);
    for (const char* tree : {kAlembic, kCatalog}) {
      Json entry;
      entry["head"] = heads.at(tree);
      Json files = Json::object();
      std::map<std::string, std::set<std::string>> known;
      for (const auto& [path, bytes] : trees.at(tree)) {
        files[path] = sha(bytes);
        known[path].insert(owned(bytes));
        payload[std::string(tree) + "/" + path] = sha(bytes);
      }
      if (const auto it = history.find(tree); it != history.end()) {
        for (const auto& [path, contents] : it->second) {
          for (const auto& bytes : contents) known[path].insert(owned(bytes));
        }
      }
      Json known_json = Json::object();
      for (const auto& [path, digests] : known) {
        std::vector<core::utils::value::Value> list(digests.begin(), digests.end());
        known_json[path] = core::utils::value::Value::list(std::move(list));
      }
      entry["files"] = files;
      entry["known"] = known_json;
      doc["trees"][tree] = entry;
    }
    doc["payload"] = payload;
    return doc;
  }

  // Installs the target's files (trees and payload) under `dest`.
  void install(const TempFolder& dest, const std::string& below = "") const {
    const std::string prefix = below.empty() ? "" : below + "/";
    for (const auto& [tree, files] : trees) {
      for (const auto& [path, bytes] : files) dest.write(prefix + tree + "/" + path, bytes);
    }
    for (const auto& [path, bytes] : outside) dest.write(prefix + path, bytes);
  }
};

// Writes a manifest text into `folder` and returns (path, digest).
inline std::pair<std::string, std::string> write_manifest(const TempFolder& folder, const std::string& text,
                                                          const std::string& name = "manifest.json") {
  return {folder.write(name, text), sha(text)};
}

// Runs `body` and returns the message of the ResourceRefusedError it throws
// ("<no refusal>" when it returns).
template <typename F>
std::string refusal_of(F&& body) {
  try {
    body();
  } catch (const res::ResourceRefusedError& e) {
    return e.message();
  }
  return "<no refusal>";
}

}  // namespace resources_test
