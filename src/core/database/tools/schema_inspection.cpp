/*
 * Decides whether a local database file may be used by comparing the revisions stamped in it with
 * the migration history packaged for its family. A fixed policy per family gives the baseline, the
 * retired ids and an optional structure check, and _revision_graph turns the packaged scripts into
 * the sets that the classification looks revisions up in. inspect_schema reads the file through
 * read-only connections, then tests the stamp in a set order, since each later test relies on the
 * earlier ones having failed. require_usable passes a usable result through and turns the others
 * into an error carrying the text of refusal_message. The policy tables are function-local statics
 * built on first use, while the graph is built anew for each call.
 */
#include "core/database/tools/schema_inspection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "core/database/alembic/config.hpp"
#include "core/definitions.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/repr.hpp"
#include "vxl_shared/component_catalog/migrations/config.hpp"

namespace core::database::tools::schema_inspection {

namespace fs = core::platform::fs;
using migrations::ScriptDirectory;

// ------------------------------------------------------------------ policies

const RevisionSet& PRE_V2_CATALOG_REVISIONS() {
  static const RevisionSet ids = {
      "3cb83f7372aa", "467ea2b47a01", "55b9b4f835c4", "70f247637a20", "7919d382e3f4",
      "86ea75973647", "89ac3f001157", "9f2c7d1b6a11", "a7a9cb0518fe", "b3aa08eb382a",
      "c170f1751200", "c1d2e3f4a5b6", "d4a350f5b0f8", "e1f267f7e436", "e995d9add982",
  };
  return ids;
}

const RevisionSet& PRE_BASELINE_INVENTORY_REVISIONS() {
  static const RevisionSet ids = {
      "213873fa20b5", "22f7eb3a1384", "5a9129ca1c32", "89f0a0de9b7d", "9c1b2f1a7e9b",
      "9c3a2d1b4e6f", "b7f12a8c91d0", "bd0a5999b1b2", "eaa182b0364b",
  };
  return ids;
}

// Views over string literals, so they need no run-time construction and can be read while other
// statics are being built. Each policy copies its text into a std::string of its own.
const std::string_view CATALOG_UNSUPPORTED_GUIDANCE =
    "This catalog predates Shared v2.0.0's baseline. The file was preserved. Export it with the "
    "previous desktop as a V1 CSV/JSON bundle, back up catalog and inventory, then create a "
    "separate V2 catalog and import the bundle. Do not stamp or delete the old database.";

const std::string_view INVENTORY_UNSUPPORTED_GUIDANCE =
    "This database predates the supported Desktop v2 baseline and cannot be upgraded "
    "automatically. The file was preserved. Keep the file and its sidecars, export it with the "
    "release that created it if possible, and contact support. Do not stamp or delete the old "
    "database.";

const std::vector<std::string>& CATALOG_FIT_TABLES() {
  static const std::vector<std::string> tables = {
      "point_spec",        "weight_spec",       "point_adapter_spec",
      "nock_bushing_spec", "front_collar_spec", "nock_collar_spec",
  };
  return tables;
}

migrations::Config _catalog_config(const dtos::DbAttributes& attrs) {
  return vxl_shared::component_catalog::migrations::get_alembic_config(attrs.db_path);
}

std::optional<std::string> _verify_catalog_v2_structure(sqlite::Connection& connection) {
  for (const std::string& table : CATALOG_FIT_TABLES()) {
    auto statement = connection.prepare("PRAGMA table_info(\"" + table + "\")");
    bool has_fit_size = false;
    bool has_point_size = false;
    while (statement.step()) {
      // Column 1 of table_info is the column's name; column 0 is its position.
      const std::string name = statement.column_text(1).value_or("None");
      has_fit_size = has_fit_size || name == "fit_size";
      has_point_size = has_point_size || name == "point_size";
    }
    if (!has_fit_size || has_point_size) {
      return "Catalog schema does not match its V2 revision; file preserved.";
    }
  }
  return std::nullopt;
}

// Built once, on the first call, and not changed afterwards. schema_policy_for hands out
// references into this vector, so adding or removing elements later would invalidate them.
const std::vector<SchemaFamilyPolicy>& SCHEMA_POLICIES() {
  static const std::vector<SchemaFamilyPolicy> policies = [] {
    std::vector<SchemaFamilyPolicy> out;
    out.push_back(SchemaFamilyPolicy{
        .family = std::string(definitions::COMPONENT_CATALOG),
        .display_name = "Component Catalog",
        .baseline_revision = "cc19782adf6c",
        .make_config = _catalog_config,
        .additional_supported_sources = {},
        .known_unsupported_revisions = PRE_V2_CATALOG_REVISIONS(),
        .verify_current = _verify_catalog_v2_structure,
        .unsupported_ancestor_guidance = std::string(CATALOG_UNSUPPORTED_GUIDANCE),
    });
    // The two inventory families differ only in name: they share the baseline, the retired ids and
    // the configuration function. A retired inventory id is therefore recognized by both.
    for (const auto& [family, display_name] :
         {std::pair{definitions::COMPONENT_INVENTORY, "Component Inventory"},
          std::pair{definitions::ARROW_INVENTORY, "Arrow Inventory"}}) {
      out.push_back(SchemaFamilyPolicy{
          .family = std::string(family),
          .display_name = display_name,
          .baseline_revision = "d1342f175200",
          .make_config = alembic::get_alembic_config,
          .additional_supported_sources = {},
          .known_unsupported_revisions = PRE_BASELINE_INVENTORY_REVISIONS(),
          .verify_current = {},
          .unsupported_ancestor_guidance = std::string(INVENTORY_UNSUPPORTED_GUIDANCE),
      });
    }
    return out;
  }();
  return policies;
}

// The match is exact, including case. The reference returned stays valid because it points into
// the static policy list.
const SchemaFamilyPolicy& schema_policy_for(std::string_view family) {
  for (const SchemaFamilyPolicy& policy : SCHEMA_POLICIES()) {
    if (policy.family == family) return policy;
  }
  throw SchemaPolicyError("No schema policy for database family " + utils::py_repr(family));
}

// ------------------------------------------------------------ revision graph

RevisionSet _ancestry(const ScriptDirectory& script, std::string_view revision) {
  // Depth-first walk with an explicit stack instead of recursion, so a long history cannot exhaust
  // the call stack. With parent links c to b and b to a, starting at c gives {a, b, c}.
  RevisionSet seen;
  std::vector<std::string> pending{std::string(revision)};
  while (!pending.empty()) {
    std::string current = std::move(pending.back());
    pending.pop_back();
    // A revision can be reached by several paths when branches merge. Skipping those already seen
    // avoids repeated work and ends the walk even if the links formed a cycle.
    if (seen.contains(current)) continue;
    const migrations::Revision* record = script.get_revision(current);
    // The id is recorded before the null test, so a revision without a script still appears in the
    // result, though nothing beyond it can be followed. The lookup has to come first because this
    // line moves the string away.
    seen.insert(std::move(current));
    if (record == nullptr) continue;
    for (const std::string& parent : record->down_revision) pending.push_back(parent);
  }
  return seen;
}

// Every consistency test here throws, so a caller that gets a graph may rely on one head, a
// baseline among the head's ancestors, and additional sources that are ancestors too.
RevisionGraph _revision_graph(const SchemaFamilyPolicy& policy) {
  const dtos::DbAttributes attrs{policy.family, std::string(PLACEHOLDER_DB)};
  const ScriptDirectory script = ScriptDirectory::from_config(policy.make_config(attrs));

  const std::vector<std::string> heads = script.get_heads();
  // No head at all is refused as well as several, which also makes heads.front() below valid.
  if (heads.size() != 1) {
    throw SchemaPolicyError(policy.display_name + " migration history has " +
                            std::to_string(heads.size()) +
                            " heads; refusing to inspect or migrate databases.");
  }
  RevisionGraph graph;
  graph.head = heads.front();
  for (const migrations::Revision* record : script.walk_revisions()) {
    graph.all_revisions.insert(record->revision);
  }
  graph.head_ancestry = _ancestry(script, graph.head);
  if (!graph.head_ancestry.contains(policy.baseline_revision)) {
    throw SchemaPolicyError(policy.display_name + " baseline " + policy.baseline_revision +
                            " is not an ancestor of the packaged head revision.");
  }
  // All offending ids are gathered before throwing, so one message names them all, for example
  // ['a1', 'b2'] in the sorted order of the set. Policies with no additional sources pass straight
  // through.
  std::vector<std::string> stray;
  for (const std::string& id : policy.additional_supported_sources) {
    if (!graph.head_ancestry.contains(id)) stray.push_back(id);
  }
  if (!stray.empty()) {
    std::string list = "[";
    for (std::size_t i = 0; i < stray.size(); ++i) {
      if (i > 0) list += ", ";
      list += "'" + stray[i] + "'";
    }
    list += "]";
    throw SchemaPolicyError(policy.display_name + " supported sources " + list +
                            " are not ancestors of the packaged head revision.");
  }
  // An ancestor of the head is supported only if the baseline is among its own ancestors or is
  // that revision itself. For a history a, b, c, d with baseline b and head d, the result is {b,
  // c, d}; a is left out. A side branch merged in after the baseline but not descending from it is
  // left out too.
  for (const std::string& id : graph.head_ancestry) {
    if (_ancestry(script, id).contains(policy.baseline_revision)) {
      graph.supported_sources.insert(id);
    }
  }
  graph.supported_sources.insert(policy.additional_supported_sources.begin(),
                                 policy.additional_supported_sources.end());
  return graph;
}

// The ancestry set is used to build the graph but is not passed on. The policy's strings are
// copied because the policy is shared, while the graph is local and can be moved from.
PackagedSchemaPolicy packaged_schema_policy(std::string_view family) {
  const SchemaFamilyPolicy& policy = schema_policy_for(family);
  RevisionGraph graph = _revision_graph(policy);
  return PackagedSchemaPolicy{policy.family, policy.baseline_revision, std::move(graph.head),
                              std::move(graph.all_revisions), std::move(graph.supported_sources)};
}

RevisionSet packaged_revisions(std::string_view family, std::string_view /*db_path*/) {
  const SchemaFamilyPolicy& policy = schema_policy_for(family);
  RevisionSet revisions = _revision_graph(policy).all_revisions;
  revisions.insert(policy.known_unsupported_revisions.begin(),
                   policy.known_unsupported_revisions.end());
  return revisions;
}

// ------------------------------------------------------------ classification

std::string_view value_of(SchemaClassification classification) {
  // There is no default label, so compilers that check enum switches can point out a missing
  // enumerator. A value outside the enumeration falls through to the text of an unusable state.
  switch (classification) {
    case SchemaClassification::MISSING: return "missing";
    case SchemaClassification::CURRENT: return "current";
    case SchemaClassification::SUPPORTED_ANCESTOR: return "supported_ancestor";
    case SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR: return "known_unsupported_ancestor";
    case SchemaClassification::FUTURE_OR_UNKNOWN: return "future_or_unknown";
    case SchemaClassification::DIVERGENT: return "divergent";
    case SchemaClassification::UNSTAMPED: return "unstamped";
    case SchemaClassification::UNINSPECTABLE: return "uninspectable";
  }
  return "uninspectable";
}

// Lists what is accepted rather than what is refused, so a newly added classification counts as
// unusable until it is named here.
bool is_usable(SchemaClassification classification) {
  return classification == SchemaClassification::MISSING ||
         classification == SchemaClassification::CURRENT ||
         classification == SchemaClassification::SUPPORTED_ANCESTOR;
}

// Neither an empty list nor several stamps gives a single revision, so both return nullopt. Use
// the revisions field to tell those cases apart.
std::optional<std::string> SchemaInspection::revision() const {
  if (revisions.size() == 1) return revisions.front();
  return std::nullopt;
}

namespace {

std::string with_forward_slashes(std::string_view path) {
  std::string text(path);
  for (char& c : text) {
    if (fs::is_separator(c)) c = '/';
  }
  return text;
}

// Plain ranges are used instead of isalnum, whose answer depends on the locale. The slash and the
// colon stay literal so that folders and a drive such as C: survive, while '?', '#' and '%' get
// encoded and cannot be taken for URI syntax.
bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-' || c == '~' || c == '/' || c == ':';
}

// Errors of examining and reading a file that become a classification: the
// file system's and the database engine's (an engine out of memory is not).
template <typename Body>
std::optional<std::string> guarded(Body&& body) {
  // Returns the error's description, or nullopt when the body finished. Other exception types pass
  // through, and running out of memory is rethrown because it says nothing about the state of the
  // file.
  try {
    body();
  } catch (const utils::OSError& e) {
    return utils::describe(e);
  } catch (const sqlite::SqliteError& e) {
    if (e.primary_code() == SQLITE_NOMEM) throw;
    return utils::describe(e);
  }
  return std::nullopt;
}

// An engaged but empty revisions list means the stamp table exists and has no rows. That differs
// from nullopt, where the table set decides between a database with no tables and an unstamped
// one.
struct Stamp {
  RevisionSet tables;
  std::optional<std::vector<std::string>> revisions;  // nullopt: no stamp table
};

// Errors of opening or querying leave this function as exceptions, so it has to be called inside
// guarded for a damaged file to become a classification.
Stamp _read_stamp(std::string_view path) {
  sqlite::Connection connection = sqlite::Connection::open_read_only_uri(sqlite_ro_uri(path));
  Stamp stamp;
  for (auto& name : connection.query_column("SELECT name FROM sqlite_master WHERE type='table'")) {
    stamp.tables.insert(name.value_or("None"));
  }
  // Querying a table that does not exist would raise an error and make an ordinary unstamped
  // database look uninspectable.
  if (!stamp.tables.contains("alembic_version")) return stamp;
  std::vector<std::string> revisions;
  for (auto& value : connection.query_column("SELECT version_num FROM alembic_version")) {
    revisions.push_back(value.value_or("None"));
  }
  // The query sets no row order; sorting makes inspections comparable and keeps messages with
  // several revisions stable.
  std::sort(revisions.begin(), revisions.end());
  stamp.revisions = std::move(revisions);
  return stamp;
}

std::optional<std::string> _verify_structure(const SchemaFamilyPolicy& policy,
                                             std::string_view path) {
  // Calling an empty std::function would throw bad_function_call, and returning here also avoids
  // opening the file a second time for families without a check.
  if (!policy.verify_current) return std::nullopt;
  sqlite::Connection connection = sqlite::Connection::open_read_only_uri(sqlite_ro_uri(path));
  return policy.verify_current(connection);
}

}  // namespace

