/*
 * Turns manifest bytes into a ResourceManifest, accepting them only if their digest matches the
 * expected one and their parts agree with each other. load_manifest handles the file and the
 * digest, then hands the same bytes to parse_manifest, which checks encoding, JSON, overall scope,
 * each tree and the payload in that order. Later steps dereference lookups without testing them
 * because the scope check has already proved those members present. Values are copied out of the
 * JSON document, which lives only as long as the parse.
 */
#include "core/install_preflight/resources/manifest.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/install_preflight/resources/constants.hpp"
#include "core/install_preflight/resources/document.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/inventory.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight::resources {

namespace fs = core::platform::fs;

namespace {

// Far above any real manifest (one of 200,000 payload files is about 25 MiB).
constexpr std::uint64_t kMaxManifestBytes = 64ull * 1024 * 1024;

[[noreturn]] void refuse(std::string message) { throw ResourceManifestError(std::move(message)); }

using document::Document;
using Node = Document::Ref;

bool is_digest(const Node& value) { return value.is_string() && is_sha256_text(value.text()); }

// Python's == 2: an integer 2 or a float 2.0, never a truth value or a text.
bool equals_format_version(const Node& value) {
  // Booleans and integers too large for 64 bits have kinds of their own and fall to the default.
  switch (value.kind()) {
    case Document::Kind::integer: return value.node().integer == MANIFEST_FORMAT_VERSION;
    case Document::Kind::floating: return value.node().floating == MANIFEST_FORMAT_VERSION;
    default: return false;
  }
}

bool has_exactly_tree_names(const Node& trees) {
  // The document merges repeated names, so size() counts distinct members; the right count with
  // every name found leaves no room for an extra tree.
  if (trees.size() != RESOURCE_TREES.size()) return false;
  return std::all_of(RESOURCE_TREES.begin(), RESOURCE_TREES.end(),
                     [&](std::string_view name) { return trees.find(name).has_value(); });
}

// The map in the manifest sorts by path, so the list beside it keeps document order for the later
// payload comparison, which then reports the first difference in that order.
struct ParsedTree {
  TreeManifest manifest;
  std::vector<std::pair<std::string, std::string>> files_in_order;
};

ParsedTree parse_tree(std::string_view name_view, const Node& raw) {
  const std::string name(name_view);
  // Three members, with all three names found, means that no unknown member is present.
  const bool shaped = raw.is_object() && raw.size() == 3 && raw.find("head") && raw.find("files") &&
                      raw.find("known");
  if (!shaped) refuse("Malformed manifest entry for " + name);
  const Node head = *raw.find("head");
  if (!head.is_string() || head.text().empty()) refuse("Malformed head for " + name);
  const Node files = *raw.find("files");
  // Requiring env.py also rules out an empty file list.
  if (!files.is_object() || !files.find("env.py")) refuse("Target files for " + name + " lack env.py");
  const Node known = *raw.find("known");
  if (!known.is_object()) refuse("Malformed ownership list for " + name);

  ParsedTree tree;
  tree.manifest.head = std::string(head.text());
  files.each([&](const Node& digest) {
    const std::string path(digest.name());
    if (!is_digest(digest)) refuse("Malformed digest for " + name + "/" + path);
    safe_relative(path);
    tree.manifest.files.emplace(path, digest.text());
    tree.files_in_order.emplace_back(path, digest.text());
  });
  known.each([&](const Node& digests) {
    const std::string path(digests.name());
    bool valid = digests.is_array() && digests.size() > 0;
    // each() cannot stop early, so once one item fails, the short circuit merely skips the test
    // for the rest.
    if (valid) digests.each([&](const Node& digest) { valid = valid && is_digest(digest); });
    // This has to come before the second pass, which takes the text of each item without testing
    // it.
    if (!valid) refuse("Malformed ownership for " + name + "/" + path);
    safe_relative(path);
    auto& owned = tree.manifest.known[path];
    digests.each([&](const Node& digest) { owned.emplace(digest.text()); });
  });
  // Ownership is checked by path here: each target file needs an entry in the known list,
  // whichever digests that entry holds.
  for (const auto& [path, digest] : tree.manifest.files) {
    if (!tree.manifest.known.contains(path)) refuse("Target files of " + name + " are not owned");
  }
  return tree;
}

// The cause is a parameter because the encoding check refuses with no exception in flight, so
// there would be no current one to capture.
[[noreturn]] void refuse_as_not_json(std::exception_ptr cause) {
  ResourceManifestError error("Manifest is not valid JSON");
  error.set_cause(std::move(cause));
  throw error;
}

}  // namespace

