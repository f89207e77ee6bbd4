#pragma once

// Planning and performing the one cleanup allowed in the installation folder:
// the deletion of recognized obsolete migration scripts.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/install_preflight/resources/manifest.hpp"
#include "core/utils/json.hpp"

namespace core::install_preflight::resources {

// Recognized state of the destination and the obsolete files to remove.
struct ResourcePlan {
  std::string destination;  // the installation folder, in its normal path text
  // tree name -> (relative path -> exact digest), both trees always present
  std::map<std::string, std::map<std::string, std::string>> before;
  std::vector<std::pair<std::string, std::string>> obsolete;  // (tree name, relative path)
  std::vector<std::string> caches;                            // "<tree name>/<relative path>"

  bool operator==(const ResourcePlan&) const = default;

  core::utils::json::Value to_dict() const;
};

// Recognize every file in both trees; refuse before any change otherwise.
ResourcePlan plan_reconciliation(const std::string& destination, const ResourceManifest& manifest);
// Remove recognized obsolete scripts only, after re-verifying each one.
ResourcePlan reconcile(const std::string& destination, const ResourceManifest& manifest);

// Shared with the verification and the build tools.
// Checks the installation folder (absolute, no link, a folder or absent).
void check_destination(const std::string& destination);
// base joined with the "/"-separated components of `relative`, each step
// tested with the link test ("Linked resource folder: <path reached>").
std::string tree_path(const std::string& base, const std::string& relative);
// Exact SHA-256 of a file, read as a stream.
std::string file_sha256(const std::string& path);

}  // namespace core::install_preflight::resources
