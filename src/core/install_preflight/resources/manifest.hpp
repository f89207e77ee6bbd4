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
// The file is read only when it is a regular file (a link refuses "Linked
// manifest") of at most 64 MiB, whole and once: a folder, a device or a pipe
// refuses at once with "Manifest unreadable: Not a regular file: <repr>", a
// larger file with "Manifest unreadable: File larger than 67108864 bytes:
// <repr>". Every refusal is a ResourceManifestError, except the link test's
// ResourceRefusedError "Cannot inspect <path>: <error>". One thread; no state.
ResourceManifest load_manifest(const std::string& path, const std::string& expected_sha256);

// The checks after the digest test, on the bytes of a bound manifest (exposed
// for the build tool and tests). The JSON text is read in time linear in its
// size, as Python's json module reads it: members in document order, a
// repeated name in its first place with its last value. It also refuses
// (as "Manifest is not valid JSON") NaN, Infinity, lone surrogate escapes and
// nesting deeper than 512 levels, which no manifest holds. A path holding
// U+0000 breaks the path rule.
ResourceManifest parse_manifest(const std::string& bytes, const std::string& sha256);

}  // namespace core::install_preflight::resources
