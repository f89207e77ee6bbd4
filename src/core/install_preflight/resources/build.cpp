/*
 * Produces the target manifest from a built output folder and the release history, and serialises
 * it. A history goes through read_history and then validate_history, whose checks the later
 * unchecked lookups rely on; build_manifest runs that validation itself. For each resource tree it
 * joins the digests of earlier releases with those of the current files, then adds exact digests
 * of the whole output. Problems surface as exceptions, so no partial manifest is returned. Ordered
 * maps and sets keep paths and digests sorted, whatever order the folder listing had.
 */
#include "core/install_preflight/resources/build.hpp"

#include <algorithm>
#include <exception>
#include <set>

#include "core/install_preflight/resources/constants.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/graph_head.hpp"
#include "core/install_preflight/resources/inventory.hpp"
#include "core/install_preflight/resources/plan.hpp"
#include "core/install_preflight/resources/seams.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight::resources {

namespace fs = core::platform::fs;
namespace json = core::utils::json;
using Node = History::Ref;

namespace {

// A version written as 1 or 1.0 matches 1; a boolean or a string does not.
bool equals_int(const Node& value, int expected) {
  switch (value.kind()) {
    case History::Kind::integer: return value.node().integer == expected;
    case History::Kind::floating: return value.node().floating == expected;
    default: return false;
  }
}

bool is_digest(const Node& value) { return value.is_string() && is_sha256_text(value.text()); }

// The entries of one tree of a validated history: path and digests, in
// document order.
template <typename F>
void each_history_entry(const History& history, std::string_view tree, F&& f) {
  // Both lookups are dereferenced unchecked, so the history must already have passed the format
  // test in validate_history.
  history.root().find("trees")->find(tree)->each([&](const Node& digests) { f(digests.name(), digests); });
}

// Handles one folder level in three passes: classify the names, vet the subfolders and hash the
// files, then descend. Keys are built from prefix with "/", so "env.py" under prefix "a/b/" is
// stored as "a/b/env.py".
void walk_payload(const std::string& folder, const std::string& prefix,
                  std::map<std::string, std::string>& payload) {
  seams::reach(seams::Point::list_folder, folder);
  std::vector<std::string> names = fs::list_directory(folder);
  std::sort(names.begin(), names.end());
  std::vector<std::pair<std::string, std::string>> folders;
  std::vector<std::pair<std::string, std::string>> others;
  for (auto& name : names) {
    std::string path = fs::join(folder, name);
    const fs::Metadata meta = fs::lstat(path);
    bool is_folder = meta.is_directory() && !meta.is_reparse_point();
    // A reparse point is sorted by what it leads to, so that a link to a folder is reported as a
    // linked folder. If the target is absent or cannot be read, it goes with the files and faces
    // the ordinary-file test.
    if (!is_folder && meta.is_reparse_point()) {
      try {
        const auto target = fs::stat_if_exists(path);
        is_folder = target && target->is_directory();
      } catch (const core::utils::OSError&) {
        is_folder = false;
      }
    }
    (is_folder ? folders : others).emplace_back(std::move(name), std::move(path));
  }
  // All subfolders are checked before any is entered, so the walk does not follow a linked folder
  // out of the output.
  for (const auto& [name, path] : folders) {
    if (is_link(path)) throw ResourceRefusedError("Linked folder in build: " + path);
  }
  for (const auto& [name, path] : others) {
    if (is_link(path) || !fs::lstat(path).is_regular()) {
      throw ResourceRefusedError("Not an ordinary file: " + path);
    }
    payload[prefix + name] = file_sha256(path);
  }
  for (const auto& [name, path] : folders) walk_payload(path, prefix + name + "/", payload);
}

}  // namespace

