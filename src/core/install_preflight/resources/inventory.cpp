/*
 * Takes a digest inventory of a folder tree without following links, and supplies the digest, link
 * and path rules that the manifest reader shares. inventory_tree checks the root, then walk goes
 * down folder by folder, adding to one TreeInventory passed by reference. Ordinary files get an
 * exact and a newline-normalized digest, while compiled-cache files are recorded by path alone. A
 * refusal or read error abandons the whole result, so callers get a complete inventory or an
 * exception.
 */
#include "core/install_preflight/resources/inventory.hpp"

#include <algorithm>
#include <exception>

#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/seams.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/sha256.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight::resources {

namespace fs = core::platform::fs;
using core::utils::OSError;

namespace {

// Call this only from within a catch block: it takes the exception being handled as the cause of
// the new one.
template <typename E>
[[noreturn]] void refuse_with_cause(std::string message) {
  E error(std::move(message));
  error.set_cause(std::current_exception());
  throw error;
}

// Whether a listed entry counts as a folder of the walk: a folder, or a link
// that resolves to one (which the link test then refuses).
bool lists_as_folder(const std::string& path, const fs::Metadata& meta) {
  if (meta.is_directory() && !meta.is_reparse_point()) return true;
  if (!meta.is_reparse_point()) return false;
  try {
    // Unlike lstat, this follows the link. A link with a missing or unreadable target counts as no
    // folder, so it lands among the other entries and is refused there as not an ordinary file.
    const auto target = fs::stat_if_exists(path);
    return target && target->is_directory();
  } catch (const OSError&) {
    return false;
  }
}

// The is_cache flag comes from this folder's own name and is not inherited from its parent.
// relative_prefix is empty at the root and otherwise ends in "/", so names can simply be appended.
void walk(const std::string& folder, const std::string& relative_prefix, bool is_cache,
          TreeInventory& inventory) {
  seams::reach(seams::Point::list_folder, folder);
  std::vector<std::string> names = fs::list_directory(folder);
  // Sorting makes the order of the walk, and so the first refusal, independent of the order in
  // which the system lists entries.
  std::sort(names.begin(), names.end());

  struct Entry {
    std::string name;
    std::string path;
    fs::Metadata meta;
  };
  std::vector<Entry> folders;
  std::vector<Entry> others;
  for (auto& name : names) {
    std::string path = fs::join(folder, name);
    fs::Metadata meta = fs::lstat(path);
    auto& bucket = lists_as_folder(path, meta) ? folders : others;
    bucket.push_back(Entry{std::move(name), std::move(path), meta});
  }

  // Every subfolder is tested before anything of this folder is examined and
  // before the walk goes down, so it never enters a link.
  for (const auto& sub : folders) {
    // is_link reads the status afresh instead of relying on the metadata gathered while listing.
    if (is_link(sub.path)) throw ResourceRefusedError("Linked resource folder: " + sub.path);
  }
  for (const auto& entry : others) {
    if (entry.meta.is_reparse_point() || !entry.meta.is_regular()) {
      throw ResourceRefusedError("Not an ordinary file: " + entry.path);
    }
    std::string relative = relative_prefix + entry.name;
    if (is_cache) {
      if (!core::utils::ends_with(entry.name, ".pyc")) {
        throw ResourceRefusedError("Unexpected file in cache: " + entry.path);
      }
      inventory.caches.push_back(std::move(relative));
      continue;
    }
    seams::reach(seams::Point::read_content, entry.path);
    const std::string bytes = fs::read_file(entry.path);
    // Both digests come from one read, so they describe the same content.
    inventory.files[std::move(relative)] = DigestPair{sha256_bytes(bytes), normalized_sha256(bytes)};
  }
  for (const auto& sub : folders) {
    walk(sub.path, relative_prefix + sub.name + "/", sub.name == CACHE_DIR, inventory);
  }
}

}  // namespace

std::string sha256_bytes(std::string_view data) { return core::platform::sha256_hex(data); }

std::string normalized_sha256(std::string_view data) {
  // Pairs must go first: "a\r\nb\rc" becomes "a\nb\nc", whereas replacing single CRs first would
  // turn the pair into two line feeds.
  std::string normalized = core::utils::replace_all(data, "\r\n", "\n");
  std::replace(normalized.begin(), normalized.end(), '\r', '\n');
  return sha256_bytes(normalized);
}

bool is_link(const std::string& path) {
  std::optional<fs::Metadata> meta;
  try {
    meta = fs::lstat_unless_missing(path);
  } catch (const OSError& e) {
    refuse_with_cause<ResourceRefusedError>("Cannot inspect " + path + ": " + e.message());
  }
  return meta && meta->is_reparse_point();
}

// Empty components are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty
// component.
std::vector<std::string> split_components(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = text.find('/', start);
    parts.emplace_back(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::string safe_relative(std::string_view name) {
  // The empty test has to precede front(), which is undefined on an empty view.
  bool unsafe = name.empty() || name.find('\\') != std::string_view::npos || name.front() == '/';
  for (std::size_t start = 0; !unsafe;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part =
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // "a/../b" stops at its second part. A doubled or trailing slash yields an empty part and is
    // refused as well.
    unsafe = part.empty() || part == "." || part == "..";
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // On Windows a colon can introduce a drive or an alternate data stream, so it is refused
  // anywhere in the name.
  if (!unsafe && name.find(':') != std::string_view::npos) unsafe = true;
  // The file APIs stop at U+0000: "a\0b" would name the file "a".
  if (!unsafe && name.find('\0') != std::string_view::npos) unsafe = true;
  if (unsafe) {
    throw ResourceManifestError("Unsafe resource path in manifest: " + core::utils::py_repr(name));
  }
  return std::string(name);
}

std::map<std::string, std::string> TreeInventory::exact() const {
  std::map<std::string, std::string> result;
  for (const auto& [path, digests] : files) result.emplace(path, digests.exact);
  return result;
}

TreeInventory inventory_tree(const std::string& root) {
  if (is_link(root)) throw ResourceRefusedError("Linked resource folder: " + root);
  std::optional<fs::Metadata> meta;
  try {
    meta = fs::lstat_unless_missing(root);
  } catch (const OSError& e) {
    refuse_with_cause<ResourceRefusedError>("Cannot inspect " + root + ": " + e.message());
  }
  // Only a missing root counts as empty; one whose status cannot be read has already been refused.
  if (!meta) return TreeInventory{};
  if (!meta->is_directory()) {
    throw ResourceRefusedError("Resource folder is not a directory: " + root);
  }
  TreeInventory inventory;
  try {
    walk(root, "", false, inventory);
  } catch (const OSError& e) {
    refuse_with_cause<ResourceRefusedError>("Cannot completely read installer-owned folder " + root +
                                            ": " + e.message());
  }
  // Walk order is not path order: folder "a" is walked before "a-b", yet "a-b/" sorts before "a/"
  // because "-" precedes "/".
  std::sort(inventory.caches.begin(), inventory.caches.end());
  return inventory;
}

}  // namespace core::install_preflight::resources
