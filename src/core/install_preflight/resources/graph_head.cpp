/*
 * Finds the one revision in a migration folder that no other revision names as its parent, and
 * refuses a history that is not a single unbroken line. Each migration file is parsed as Python
 * source and reduced to its literal declarations, which fill a map from revision to parent. The
 * head is what remains once the parents are struck out, and a walk from it back to the parentless
 * revision then has to pass through the whole map. Failures along the way become refusals that
 * carry their cause.
 */
#include "core/install_preflight/resources/graph_head.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/install_preflight/resources/declarations.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/platform/case_fold.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/pysource/errors.hpp"
#include "core/utils/repr.hpp"

namespace core::install_preflight::resources {

namespace fs = core::platform::fs;
namespace py = core::utils::pysource;

namespace detail {

// The cause must be captured inside the handler, while the parser's exception is still the current
// one.
py::Literal literal(const py::Module& module, const py::Declaration& declaration, const std::string& file_name,
                    const std::string& name) {
  if (!declaration.has_value) throw ResourceRefusedError("Missing " + name + " value in " + file_name);
  try {
    return py::evaluate_literal(module, declaration);
  } catch (const py::NonLiteralError&) {
    ResourceRefusedError refusal("Non-literal " + name + " in " + file_name);
    refusal.set_cause(std::current_exception());
    throw refusal;
  }
}

Declarations declarations_of(std::string_view bytes, const std::string& file_name, py::Module* module_out) {
  py::Module module;
  try {
    module = py::parse_module(bytes);
  } catch (const py::SyntaxError&) {
    ResourceRefusedError refusal("Unparseable migration " + file_name);
    refusal.set_cause(std::current_exception());
    throw refusal;
  }
  Declarations found;
  for (const auto& d : module.declarations) {
    if (std::find(DECLARATIONS.begin(), DECLARATIONS.end(), d.name) == DECLARATIONS.end()) continue;
    if (found.count(d.name)) throw ResourceRefusedError("Repeated " + d.name + " in " + file_name);
    found.emplace(d.name, literal(module, d, file_name, d.name));
  }
  // The loop admits only names from DECLARATIONS and none twice, so equal sizes mean that each
  // expected name was declared.
  if (found.size() != DECLARATIONS.size()) {
    throw ResourceRefusedError("Indeterminate migration declarations: " + file_name);
  }
  // Moved out last, because literal() needs the module during the loop; after a refusal the
  // caller's module is untouched.
  if (module_out) *module_out = std::move(module);
  return found;
}

Declarations declarations(const std::string& path) { return declarations_of(fs::read_file(path), fs::file_name(path)); }

}  // namespace detail

namespace {

// pathlib's suffix: from the last dot, unless the name begins with it or ends with it.
std::string last_suffix(const std::string& name) {
  const std::size_t i = name.rfind('.');
  // "a.b.py" gives ".py", while ".py" and "a." give an empty suffix.
  if (i == std::string::npos || i == 0 || i + 1 == name.size()) return "";
  return name.substr(i);
}

}  // namespace

std::string graph_head(const std::string& root) {
  const std::string versions = fs::join(root, "versions");
  std::vector<std::string> names;
  try {
    names = fs::list_directory(versions);
  } catch (const core::utils::OSError& e) {
    ResourceRefusedError refusal("Cannot list migrations in " + root + ": " + e.message());
    refusal.set_cause(std::current_exception());
    throw refusal;
  }
  std::vector<std::pair<std::string, std::string>> keyed;
  // The move is only a cast until the pair is built, so the folded key is computed from the intact
  // name. Sorting by that key decides which file's refusal is met first.
  for (auto& n : names) keyed.emplace_back(core::platform::fold_path_case(n), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::map<std::string, std::optional<std::string>> history;
  for (const auto& [key, name] : keyed) {
    if (last_suffix(name) != ".py" || name == "__init__.py") continue;
    const detail::Declarations d = detail::declarations(fs::join(versions, name));
    const auto& revision = d.at("revision");
    const auto& down = d.at("down_revision");
    const auto unsupported = [&] { return ResourceRefusedError("Unsupported migration graph in " + root); };
    // A repeated revision must be refused here, since emplace would silently keep the first entry
    // and lose the second file.
    if (!revision.is_text() || revision.text.empty() || history.count(revision.text)) throw unsupported();
    if (!down.is_none() && !down.is_text()) throw unsupported();
    if (!d.at("branch_labels").is_none() || !d.at("depends_on").is_none()) throw unsupported();
    history.emplace(revision.text, down.is_none() ? std::nullopt : std::optional<std::string>(down.text));
  }

  std::set<std::string> heads;
  for (const auto& [rev, parent] : history) heads.insert(rev);
  // With a (no parent), b (parent a) and c (parent b), erasing a and b leaves c. An empty history
  // leaves no head and is refused below.
  for (const auto& [rev, parent] : history) {
    if (parent) heads.erase(*parent);
  }
  if (heads.size() != 1) {
    throw ResourceRefusedError("Expected one migration head in " + root + ", found " +
                               core::utils::py_repr_list({heads.begin(), heads.end()}));
  }
  const std::string head = *heads.begin();
  std::set<std::string> visited;
  std::string current = head;
  for (;;) {
    const auto it = history.find(current);
    // One head does not prove a sound chain. If c has parent b, b has parent a and a has parent b,
    // the head is c, but the walk meets b twice; a parent without a file ends at history.end().
    if (visited.count(current) || it == history.end()) {
      throw ResourceRefusedError("Incomplete migration graph in " + root);
    }
    visited.insert(current);
    if (!it->second) break;
    current = *it->second;
  }
  // A separate loop yields no head of its own: with a, b on a, and x and y naming each other, the
  // walk from b visits two of four revisions.
  if (visited.size() != history.size()) throw ResourceRefusedError("Disconnected migration graph in " + root);
  return head;
}

}  // namespace core::install_preflight::resources
