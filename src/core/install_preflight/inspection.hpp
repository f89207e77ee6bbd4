#pragma once

// Classification of one normalised snapshot copy against the target
// release's schema policy, as the finding code it gives.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/dtos.hpp"
#include "core/database/tools/schema_inspection.hpp"
#include "core/install_preflight/contracts.hpp"

namespace core::install_preflight::inspection {

namespace schema_inspection = database::tools::schema_inspection;

// The verdict on one snapshot.
struct SnapshotVerdict {
  contracts::FindingCode code;
  std::vector<std::string> revisions;         // as the inspection read them
  std::optional<std::string> head_revision;   // the family's packaged head
  std::optional<std::string> detail;

  friend bool operator==(const SnapshotVerdict&, const SnapshotVerdict&) = default;
};

// Where the classification takes its schema knowledge from. Every member
// left empty uses the packaged histories of this release.
struct SchemaSources {
  std::function<schema_inspection::SchemaInspection(const database::dtos::DbAttributes&)> inspect;
  std::function<schema_inspection::RevisionSet(std::string_view family, std::string_view db_path)>
      packaged_revisions;
  std::function<std::set<std::string>(std::string_view revision, std::string_view db_path)>
      families_recognizing_revision;
};

// Classifies the normalised copy `snapshot` of the user's database file
// `source` (used as text only) for `family`. Catches nothing: SchemaPolicyError
// and the engine's errors while listing tables reach the caller.
SnapshotVerdict classify_snapshot(std::string_view family, const std::string& snapshot,
                                  const std::string& source, const SchemaSources& sources = {});

// The names of the tables of a database file, read-only.
std::set<std::string> _tables(const std::string& snapshot);

// Whether the inspection's single revision is unknown to `family` but known
// to another family's packaged or retired revisions.
bool _is_other_family(std::string_view family,
                      const schema_inspection::SchemaInspection& inspection,
                      const SchemaSources& sources = {});

}  // namespace core::install_preflight::inspection
