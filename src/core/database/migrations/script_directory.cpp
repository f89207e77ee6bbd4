/*
 * Reads a migration history from disk in the constructor and answers later queries from memory.
 * The constructor lists the script names, takes the literal declarations of each script into a
 * Revision, and files it under its id in revisions_. It then counts how often each id is named as
 * a parent and uses those counts to fill order_ from the heads down. order_ points into the nodes
 * of revisions_, which stay in place while the map grows. Each inconsistency found on the way
 * throws MigrationHistoryError, so a constructed object holds a complete history without cycles.
 */
#include "core/database/migrations/script_directory.hpp"

#include <algorithm>
#include <exception>
#include <set>

#include "core/install_preflight/resources/declarations.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/pysource/errors.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::database::migrations {

namespace {

namespace fs = core::platform::fs;
namespace py = core::utils::pysource;
namespace declarations = core::install_preflight::resources::detail;
using core::utils::ends_with;
using core::utils::py_repr;
using core::utils::starts_with;

// Has to be called inside a catch block: the exception being handled there becomes the cause of
// the new error.
[[noreturn]] void fail_because(const std::string& message) {
  MigrationHistoryError error(message);
  error.set_cause(std::current_exception());
  throw error;
}

// The tool's rule for revision scripts: names ending in ".py", except those
// beginning with "__init__" or ".#" (editor lock files).
bool is_script_name(const std::string& name) {
  return ends_with(name, ".py") && !starts_with(name, "__init__") && !starts_with(name, ".#");
}

// The same exclusions as for sources. ".pyc" does not end in ".py", so no name passes both tests.
bool is_compiled_name(const std::string& name) {
  return ends_with(name, ".pyc") && !starts_with(name, "__init__") && !starts_with(name, ".#");
}

std::vector<std::string> list_files(const std::string& folder) {
  std::vector<std::string> files;
  for (auto& name : fs::list_directory(folder)) {
    const auto meta = fs::stat_if_exists(fs::join(folder, name));
    // A name whose target is gone gives no stat result and stays in the list; the constructor
    // skips such a source when it reads it.
    if (meta && meta->is_directory()) continue;
    files.push_back(std::move(name));
  }
  // Sorted, so the outcome does not depend on the order in which the file system lists names.
  std::sort(files.begin(), files.end());
  return files;
}

// none, one text, or a tuple or list of texts.
bool id_list(const py::Literal& value, std::vector<std::string>& out) {
  // Cleared first, so none leaves an empty list. After a false return the list is empty as well,
  // and the caller reports the error.
  out.clear();
  if (value.is_none()) return true;
  if (value.is_text()) {
    out.push_back(value.text);
    return true;
  }
  if (!value.is_text_sequence()) return false;
  for (const auto& item : value.items) out.push_back(item.text);
  return true;
}

}  // namespace

ScriptDirectory ScriptDirectory::from_config(const Config& config) {
  const auto location = config.get_main_option("script_location");
  if (!location) throw MigrationHistoryError("No 'script_location' key found in configuration.");
  // A missing key reads as the empty text and so as false, and so do "True" and "1".
  return ScriptDirectory(*location, config.get_main_option("sourceless").value_or("") == "true");
}

