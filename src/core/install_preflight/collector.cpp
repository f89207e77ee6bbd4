/*
 * Builds the findings of one assessment and keeps them in the order of the calls. `artifact` joins
 * the family's name, the role's words and the code's verdict into a sentence and hands it to
 * `add`, which sanitises path and detail with the stored profile and appends the finding. Nothing
 * is merged or dropped, so repeated calls give repeated findings.
 */
#include "core/install_preflight/collector.hpp"

#include <utility>

#include "core/install_preflight/request.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"

namespace core::install_preflight {

using contracts::ArtifactRole;
using contracts::FindingCode;

std::string_view family_display_name(std::string_view family) {
  if (family == core::definitions::COMPONENT_CATALOG) return "Component Catalog";
  if (family == core::definitions::COMPONENT_INVENTORY) return "Component Inventory";
  if (family == core::definitions::ARROW_INVENTORY) return "Arrow Inventory";
  throw core::utils::KeyError(core::utils::py_repr(family));
}

std::string_view role_name(ArtifactRole role) {
  switch (role) {
    case ArtifactRole::MASTER:
      return "database";
    case ArtifactRole::RETAINED_WORK:
      return "unsaved-work copy";
    case ArtifactRole::DORMANT_DEFAULT:
      return "unused default database";
  }
  // Reached only by a value outside the enum; such a role is worded like MASTER.
  return "database";
}

// Each text continues "The <family> <role> ", so it starts with a lower-case verb and ends the
// sentence, as in "The Arrow Inventory unsaved-work copy is compatible with this version." A new
// code that `artifact` should accept needs a case here; otherwise the default makes `artifact`
// throw.
const char* verdict_message(FindingCode code) {
  switch (code) {
    case FindingCode::CURRENT:
      return "is compatible with this version.";
    case FindingCode::SUPPORTED_ANCESTOR:
      return "is compatible; it will be upgraded with a verified backup on first start.";
    case FindingCode::EMPTY_DATABASE:
      return "is empty. Restore your data or move the empty file aside, then retry.";
    case FindingCode::CORRUPT_DATABASE:
      return "is damaged or is not a database. Restore it from a backup, then retry.";
    case FindingCode::UNSUPPORTED_LEGACY_SCHEMA:
      return "was created by an old release that this version cannot upgrade. Keep your current "
             "version and export your data first.";
    case FindingCode::FUTURE_OR_UNKNOWN_SCHEMA:
      return "was created or upgraded by a newer release. Installing this older version would "
             "require a database downgrade, which is not supported.";
    case FindingCode::DIVERGENT_SCHEMA:
      return "is not on this release's supported upgrade path. Contact support.";
    case FindingCode::UNSTAMPED_SCHEMA:
      return "has no schema version and cannot be upgraded safely. Contact support.";
    case FindingCode::WRONG_DOMAIN_DATABASE:
      return "is not a valid database of this kind. Check the configured location.";
    case FindingCode::MIGRATION_PATH_UNREPRESENTABLE:
      return "needs an upgrade, but its path contains '%' or '?'. Move it to a folder without "
             "those characters, update the location, then retry.";
    case FindingCode::SOURCE_CHANGED:
      return "changed while it was being checked. Close Vexlo, then retry.";
    case FindingCode::SNAPSHOT_FAILED:
      return "could not be read for checking. Check that it is accessible, then retry.";
    case FindingCode::INTERNAL_ERROR:
      return "could not be classified. Contact support.";
    default:
      return nullptr;
  }
}

// Only `path` and `detail` are sanitised. `message` is stored as given, so a path written into it
// would appear unchanged in the result.
void Collector::add(FindingCode code, std::string message, std::optional<std::string> family,
                    std::optional<ArtifactRole> role, std::optional<std::string> path,
                    std::vector<std::string> revisions, std::optional<std::string> detail) {
  contracts::Finding finding{
      code,
      std::move(message),
      std::move(family),
      role,
      sanitize_location_of_path(path, profile_),
      std::move(revisions),
      _sanitize_detail(detail, profile_),
  };
  findings_.push_back(std::move(finding));
}

void Collector::artifact(std::string_view family, ArtifactRole role, const std::string& path,
                         FindingCode code, std::vector<std::string> revisions,
                         std::optional<std::string> detail) {
  const std::string subject =
      "The " + std::string(family_display_name(family)) + " " + std::string(role_name(role));
  // A default database that the settings don't use must not block the installation.
  // CORRUPT_DATABASE, for example, would make the result ineligible, so the finding gets an
  // advisory code and the real one survives only in the message, as "(corrupt_database)". This
  // branch comes before the verdict lookup, so here even a code without a verdict is accepted.
  if (role == ArtifactRole::DORMANT_DEFAULT && code != FindingCode::CURRENT &&
      code != FindingCode::SUPPORTED_ANCESTOR) {
    add(FindingCode::DORMANT_DEFAULT_NOT_USABLE,
        subject +
            " at the default location is not used by your settings and would not be usable if "
            "Vexlo ever fell back to it (" +
            std::string(contracts::value_of(code)) + "). This does not block installation.",
        std::string(family), role, path, std::move(revisions), std::move(detail));
    return;
  }
  const char* verdict = verdict_message(code);
  // Throws before `add`, so no partly built finding is left behind.
  if (verdict == nullptr) {
    // As a missing key of the message table.
    std::string name(contracts::value_of(code));
    std::string member = name;
    // Lower-case ASCII letters lie 32 above their capitals: 'p' is 112 and 'P' is 80. Underscores
    // stay as they are, so PRISTINE yields "<FindingCode.PRISTINE: 'pristine'>".
    for (char& c : member) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    throw core::utils::KeyError("<FindingCode." + member + ": '" + name + "'>");
  }
  add(code, subject + " " + verdict, std::string(family), role, path, std::move(revisions),
      std::move(detail));
}

}  // namespace core::install_preflight
