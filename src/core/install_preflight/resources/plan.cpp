/*
 * Compares the installed resource trees with a manifest and deletes the files that the manifest
 * still recognizes but no longer ships. plan_reconciliation only reads: it lists each tree,
 * refuses at the first unrecognized file, and records digests and obsolete paths in a
 * ResourcePlan. reconcile makes that plan twice, deletes the listed files one by one after testing
 * each again, then plans once more to confirm that nothing obsolete is left. A refusal halfway
 * leaves the earlier deletions in place.
 */
#include "core/install_preflight/resources/plan.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/install_preflight/resources/constants.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/inventory.hpp"
#include "core/install_preflight/resources/seams.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/fs_beneath.hpp"
#include "core/platform/file_digest.hpp"

namespace core::install_preflight::resources {

namespace fs = core::platform::fs;
namespace json = core::utils::json;

namespace {

[[noreturn]] void refuse(std::string message) { throw ResourceRefusedError(std::move(message)); }

}  // namespace

// Reports paths without their digests. A tree that has no entry in `before` still gets an empty
// list, so the reader finds every tree name under "present".
json::Value ResourcePlan::to_dict() const {
  json::Object present;
  for (const std::string_view tree : RESOURCE_TREES) {
    json::Array paths;
    if (const auto it = before.find(std::string(tree)); it != before.end()) {
      for (const auto& [path, digest] : it->second) paths.emplace_back(path);
    }
    present.emplace(std::string(tree), std::move(paths));
  }
  json::Array obsolete_texts;
  for (const auto& [tree, path] : obsolete) obsolete_texts.emplace_back(tree + "/" + path);
  json::Array cache_texts(caches.begin(), caches.end());
  json::Object dict;
  dict.emplace("destination", fs::normalize_text(destination));
  dict.emplace("present", std::move(present));
  dict.emplace("obsolete", std::move(obsolete_texts));
  dict.emplace("ignored_caches", std::move(cache_texts));
  return json::Value(std::move(dict));
}

void check_destination(const std::string& destination) {
  if (!fs::is_absolute(destination)) refuse("Destination must be an absolute path");
  if (is_link(destination)) refuse("Linked installation folder: " + destination);
  std::optional<fs::Metadata> meta;
  try {
    meta = fs::lstat_unless_missing(destination);
  } catch (const core::utils::OSError& e) {
    // refuse() cannot carry a cause, so the error is built here to keep the OSError attached.
    ResourceRefusedError error("Cannot inspect " + destination + ": " + e.message());
    error.set_cause(std::current_exception());
    throw error;
  }
  if (meta && !meta->is_directory()) {
    refuse("Installation folder is not a directory: " + destination);
  }
}

std::string tree_path(const std::string& base, const std::string& relative) {
  std::string path = base;
  // Tests every prefix below base but not base itself: for "a/b" it tests base/a and then
  // base/a/b. The last component is tested too, so a linked file is refused here as well.
  for (const auto& component : split_components(relative)) {
    path = fs::join(path, component);
    if (is_link(path)) refuse("Linked resource folder: " + path);
  }
  return path;
}

std::string file_sha256(const std::string& path) {
  seams::reach(seams::Point::read_content, path);
  return fs::sha256_file(path);
}

ResourcePlan plan_reconciliation(const std::string& destination_text,
                                 const ResourceManifest& manifest) {
  const std::string destination = fs::normalize_text(destination_text);
  check_destination(destination);
  ResourcePlan plan;
  plan.destination = destination;
  for (const std::string_view tree_view : RESOURCE_TREES) {
    const std::string tree(tree_view);
    const TreeManifest& target = manifest.trees.at(tree);
    const TreeInventory inventory = inventory_tree(tree_path(destination, tree));
    for (const auto& [path, digests] : inventory.files) {
      const auto known = target.known.find(path);
      const auto shipped = target.files.find(path);
      // Two ways to be recognized: the normalized digest is among the known ones for this path, or
      // the exact digest is the shipped one. A path in neither map refuses the whole plan.
      const bool recognized =
          (known != target.known.end() && known->second.contains(digests.normalized)) ||
          (shipped != target.files.end() && shipped->second == digests.exact);
      if (!recognized) refuse("Unrecognized file in installer-owned folder: " + tree + "/" + path);
      // Without a shipped entry only the known digests can have matched, so a file marked for
      // deletion has content the manifest lists for that very path.
      if (shipped == target.files.end()) plan.obsolete.emplace_back(tree, path);
    }
    plan.before.emplace(tree, inventory.exact());
    for (const auto& cache : inventory.caches) plan.caches.push_back(tree + "/" + cache);
  }
  return plan;
}

ResourcePlan reconcile(const std::string& destination_text, const ResourceManifest& manifest) {
  const ResourcePlan plan = plan_reconciliation(destination_text, manifest);
  // The comparison covers the digests and caches as well as the obsolete list, so even a new cache
  // entry between the two passes refuses.
  if (plan_reconciliation(destination_text, manifest) != plan) {
    refuse("Installer-owned resources changed during planning");
  }
  const std::string& destination = plan.destination;
  for (const auto& [tree, relative] : plan.obsolete) {
    const std::string label = tree + "/" + relative;
    const std::vector<std::string> inner = split_components(relative);
    // Every folder from the installation folder to the file is tested again.
    std::string folder = tree_path(destination, tree);
    // Stops before the last component, which is the file: for "a/b/c" this tests a and b.
    for (std::size_t i = 0; i + 1 < inner.size(); ++i) {
      folder = fs::join(folder, inner[i]);
      if (is_link(folder)) refuse("Linked resource folder: " + folder);
    }
    const std::string file = fs::join(folder, inner.back());
    if (is_link(file)) refuse("Resource changed before removal: " + label);
    seams::reach(seams::Point::read_content, file);
    // Compares with the exact digest from the plan, so content edited since then is not deleted.
    if (sha256_bytes(fs::read_file(file)) != plan.before.at(tree).at(relative)) {
      refuse("Resource changed before removal: " + label);
    }
    seams::reach(seams::Point::before_removal, file);

    // The removal takes its path relative to the destination: tree "x/y" and file "a/f" give x, y,
    // a, f.
    std::vector<std::string> components = split_components(tree);
    components.insert(components.end(), inner.begin(), inner.end());
    const auto removal = fs::remove_file_beneath(destination, components);
    using Status = fs::RemoveBeneathResult::Status;
    if (removal.status == Status::linked_folder) {
      if (removal.depth == 0) refuse("Linked installation folder: " + destination);
      // depth counts the components walked from the destination: 2 with x, y, a, f names
      // destination/x/y.
      std::string linked = destination;
      for (std::size_t i = 0; i < removal.depth; ++i) linked = fs::join(linked, components[i]);
      refuse("Linked resource folder: " + linked);
    }
    if (removal.status == Status::changed_file) refuse("Resource changed before removal: " + label);
  }
  if (!plan_reconciliation(destination_text, manifest).obsolete.empty()) {
    refuse("Obsolete resources remain after reconciliation");
  }
  // The plan from before the deletions, so its obsolete list names what was removed.
  return plan;
}

}  // namespace core::install_preflight::resources