ScriptDirectory::ScriptDirectory(std::string script_location, bool sourceless)
    : location_(std::move(script_location)) {
  try {
    const auto meta = fs::stat_if_exists(location_);
    // This error passes the catch below, which takes OSError alone, and reaches the caller with
    // its own text.
    if (!meta || !meta->is_directory()) throw MigrationHistoryError("Path doesn't exist: " + py_repr(location_));
  } catch (const core::utils::OSError& e) {
    fail_because("Cannot open the migration history " + location_ + ": " + e.message());
  }
  const std::string versions = fs::join(location_, "versions");
  std::vector<std::string> files;
  try {
    const auto meta = fs::stat_if_exists(versions);
    // Without the folder `files` stays empty, the loops below do nothing, and the history has no
    // revisions.
    if (meta) files = list_files(versions);
  } catch (const core::utils::OSError& e) {
    fail_because("Cannot list migrations in " + versions + ": " + e.message());
  }

  std::set<std::string> sources;
  for (const auto& name : files) {
    if (is_script_name(name)) sources.insert(name);
  }
  if (sourceless) {
    // Compiled scripts count as revisions of such a history, but their
    // declarations cannot be read: one whose source is missing fails the
    // history rather than being left out of it.
    std::vector<std::string> compiled;
    for (const auto& name : files) {
      // Dropping the last character turns "ab.pyc" into "ab.py", the source that would stand
      // beside it.
      if (is_compiled_name(name) && !sources.count(name.substr(0, name.size() - 1))) {
        compiled.push_back(fs::join(versions, name));
      }
    }
    const std::string cache = fs::join(versions, "__pycache__");
    try {
      const auto meta = fs::stat_if_exists(cache);
      if (meta && meta->is_directory()) {
        for (const auto& name : list_files(cache)) {
          if (!is_compiled_name(name)) continue;
          // Names in the cache carry an interpreter tag, so the stem ends at the first dot:
          // "ab.cpython-311.pyc" looks for "ab.py" in the parent folder.
          if (!sources.count(name.substr(0, name.find('.')) + ".py")) compiled.push_back(fs::join(cache, name));
        }
      }
    } catch (const core::utils::OSError& e) {
      fail_because("Cannot list migrations in " + cache + ": " + e.message());
    }
    if (!compiled.empty()) {
      throw MigrationHistoryError("Compiled migration script without source in " + location_ + ": " + compiled[0] +
                                  " (the history reads compiled scripts and this one cannot be read)");
    }
  }

  // Scripts are read in name order, so with several bad scripts the error names the same one on
  // each run.
  for (const auto& name : sources) {
    const std::string path = fs::join(versions, name);
    std::string bytes;
    try {
      const auto meta = fs::stat_if_exists(path);
      if (!meta) continue;  // a link to nothing lists but holds no script
      bytes = fs::read_file(path);
    } catch (const core::utils::OSError& e) {
      fail_because("Cannot read migration script " + path + ": " + e.message());
    }
    py::Module module;
    declarations::Declarations d;
    try {
      // One parse serves two purposes: `d` holds the known declarations, and `module` is kept for
      // the further ones evaluated below.
      d = declarations::declarations_of(bytes, name, &module);
    } catch (const core::install_preflight::resources::ResourceRefusedError& e) {
      fail_because(e.message() + " (" + path + ")");
    }
    Revision r;
    r.path = path;
    const auto& revision = d.at("revision");
    if (!revision.is_text() || revision.text.empty()) {
      throw MigrationHistoryError("Migration script " + path + " declares no revision id: revision is a " +
                                  revision.type_name() + (revision.is_text() ? " (empty)" : ""));
    }
    r.revision = revision.text;
    if (!id_list(d.at("down_revision"), r.down_revision)) {
      throw MigrationHistoryError("Revision " + py_repr(r.revision) + " in " + path +
                                  ": down_revision must be None, a revision id, or a tuple or list of ids, not a " +
                                  d.at("down_revision").type_name());
    }
    if (!id_list(d.at("branch_labels"), r.branch_labels)) {
      throw MigrationHistoryError("Revision " + py_repr(r.revision) + " in " + path +
                                  ": branch_labels must be None, a text, or a tuple or list of texts");
    }
    if (!id_list(d.at("depends_on"), r.depends_on)) {
      throw MigrationHistoryError("Revision " + py_repr(r.revision) + " in " + path +
                                  ": depends_on must be None, a revision id, or a tuple or list of ids");
    }
    for (const auto& decl : module.declarations) {
      if (std::find(declarations::DECLARATIONS.begin(), declarations::DECLARATIONS.end(), decl.name) !=
          declarations::DECLARATIONS.end()) {
        continue;
      }
      if (!decl.has_value) continue;  // an annotation alone binds nothing
      try {
        r.declarations[decl.name] = py::evaluate_literal(module, decl);
      } catch (const py::NonLiteralError&) {
        // A later assignment that is not a literal also cancels an earlier literal of the same
        // name, since the script would end up with the later value.
        r.declarations.erase(decl.name);
      }
    }
    // Filled after the loop above, so a text that was later replaced or erased does not remain
    // here.
    for (const auto& [key, value] : r.declarations) {
      if (value.is_text()) r.texts.emplace(key, value.text);
    }
    // Looked up first because emplace would silently keep the first of two equal ids.
    const auto existing = revisions_.find(r.revision);
    if (existing != revisions_.end()) {
      throw MigrationHistoryError("Revision " + py_repr(r.revision) + " is present more than once in " + location_ +
                                  ": " + existing->second.path + " and " + path);
    }
    // The id is copied out because the same call moves the revision that holds it.
    std::string id = r.revision;
    revisions_.emplace(std::move(id), std::move(r));
  }

  // Every parent must be a revision of the history.
  std::map<std::string, int, std::less<>> children;
  // Each id starts at zero, so the heads have an entry too and a failed lookup below means an
  // unknown parent.
  for (const auto& [id, r] : revisions_) {
    children.emplace(id, 0);
  }
  for (const auto& [id, r] : revisions_) {
    for (const auto& parent : r.down_revision) {
      const auto it = children.find(parent);
      if (it == children.end()) {
        throw MigrationHistoryError("Revision " + py_repr(parent) + " referenced from revision " + py_repr(id) +
                                    " (" + r.path + ") is not present in " + location_);
      }
      // A parent listed twice by one revision counts twice here and is counted down twice below,
      // so it still reaches zero exactly once.
      ++it->second;
    }
  }
  // From the heads down; whatever is never reached lies on a cycle.
  std::vector<std::string> ready;
  for (const auto& [id, count] : children) {
    if (count == 0) ready.push_back(id);
  }
  // Sorted descending so that back() is the smallest ready id, which makes the order among
  // unrelated revisions repeatable.
  std::sort(ready.rbegin(), ready.rend());
  while (!ready.empty()) {
    const std::string id = ready.back();
    ready.pop_back();
    const Revision& r = revisions_.find(id)->second;
    order_.push_back(&r);
    std::vector<std::string> freed;
    for (const auto& parent : r.down_revision) {
      // A parent becomes ready once the last revision naming it is placed. With a merge m of a and
      // b, both children of r, the order is m, a, b, r: a lowers r from 2 to 1, and b lowers it to
      // 0.
      if (--children.find(parent)->second == 0) freed.push_back(parent);
    }
    ready.insert(ready.end(), freed.begin(), freed.end());
    std::sort(ready.rbegin(), ready.rend());
  }
  // Revisions on a cycle keep a count above zero and are not placed, which leaves order_ short.
  // The smallest id with such a count is named.
  if (order_.size() != revisions_.size()) {
    for (const auto& [id, count] : children) {
      if (count > 0) {
        throw MigrationHistoryError("Cycle in the migration history " + location_ + " involving revision " +
                                    py_repr(id) + " (" + revisions_.find(id)->second.path + ")");
      }
    }
  }
}

// Computed anew on each call from down_revision alone; depends_on does not stop a revision from
// being a head. An empty history gives an empty list.
std::vector<std::string> ScriptDirectory::get_heads() const {
  std::set<std::string, std::less<>> parents;
  for (const auto& [id, r] : revisions_) parents.insert(r.down_revision.begin(), r.down_revision.end());
  std::vector<std::string> heads;
  for (const auto& [id, r] : revisions_) {
    if (!parents.count(id)) heads.push_back(id);
  }
  return heads;
}

// The list is a copy, but its pointers lead into this object and are valid no longer than it
// lives.
std::vector<const Revision*> ScriptDirectory::walk_revisions() const { return order_; }

// Matches the whole id; an abbreviated one gives nullptr. The pointer belongs to this object.
const Revision* ScriptDirectory::get_revision(std::string_view id) const {
  const auto it = revisions_.find(id);
  return it == revisions_.end() ? nullptr : &it->second;
}

}  // namespace core::database::migrations