// The digest is stored as given and not recomputed; load_manifest passes the one it has just
// compared.
ResourceManifest parse_manifest(const std::string& bytes, const std::string& sha256) {
  // Strict UTF-8 without a byte-order mark (the JSON reader would skip one).
  const bool bom = core::utils::starts_with(bytes, "\xEF\xBB\xBF");
  if (bom || !core::utils::is_valid_utf8(bytes)) {
    refuse_as_not_json(std::make_exception_ptr(
        core::utils::ValueError(bom ? "Unexpected UTF-8 BOM" : "invalid UTF-8 byte sequence")));
  }
  // The optional lets the document be built inside the try block and outlive it. The nodes used
  // below point into it, so it must stay in place until the function returns.
  std::optional<Document> parsed;
  try {
    parsed.emplace(bytes);
  } catch (const core::utils::ValueError&) {
    refuse_as_not_json(std::current_exception());
  }
  const Node document = parsed->root();

  // Each lookup is tested before it is dereferenced, so a missing member or one of the wrong kind
  // ends in the same refusal.
  const auto scope_ok = [&] {
    if (!document.is_object()) return false;
    const auto format = document.find("format");
    if (!format || !format->is_string() || format->text() != MANIFEST_FORMAT) return false;
    const auto version = document.find("format_version");
    if (!version || !equals_format_version(*version)) return false;
    const auto target = document.find("target_version");
    if (!target || !target->is_string()) return false;
    const auto trees = document.find("trees");
    if (!trees || !trees->is_object() || !has_exactly_tree_names(*trees)) return false;
    const auto payload = document.find("payload");
    return payload && payload->is_object() && payload->size() > 0;
  };
  if (!scope_ok()) refuse("Unexpected manifest format or scope");

  ResourceManifest manifest;
  manifest.target_version = std::string(document.find("target_version")->text());
  manifest.sha256 = sha256;
  const Node trees_node = *document.find("trees");
  std::vector<std::pair<std::string, ParsedTree>> trees;
  // Trees are parsed in the order of RESOURCE_TREES, so the first refusal does not depend on their
  // order in the document.
  for (const std::string_view name : RESOURCE_TREES) {
    trees.emplace_back(std::string(name), parse_tree(name, *trees_node.find(name)));
  }
  document.find("payload")->each([&](const Node& digest) {
    const std::string_view path = digest.name();
    if (!is_digest(digest)) refuse("Malformed payload digest for " + std::string(path));
    safe_relative(path);
    // The end hint makes insertion cheap when the paths arrive in ascending order; in another
    // order the result is the same, only slower to build.
    manifest.payload.emplace_hint(manifest.payload.end(), path, digest.text());
  });
  for (const auto& [name, tree] : trees) {
    for (const auto& [path, digest] : tree.files_in_order) {
      // A file "env.py" of tree "t" must appear in the payload as "t/env.py" with the same digest.
      // Payload entries outside the trees are not compared here.
      const auto it = manifest.payload.find(name + "/" + path);
      if (it == manifest.payload.end() || it->second != digest) {
        refuse("Payload and tree differ for " + name + "/" + path);
      }
    }
    manifest.trees.emplace(name, tree.manifest);
  }
  return manifest;
}

// The order matters: the expected digest is checked before the disk is touched, the link test
// precedes the read, and parsing starts only after the digest matches.
ResourceManifest load_manifest(const std::string& path_text, const std::string& expected_sha256) {
  if (!is_sha256_text(expected_sha256)) refuse("Expected manifest digest is malformed");
  const std::string path = fs::normalize_text(path_text);
  if (is_link(path)) refuse("Linked manifest");
  std::string bytes;
  try {
    // The limit passed here is 67,108,864 bytes.
    bytes = fs::read_regular_file(path, kMaxManifestBytes);
  } catch (const core::utils::OSError& e) {
    ResourceManifestError error("Manifest unreadable: " + e.message());
    error.set_cause(std::current_exception());
    throw error;
  }
  const std::string digest = sha256_bytes(bytes);
  // The comparison is of exact text, and the computed digest is in lower-case hexadecimal.
  if (digest != expected_sha256) refuse("Manifest is not bound to this installer");
  return parse_manifest(bytes, digest);
}

}  // namespace core::install_preflight::resources