History read_history(std::string_view text) {
  if (core::utils::starts_with(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!core::utils::is_valid_utf8(text)) throw core::utils::ValueError("invalid UTF-8 byte sequence");
  return History(text);
}

void validate_history(const History& history) {
  const Node root = history.root();
  // Each lookup relies on the test before it. The size test together with finding every expected
  // name means that no additional tree can be present.
  const auto format_ok = [&] {
    if (!root.is_object()) return false;
    const auto format = root.find("format");
    if (!format || !format->is_string() || format->text() != HISTORY_FORMAT) return false;
    const auto version = root.find("format_version");
    if (!version || !equals_int(*version, HISTORY_FORMAT_VERSION)) return false;
    const auto trees = root.find("trees");
    if (!trees || !trees->is_object() || trees->size() != RESOURCE_TREES.size()) return false;
    return std::all_of(RESOURCE_TREES.begin(), RESOURCE_TREES.end(), [&](std::string_view name) {
      const auto tree = trees->find(name);
      return tree && tree->is_object();
    });
  };
  if (!format_ok()) throw ResourceManifestError("Unexpected migration resource history format");
  for (const std::string_view name : RESOURCE_TREES) {
    each_history_entry(history, name, [&](std::string_view path, const Node& digests) {
      // The result is unused; the call matters only for the exception it can raise on a path.
      safe_relative(path);
      bool valid = digests.is_array();
      // An empty array passes: a path may be listed without digests.
      if (valid) digests.each([&](const Node& digest) { valid = valid && is_digest(digest); });
      if (!valid) throw ResourceManifestError("Malformed history for " + std::string(name) + "/" + std::string(path));
    });
  }
}

std::map<std::string, std::string> payload_digests(const std::string& dist_text) {
  const std::string dist = fs::normalize_text(dist_text);
  bool is_folder = false;
  // The link test comes first, so a linked output folder is refused even when its target is a real
  // folder. A metadata error counts as "not a folder".
  if (!is_link(dist)) {
    try {
      const auto meta = fs::lstat_if_exists(dist);
      is_folder = meta && meta->is_directory();
    } catch (const core::utils::OSError&) {
      is_folder = false;
    }
  }
  if (!is_folder) throw ResourceRefusedError("Not a build output folder: " + dist);
  std::map<std::string, std::string> payload;
  try {
    walk_payload(dist, "", payload);
  } catch (const core::utils::OSError& e) {
    ResourceRefusedError error("Cannot completely read " + dist + ": " + e.message());
    error.set_cause(std::current_exception());
    throw error;
  }
  return payload;
}

std::map<std::string, std::vector<std::string>> history_entries(
    const std::vector<std::pair<std::string, std::string>>& files) {
  // A path given several times collects all its digests, and contents with the same normalised
  // digest leave one entry.
  std::map<std::string, std::set<std::string>> sets;
  for (const auto& [path, content] : files) {
    safe_relative(path);
    sets[path].insert(normalized_sha256(content));
  }
  std::map<std::string, std::vector<std::string>> entries;
  for (const auto& [path, digests] : sets) entries.emplace(path, std::vector(digests.begin(), digests.end()));
  return entries;
}

json::Value build_manifest(const std::string& dist_text, const History& history,
                           const std::string& target_version) {
  const std::string dist = fs::normalize_text(dist_text);
  validate_history(history);
  json::Object trees;
  for (const std::string_view name_view : RESOURCE_TREES) {
    const std::string name(name_view);
    const std::string folder = tree_path(dist, name);
    const TreeInventory inventory = inventory_tree(folder);
    if (!inventory.caches.empty()) throw ResourceRefusedError("Build output contains caches: " + name);
    const auto exact = inventory.exact();
    if (!exact.contains("env.py")) throw ResourceRefusedError("Build output lacks " + name + "/env.py");
    // Starts from the history and adds the current build, so a path that only earlier releases
    // shipped stays in "known" though it is absent from "files".
    std::map<std::string, std::set<std::string>> known;
    each_history_entry(history, name, [&](std::string_view path, const Node& digests) {
      // The entry is created before its digests are read, so a path with an empty list is still
      // recorded.
      auto& owned = known[std::string(path)];
      digests.each([&](const Node& digest) { owned.emplace(digest.text()); });
    });
    // "known" takes normalised digests, like those from history_entries, while "files" takes the
    // ones from exact(); mixing them would break comparisons.
    for (const auto& [path, digests] : inventory.files) known[path].insert(digests.normalized);
    const std::string head = graph_head(folder);

    json::Object files;
    for (const auto& [path, digest] : exact) files.emplace(path, digest);
    json::Object owned;
    for (const auto& [path, digests] : known) owned.emplace(path, json::Array(digests.begin(), digests.end()));
    json::Object entry;
    entry.emplace("head", head);
    entry.emplace("files", std::move(files));
    entry.emplace("known", std::move(owned));
    trees.emplace(name, std::move(entry));
  }
  json::Object payload;
  // This covers the entire output, so files of the two trees appear here as well as under "trees".
  for (const auto& [path, digest] : payload_digests(dist)) payload.emplace(path, digest);

  json::Object manifest;
  manifest.emplace("format", std::string(MANIFEST_FORMAT));
  manifest.emplace("format_version", MANIFEST_FORMAT_VERSION);
  manifest.emplace("target_version", target_version);
  manifest.emplace("trees", std::move(trees));
  manifest.emplace("payload", std::move(payload));
  return json::Value(std::move(manifest));
}

std::string canonical_json(const json::Value& data) { return json::dump_indented(data) + "\n"; }

}  // namespace core::install_preflight::resources
