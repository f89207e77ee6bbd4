/*
 * Compares an installed folder with the manifest in order of growing scope: the destination
 * itself, each payload file by digest, then each tree by its full file map and its graph head. An
 * OSError met while reading a payload file becomes a refusal that names the file by its manifest
 * path.
 */
#include "core/install_preflight/resources/verify.hpp"

#include <exception>

#include "core/install_preflight/resources/constants.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/graph_head.hpp"
#include "core/install_preflight/resources/inventory.hpp"
#include "core/install_preflight/resources/plan.hpp"
#include "core/install_preflight/resources/seams.hpp"
#include "core/platform/fs.hpp"

namespace core::install_preflight::resources {

namespace fs = core::platform::fs;

namespace {

// Call this only inside a catch block: std::current_exception() supplies the cause. The dynamic
// type of the error decides between "is missing" and "is unreadable".
[[noreturn]] void refuse_read(const std::string& payload_path, const core::utils::OSError& e) {
  const bool missing = dynamic_cast<const core::utils::FileNotFoundError*>(&e) != nullptr;
  ResourceRefusedError error("Installed " + payload_path +
                             (missing ? " is missing" : " is unreadable: " + e.message()));
  error.set_cause(std::current_exception());
  throw error;
}

void verify_payload_file(const std::string& destination, const std::string& payload_path,
                         const std::string& expected) {
  const std::string file = tree_path(destination, payload_path);
  std::string digest;
  try {
    seams::reach(seams::Point::read_status, file);
    // Tested before the digest, so a folder or device in the file's place is refused without being
    // read.
    if (!fs::lstat(file).is_regular()) {
      throw ResourceRefusedError("Installed " + payload_path + " is not an ordinary file");
    }
    digest = file_sha256(file);
  } catch (const core::utils::OSError& e) {
    refuse_read(payload_path, e);
  }
  if (digest != expected) throw ResourceRefusedError("Installed " + payload_path + " differs from the target");
}

}  // namespace

void verify_installed(const std::string& destination_text, const ResourceManifest& manifest) {
  const std::string destination = fs::normalize_text(destination_text);
  check_destination(destination);
  for (const auto& [payload_path, expected] : manifest.payload) {
    verify_payload_file(destination, payload_path, expected);
  }
  for (const std::string_view tree_view : RESOURCE_TREES) {
    const std::string tree(tree_view);
    const TreeManifest& target = manifest.trees.at(tree);
    const std::string root = tree_path(destination, tree);
    // Equality of whole maps: an extra, missing or altered file fails. Known older digests do not
    // count here, unlike in planning, so obsolete files must be gone before this runs.
    if (inventory_tree(root).exact() != target.files) {
      throw ResourceRefusedError("Installed " + tree + " differs from the target");
    }
    if (graph_head(root) != target.head) {
      throw ResourceRefusedError("Installed " + tree + " head differs from the target");
    }
  }
}

}  // namespace core::install_preflight::resources