std::string sqlite_ro_uri(std::string_view path) {
  std::string resolved = with_forward_slashes(fs::resolve(std::string(path)));
  if (resolved.empty() || resolved.front() != '/') resolved.insert(resolved.begin(), '/');
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char ch : resolved) {
    // Plain char may be signed, and a negative value would index outside the hex table. As
    // unsigned, byte 0xC3 splits into 12 and 3 and gives %C3.
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 0x0f];
    }
  }
  return "file://" + encoded + "?mode=ro";
}

bool _has_nonempty_sidecar(std::string_view path) {
  for (const std::string_view suffix : {"-wal", "-journal"}) {
    const std::string sidecar = std::string(path) + std::string(suffix);
    try {
      const auto metadata = fs::stat_if_exists(sidecar);
      if (metadata && metadata->size > 0) return true;
    } catch (const utils::OSError&) {
      // A sidecar that cannot be examined counts as holding data, so doubt leads to refusal
      // instead of treating the database as new.
      return true;
    }
  }
  return false;
}

SchemaInspection inspect_schema(const dtos::DbAttributes& attrs) {
  return inspect_schema_with(schema_policy_for(attrs.db_name), attrs);
}

// The steps run from cheap to costly: file metadata, then the stamp, then the packaged history,
// then the structure check. Failures with the file become UNINSPECTABLE results, while failures of
// the packaged history are thrown.
SchemaInspection inspect_schema_with(const SchemaFamilyPolicy& policy,
                                     const dtos::DbAttributes& attrs) {
  const std::string& path = attrs.db_path;
  auto result = [&](SchemaClassification classification) {
    return SchemaInspection{policy.family, path, classification, {}, std::nullopt, std::nullopt};
  };

  // A return inside the lambda leaves only the lambda, so a decision made there is carried out
  // through this variable. It is consulted after failure, once the guarded body is known to have
  // finished.
  std::optional<SchemaInspection> early;
  Stamp stamp;
  const std::optional<std::string> failure = guarded([&] {
    const auto metadata = fs::stat_if_exists(path);
    if (!metadata) {
      early = result(SchemaClassification::MISSING);
      return;
    }
    if (!metadata->is_regular()) {
      early = result(SchemaClassification::UNINSPECTABLE);
      early->detail = "Path is not a file.";
      return;
    }
    if (metadata->size == 0) {
      // SQLite discards the journal of an empty database file when it opens
      // it, even for reading: such a file is never opened.
      if (_has_nonempty_sidecar(path)) {
        early = result(SchemaClassification::UNINSPECTABLE);
        early->detail = "Database file is empty but its journal is not.";
      } else {
        early = result(SchemaClassification::MISSING);
      }
      return;
    }
    stamp = _read_stamp(path);
  });
  if (failure) {
    SchemaInspection inspection = result(SchemaClassification::UNINSPECTABLE);
    inspection.detail = failure;
    return inspection;
  }
  if (early) return *early;

  // A database with no tables is treated like a file that is not there, and so is usable. Tables
  // without a stamp table may hold data of unknown shape and are refused.
  if (!stamp.revisions) {
    return result(stamp.tables.empty() ? SchemaClassification::MISSING
                                       : SchemaClassification::UNSTAMPED);
  }
  if (stamp.revisions->empty()) return result(SchemaClassification::UNSTAMPED);

  // Kept outside guarded on purpose of meaning: an error in the packaged history concerns the
  // program, and must not be reported as an unreadable database. It is reached only once the file
  // has at least one stamp.
  const RevisionGraph graph = _revision_graph(policy);
  // This classification stands unless a test below replaces it, so a revision that matches nothing
  // ends up refused.
  SchemaInspection inspection = result(SchemaClassification::FUTURE_OR_UNKNOWN);
  inspection.revisions = *stamp.revisions;
  inspection.head_revision = graph.head;

  if (inspection.revisions.size() > 1) {
    inspection.classification = SchemaClassification::DIVERGENT;
    inspection.detail = "Multiple Alembic revisions are stamped.";
    return inspection;
  }
  // Refers into inspection.revisions, so that vector must not be changed below; the remaining code
  // sets only classification and detail.
  const std::string& revision = inspection.revisions.front();
  if (revision == graph.head) {
    std::optional<std::string> problem;
    // Two outcomes are kept apart: error means the check could not be carried out, problem means
    // it ran and found a mismatch. An error is tested first because problem is then unset.
    const std::optional<std::string> error =
        guarded([&] { problem = _verify_structure(policy, path); });
    if (error) {
      inspection.classification = SchemaClassification::UNINSPECTABLE;
      inspection.detail = error;
    } else if (problem) {
      inspection.classification = SchemaClassification::DIVERGENT;
      inspection.detail = problem;
    } else {
      inspection.classification = SchemaClassification::CURRENT;
    }
    return inspection;
  }
  // With history a, b, c, d, baseline b, head d and a branch x off c that is not merged, x is
  // DIVERGENT, b and c are SUPPORTED_ANCESTOR, and a is KNOWN_UNSUPPORTED_ANCESTOR.
  if (graph.all_revisions.contains(revision)) {
    if (!graph.head_ancestry.contains(revision)) {
      inspection.classification = SchemaClassification::DIVERGENT;
    } else if (graph.supported_sources.contains(revision)) {
      inspection.classification = SchemaClassification::SUPPORTED_ANCESTOR;
    } else {
      inspection.classification = SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR;
    }
    return inspection;
  }
  // Retired ids are consulted only for revisions outside the packaged history, so the packaged
  // graph decides if an id is in both.
  if (policy.known_unsupported_revisions.contains(revision)) {
    inspection.classification = SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR;
  }
  return inspection;
}

