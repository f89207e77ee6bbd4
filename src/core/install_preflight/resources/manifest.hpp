#pragma once

// The installer-bound manifest of the target's migration resources.

#include <map>
#include <set>
#include <string>

namespace core::install_preflight::resources {

struct TreeManifest {
  std::string head;                                  // the single head of the tree's history
  std::map<std::string, std::string> files;          // relative path -> exact digest
  std::map<std::string, std::set<std::string>> known;  // relative path -> ownership digests

  bool operator==(const TreeManifest&) const = default;
};

struct ResourceManifest {
  std::string target_version;
  std::map<std::string, TreeManifest> trees;         // one per RESOURCE_TREES entry
  std::string sha256;                                // of the manifest file's bytes
  std::map<std::string, std::string> payload;        // install-relative path -> exact digest

  bool operator==(const ResourceManifest&) const = default;
};

// Loads the installer-bound target manifest; refuses unless its hash matches.
ResourceManifest load_manifest(const std::string& path, const std::string& expected_sha256);

// The checks after the digest test, on the bytes of a bound manifest (exposed
// for the build tool and tests).
ResourceManifest parse_manifest(const std::string& bytes, const std::string& sha256);

}  // namespace core::install_preflight::resources
