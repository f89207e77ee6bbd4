/*
 * Gives a database copy one finding code by combining its schema revision with the tables it
 * holds. classify_snapshot inspects the copy, settles most classifications directly, and asks
 * _is_other_family when the revision is not recognised. Copies with a current or upgradable
 * revision must also hold the family's required tables, and upgradable ones need a source path
 * that a migration can use. SchemaSources can replace the inspection and both revision lookups,
 * while table names are read from the copy itself.
 */
#include "core/install_preflight/inspection.hpp"

#include <algorithm>

#include "core/database/definitions.hpp"
#include "core/database/sqlite.hpp"

namespace core::install_preflight::inspection {

namespace {

using contracts::FindingCode;
using schema_inspection::SchemaClassification;
using schema_inspection::SchemaInspection;

// A database that needs an upgrade is refused when its path holds one of these.
constexpr std::string_view UNREPRESENTABLE_FOR_MIGRATION = "%?";

// An empty function in sources selects the standard lookup, so a caller may replace one source and
// keep the others.
schema_inspection::RevisionSet packaged_revisions_of(const SchemaSources& sources,
                                                     std::string_view family,
                                                     std::string_view db_path) {
  return sources.packaged_revisions ? sources.packaged_revisions(family, db_path)
                                    : schema_inspection::packaged_revisions(family, db_path);
}

std::set<std::string> families_knowing(const SchemaSources& sources, std::string_view revision,
                                       std::string_view db_path) {
  return sources.families_recognizing_revision
             ? sources.families_recognizing_revision(revision, db_path)
             : schema_inspection::families_recognizing_revision(revision, db_path);
}

// The required tables of `family` that the copy lacks, in code-point order.
std::vector<std::string> missing_tables(std::string_view family, const std::string& snapshot) {
  const database::definitions::TableSet* required =
      database::definitions::required_tables_for(family);
  std::vector<std::string> missing;
  // A family without a required-table set passes with nothing missing, and the copy is not opened.
  if (required == nullptr) return missing;
  const std::set<std::string> present = _tables(snapshot);
  for (const std::string& name : *required) {
    if (!present.count(name)) missing.push_back(name);
  }
  // std::string compares bytes, which for UTF-8 is code-point order.
  std::sort(missing.begin(), missing.end());
  return missing;
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += separator;
    out += names[i];
  }
  return out;
}

}  // namespace

// Opens its own read-only connection, which lasts only for this call. The filter leaves out the
// indexes, views and triggers that sqlite_master also lists.
std::set<std::string> _tables(const std::string& snapshot) {
  database::sqlite::Connection connection =
      database::sqlite::Connection::open_read_only_uri(schema_inspection::sqlite_ro_uri(snapshot));
  std::set<std::string> names;
  for (const auto& name : connection.query_column("SELECT name FROM sqlite_master WHERE type='table'")) {
    names.insert(name.value_or("None"));
  }
  return names;
}

// Needs positive evidence: there must be a revision, this family must not know it, and at least
// one family must. A revision that nobody recognises returns false and is reported as future or
// unknown.
bool _is_other_family(std::string_view family, const SchemaInspection& inspection,
                      const SchemaSources& sources) {
  const std::optional<std::string> revision = inspection.revision();
  if (!revision) return false;
  if (packaged_revisions_of(sources, family, inspection.db_path).count(*revision)) return false;
  return !families_knowing(sources, *revision, inspection.db_path).empty();
}

// The schema and tables are read from snapshot; source serves only for the path check at the end.
SnapshotVerdict classify_snapshot(std::string_view family, const std::string& snapshot,
                                  const std::string& source, const SchemaSources& sources) {
  const database::dtos::DbAttributes attrs{std::string(family), snapshot};
  const SchemaInspection inspection =
      sources.inspect ? sources.inspect(attrs) : schema_inspection::inspect_schema(attrs);

  const auto verdict = [&](FindingCode code, std::optional<std::string> detail = std::nullopt) {
    // A missing or empty detail falls back to the inspection's own, so the codes given without a
    // text still carry what the inspection found.
    if (!detail || detail->empty()) detail = inspection.detail;
    return SnapshotVerdict{code, inspection.revisions, inspection.head_revision, std::move(detail)};
  };

  switch (inspection.classification) {
    case SchemaClassification::MISSING:
      return verdict(FindingCode::EMPTY_DATABASE, "Database file contains no tables.");
    case SchemaClassification::UNINSPECTABLE:
      return verdict(FindingCode::CORRUPT_DATABASE);
    case SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR:
      return verdict(FindingCode::UNSUPPORTED_LEGACY_SCHEMA);
    case SchemaClassification::UNSTAMPED:
      return verdict(FindingCode::UNSTAMPED_SCHEMA);
    case SchemaClassification::DIVERGENT:
      return verdict(FindingCode::DIVERGENT_SCHEMA);
    case SchemaClassification::FUTURE_OR_UNKNOWN:
      if (_is_other_family(family, inspection, sources)) {
        return verdict(FindingCode::WRONG_DOMAIN_DATABASE,
                       "Revision belongs to a different database family.");
      }
      return verdict(FindingCode::FUTURE_OR_UNKNOWN_SCHEMA);
    // A fitting revision is not yet a verdict; these two classifications go on to the table check.
    case SchemaClassification::CURRENT:
    case SchemaClassification::SUPPORTED_ANCESTOR:
      break;
    default:
      return verdict(FindingCode::INTERNAL_ERROR, "Unhandled classification.");
  }

  // Runs before the CURRENT verdict, so a copy stamped with the right revision but lacking a
  // required table is still reported as the wrong domain.
  const std::vector<std::string> missing = missing_tables(family, snapshot);
  if (!missing.empty()) {
    return verdict(FindingCode::WRONG_DOMAIN_DATABASE,
                   "Missing required tables: " + joined(missing, ", "));
  }
  if (inspection.classification == SchemaClassification::CURRENT) {
    return verdict(FindingCode::CURRENT);
  }
  // Reached only by copies that need an upgrade. A current database under a folder such as "50%
  // done" has already returned CURRENT, while a supported ancestor there is refused.
  if (source.find_first_of(UNREPRESENTABLE_FOR_MIGRATION) != std::string::npos) {
    return verdict(FindingCode::MIGRATION_PATH_UNREPRESENTABLE,
                   "The database needs an upgrade but its path contains '%' or '?'.");
  }
  return verdict(FindingCode::SUPPORTED_ANCESTOR);
}

}  // namespace core::install_preflight::inspection