// The inspection's family must have an entry in SCHEMA_POLICIES, even if it was inspected with
// another policy; otherwise the lookup throws SchemaPolicyError instead of giving a message.
std::string refusal_message(const SchemaInspection& inspection) {
  const SchemaFamilyPolicy& policy = schema_policy_for(inspection.family);
  const std::string& name = policy.display_name;
  const std::string location = with_forward_slashes(inspection.db_path);
  // Several stamps are joined as "a1, b2"; the word none stands in when the list is empty.
  std::string revision = "none";
  if (!inspection.revisions.empty()) {
    revision.clear();
    for (std::size_t i = 0; i < inspection.revisions.size(); ++i) {
      if (i > 0) revision += ", ";
      revision += inspection.revisions[i];
    }
  }
  const std::string detail = inspection.detail.value_or("");
  // Begins with a blank because it is appended directly after a full stop. The branch for known
  // unsupported ancestors omits it, since the family guidance already says the file was preserved.
  static constexpr std::string_view preserved =
      " The file and its SQLite sidecars were preserved and were not migrated, stamped or "
      "replaced.";

  switch (inspection.classification) {
    case SchemaClassification::FUTURE_OR_UNKNOWN:
      return "The " + name + " database at " + location + " uses schema revision " + revision +
             ", which this version of Vexlo does not recognize. It was probably created or "
             "upgraded by a newer release." +
             std::string(preserved) +
             " Install the newer release that created it, or choose a different database. "
             "Automatic downgrade is not supported.";
    case SchemaClassification::DIVERGENT:
      return "The " + name + " database at " + location + " (schema revision " + revision +
             ") is not on this release's supported migration path." +
             (detail.empty() ? std::string() : " " + detail) + std::string(preserved) +
             " Contact support with the file.";
    case SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR:
      return "The " + name + " database at " + location + " (schema revision " + revision +
             ") is not supported. " + policy.unsupported_ancestor_guidance;
    case SchemaClassification::UNSTAMPED:
      // The catalog has a portable bundle to recover through, so its advice differs from that for
      // the inventories.
      if (inspection.family == definitions::COMPONENT_CATALOG) {
        return "Unversioned catalog preserved at " + location +
               "; export with the previous desktop and import a versioned portable bundle.";
      }
      return "The " + name + " database at " + location +
             " contains tables but no Alembic version." + std::string(preserved) +
             " Contact support; only stamp it after its schema has been confirmed to match a "
             "supported revision.";
    case SchemaClassification::UNINSPECTABLE:
      return "The " + name + " database at " + location + " could not be inspected" +
             (detail.empty() ? std::string() : " (" + detail + ")") + "." +
             std::string(preserved) +
             " Check that the file and its folder are readable and writable and the drive is "
             "available, then try again or contact support.";
    // These are the usable states, which require_usable returns before asking for a message. A
    // direct call with one of them gets the general sentence below.
    case SchemaClassification::MISSING:
    case SchemaClassification::CURRENT:
    case SchemaClassification::SUPPORTED_ANCESTOR:
      break;
  }
  return "The " + name + " database at " + location + " cannot be opened safely.";
}

// Returns the very reference it was given, so the argument must outlive the use of the result; do
// not keep the reference when passing a temporary. The error holds its own copy of the inspection.
const SchemaInspection& require_usable(const SchemaInspection& inspection) {
  if (inspection.is_usable()) return inspection;
  throw UnsupportedDatabaseSchemaError(inspection, refusal_message(inspection));
}

// An empty set means no family knows the revision, and more than one name is possible:
// 213873fa20b5 gives at least both inventory families. The history is read again for each policy,
// and an inconsistency in one of them ends the whole call with an exception.
std::set<std::string> families_recognizing_revision(std::string_view revision,
                                                    std::string_view db_path) {
  std::set<std::string> families;
  for (const SchemaFamilyPolicy& policy : SCHEMA_POLICIES()) {
    if (packaged_revisions(policy.family, db_path).contains(revision)) {
      families.insert(policy.family);
    }
  }
  return families;
}

}  // namespace core::database::tools::schema_inspection
