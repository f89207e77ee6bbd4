#pragma once

// Content digests, the link test, the resource path rule and the read-only
// inventory of one installer-owned tree.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core::install_preflight::resources {

// SHA-256 of the bytes as stored, 64 lower-case hexadecimal characters.
std::string sha256_bytes(std::string_view data);
// The ownership digest: CR LF, then every remaining CR, become LF first.
std::string normalized_sha256(std::string_view data);

// Whether the entry is a symbolic link, a junction or any other reparse
// point. A missing entry is no link; any other failure to read its status
// (a file on the way, a link loop, ...)
// refuses with "Cannot inspect <path>: <error>".
bool is_link(const std::string& path);

// The path rule of manifest and history paths: returns the name unchanged or
// refuses with ResourceManifestError "Unsafe resource path in manifest: <repr>"
// (also for a name holding U+0000, which a file API would cut short).
std::string safe_relative(std::string_view name);

// The components of a "/"-joined text.
std::vector<std::string> split_components(std::string_view text);

struct DigestPair {
  std::string exact;
  std::string normalized;
  bool operator==(const DigestPair&) const = default;
};

struct TreeInventory {
  // relative path ("/"-joined) -> digests of every ordinary file outside the
  // compiled-cache folders
  std::map<std::string, DigestPair> files;
  // relative paths of the compiled-cache files, ascending
  std::vector<std::string> caches;

  // relative path -> exact digest
  std::map<std::string, std::string> exact() const;

  bool operator==(const TreeInventory&) const = default;
};

inline constexpr std::string_view CACHE_DIR = "__pycache__";

// The inventory of the tree whose root folder is `root`: all or nothing. A
// root that does not exist gives an empty inventory.
TreeInventory inventory_tree(const std::string& root);

}  // namespace core::install_preflight::resources
