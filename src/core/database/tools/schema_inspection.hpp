#pragma once

// Which stamped schema revisions of a local database this release accepts,
// decided fail-closed from each family's policy and the migration history
// packaged with the release, and the read-only classification of one
// database file against them.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/dtos.hpp"
#include "core/database/migrations/config.hpp"
#include "core/database/migrations/script_directory.hpp"
#include "core/database/sqlite.hpp"
#include "core/utils/errors.hpp"

namespace core::database::tools::schema_inspection {

// The executable's own migration history is inconsistent with its policy, or
// a family has no policy.
VXL_DEFINE_ERROR(SchemaPolicyError, utils::RuntimeError);

using RevisionSet = std::set<std::string, std::less<>>;
using MakeConfig = std::function<migrations::Config(const dtos::DbAttributes&)>;
// Structure check of a database stamped at the head: a problem text, or
// nullopt when the structure matches.
using VerifyCurrent = std::function<std::optional<std::string>(sqlite::Connection&)>;

struct SchemaFamilyPolicy {
  std::string family;
  std::string display_name;
  std::string baseline_revision;
  MakeConfig make_config;
  RevisionSet additional_supported_sources;
  RevisionSet known_unsupported_revisions;
  VerifyCurrent verify_current;  // empty: no structure check
  std::string unsupported_ancestor_guidance;
};

// Retired revisions that predate the supported baselines.
const RevisionSet& PRE_V2_CATALOG_REVISIONS();
const RevisionSet& PRE_BASELINE_INVENTORY_REVISIONS();
extern const std::string_view CATALOG_UNSUPPORTED_GUIDANCE;
extern const std::string_view INVENTORY_UNSUPPORTED_GUIDANCE;
// The catalog tables whose structure the catalog check examines, in order.
const std::vector<std::string>& CATALOG_FIT_TABLES();
// Handed to make_config only because a configuration needs a database path.
inline constexpr std::string_view PLACEHOLDER_DB = "schema-inspection.db";

// The three policies, in family order: ComponentCatalog, ComponentInventory,
// ArrowInventory.
const std::vector<SchemaFamilyPolicy>& SCHEMA_POLICIES();

// Raises SchemaPolicyError "No schema policy for database family '<family>'".
const SchemaFamilyPolicy& schema_policy_for(std::string_view family);

struct PackagedSchemaPolicy {
  std::string family;
  std::string baseline_revision;
  std::string head_revision;
  RevisionSet all_revisions;
  RevisionSet supported_sources;

  bool operator==(const PackagedSchemaPolicy&) const = default;
};

// Validates and summarises the packaged history of a family.
PackagedSchemaPolicy packaged_schema_policy(std::string_view family);
// Every packaged revision of the family with its retired ids. `db_path` does
// not affect the result.
RevisionSet packaged_revisions(std::string_view family, std::string_view db_path);

// The validated packaged history of one policy.
struct RevisionGraph {
  std::string head;
  RevisionSet all_revisions;
  RevisionSet head_ancestry;
  RevisionSet supported_sources;

  bool operator==(const RevisionGraph&) const = default;
};

// Reads the history afresh on every call; errors of the script directory
// (MigrationHistoryError, OSError, ...) reach the caller unchanged.
RevisionGraph _revision_graph(const SchemaFamilyPolicy& policy);
// The revision and every ancestor reachable through parent links.
RevisionSet _ancestry(const migrations::ScriptDirectory& script, std::string_view revision);
// The catalog's make_config: its configuration of attrs.db_path alone.
migrations::Config _catalog_config(const dtos::DbAttributes& attrs);
// The catalog's structure check.
std::optional<std::string> _verify_catalog_v2_structure(sqlite::Connection& connection);

// ------------------------------------------------------------ classification

enum class SchemaClassification {
  MISSING,
  CURRENT,
  SUPPORTED_ANCESTOR,
  KNOWN_UNSUPPORTED_ANCESTOR,
  FUTURE_OR_UNKNOWN,
  DIVERGENT,
  UNSTAMPED,
  UNINSPECTABLE,
};

std::string_view value_of(SchemaClassification classification);
bool is_usable(SchemaClassification classification);

struct SchemaInspection {
  std::string family;
  std::string db_path;
  SchemaClassification classification;
  std::vector<std::string> revisions;
  std::optional<std::string> head_revision;
  std::optional<std::string> detail;

  // The single stamped revision, when exactly one is stamped.
  std::optional<std::string> revision() const;
  bool is_usable() const { return schema_inspection::is_usable(classification); }
  bool requires_migration() const {
    return classification == SchemaClassification::SUPPORTED_ANCESTOR;
  }
  bool operator==(const SchemaInspection&) const = default;
};

// A database refused; its file and sidecars left as they were.
class UnsupportedDatabaseSchemaError : public utils::RuntimeError {
 public:
  UnsupportedDatabaseSchemaError(SchemaInspection inspection, std::string message)
      : utils::RuntimeError(std::move(message)), inspection_(std::move(inspection)) {}
  const char* type_name() const noexcept override { return "UnsupportedDatabaseSchemaError"; }
  const SchemaInspection& inspection() const noexcept { return inspection_; }

 private:
  SchemaInspection inspection_;
};

// Classifies the file at attrs.db_path against the policy of attrs.db_name,
// read-only: it never creates, stamps or changes the file or its sidecars.
SchemaInspection inspect_schema(const dtos::DbAttributes& attrs);
// The same against a given policy.
SchemaInspection inspect_schema_with(const SchemaFamilyPolicy& policy,
                                     const dtos::DbAttributes& attrs);

// "file://" + the resolved, percent-encoded path (with a leading "/") + "?mode=ro".
std::string sqlite_ro_uri(std::string_view path);

// The recovery guidance for the inspection's classification.
std::string refusal_message(const SchemaInspection& inspection);
// The inspection when usable; otherwise raises UnsupportedDatabaseSchemaError.
const SchemaInspection& require_usable(const SchemaInspection& inspection);

// The families whose packaged or retired revisions contain `revision`.
std::set<std::string> families_recognizing_revision(std::string_view revision,
                                                    std::string_view db_path);

// A "-wal" or "-journal" beside the file that is not empty, or whose size
// cannot be read.
bool _has_nonempty_sidecar(std::string_view path);

}  // namespace core::database::tools::schema_inspection
