#include "core/install_preflight/resources/manifest.hpp"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/install_preflight/resources/constants.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/inventory.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight::resources {

namespace fs = core::platform::fs;
using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void refuse(std::string message) { throw ResourceManifestError(std::move(message)); }

bool is_digest(const Json& value) {
  return value.is_string() && is_sha256_text(value.get_ref<const std::string&>());
}

// Python's == 2: an integer 2 or a float 2.0, never a truth value or a text.
bool equals_format_version(const Json& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) {
    return value.get<std::int64_t>() == MANIFEST_FORMAT_VERSION;
  }
  if (value.is_number_float()) return value.get<double>() == MANIFEST_FORMAT_VERSION;
  return false;
}

const Json* member(const Json& object, std::string_view name) {
  const auto it = object.find(std::string(name));
  return it == object.end() ? nullptr : &*it;
}

bool has_exactly_tree_names(const Json& trees) {
  if (trees.size() != RESOURCE_TREES.size()) return false;
  return std::all_of(RESOURCE_TREES.begin(), RESOURCE_TREES.end(),
                     [&](std::string_view name) { return member(trees, name) != nullptr; });
}

struct ParsedTree {
  TreeManifest manifest;
  std::vector<std::pair<std::string, std::string>> files_in_order;
};

ParsedTree parse_tree(std::string_view name_view, const Json& raw) {
  const std::string name(name_view);
  const bool shaped = raw.is_object() && raw.size() == 3 && member(raw, "head") &&
                      member(raw, "files") && member(raw, "known");
  if (!shaped) refuse("Malformed manifest entry for " + name);
  const Json& head = raw["head"];
  if (!head.is_string() || head.get_ref<const std::string&>().empty()) {
    refuse("Malformed head for " + name);
  }
  const Json& files = raw["files"];
  if (!files.is_object() || !member(files, "env.py")) {
    refuse("Target files for " + name + " lack env.py");
  }
  const Json& known = raw["known"];
  if (!known.is_object()) refuse("Malformed ownership list for " + name);

  ParsedTree tree;
  tree.manifest.head = head.get<std::string>();
  for (const auto& [path, digest] : files.items()) {
    if (!is_digest(digest)) refuse("Malformed digest for " + name + "/" + path);
    safe_relative(path);
    tree.manifest.files[path] = digest.get<std::string>();
    tree.files_in_order.emplace_back(path, digest.get<std::string>());
  }
  for (const auto& [path, digests] : known.items()) {
    const bool valid = digests.is_array() && !digests.empty() &&
                       std::all_of(digests.begin(), digests.end(), is_digest);
    if (!valid) refuse("Malformed ownership for " + name + "/" + path);
    safe_relative(path);
    auto& owned = tree.manifest.known[path];
    owned.clear();
    for (const auto& digest : digests) owned.insert(digest.get<std::string>());
  }
  for (const auto& [path, digest] : tree.manifest.files) {
    if (!tree.manifest.known.contains(path)) refuse("Target files of " + name + " are not owned");
  }
  return tree;
}

}  // namespace

ResourceManifest parse_manifest(const std::string& bytes, const std::string& sha256) {
  // Strict UTF-8 without a byte-order mark (the JSON reader would skip one).
  const bool bom = core::utils::starts_with(bytes, "\xEF\xBB\xBF");
  if (bom || !core::utils::is_valid_utf8(bytes)) {
    ResourceManifestError error("Manifest is not valid JSON");
    error.set_cause(std::make_exception_ptr(core::utils::ValueError(
        bom ? "Unexpected UTF-8 BOM" : "invalid UTF-8 byte sequence")));
    throw error;
  }
  Json document;
  try {
    document = Json::parse(bytes);
  } catch (const Json::exception& e) {
    ResourceManifestError error("Manifest is not valid JSON");
    error.set_cause(std::make_exception_ptr(core::utils::ValueError(e.what())));
    throw error;
  }

  const auto scope_ok = [&] {
    if (!document.is_object()) return false;
    const Json* format = member(document, "format");
    if (!format || !format->is_string() || format->get_ref<const std::string&>() != MANIFEST_FORMAT) {
      return false;
    }
    const Json* version = member(document, "format_version");
    if (!version || !equals_format_version(*version)) return false;
    const Json* target = member(document, "target_version");
    if (!target || !target->is_string()) return false;
    const Json* trees = member(document, "trees");
    if (!trees || !trees->is_object() || !has_exactly_tree_names(*trees)) return false;
    const Json* payload = member(document, "payload");
    return payload && payload->is_object() && !payload->empty();
  };
  if (!scope_ok()) refuse("Unexpected manifest format or scope");

  ResourceManifest manifest;
  manifest.target_version = document["target_version"].get<std::string>();
  manifest.sha256 = sha256;
  std::vector<std::pair<std::string, ParsedTree>> trees;
  for (const std::string_view name : RESOURCE_TREES) {
    trees.emplace_back(std::string(name), parse_tree(name, document["trees"][std::string(name)]));
  }
  for (const auto& [path, digest] : document["payload"].items()) {
    if (!is_digest(digest)) refuse("Malformed payload digest for " + path);
    safe_relative(path);
    manifest.payload[path] = digest.get<std::string>();
  }
  for (const auto& [name, tree] : trees) {
    for (const auto& [path, digest] : tree.files_in_order) {
      const auto it = manifest.payload.find(name + "/" + path);
      if (it == manifest.payload.end() || it->second != digest) {
        refuse("Payload and tree differ for " + name + "/" + path);
      }
    }
    manifest.trees.emplace(name, tree.manifest);
  }
  return manifest;
}

ResourceManifest load_manifest(const std::string& path_text, const std::string& expected_sha256) {
  if (!is_sha256_text(expected_sha256)) refuse("Expected manifest digest is malformed");
  const std::string path = fs::normalize_text(path_text);
  if (is_link(path)) refuse("Linked manifest");
  std::string bytes;
  try {
    bytes = fs::read_file(path);
  } catch (const core::utils::OSError& e) {
    ResourceManifestError error("Manifest unreadable: " + e.message());
    error.set_cause(std::current_exception());
    throw error;
  }
  const std::string digest = sha256_bytes(bytes);
  if (digest != expected_sha256) refuse("Manifest is not bound to this installer");
  return parse_manifest(bytes, digest);
}

}  // namespace core::install_preflight::resources
