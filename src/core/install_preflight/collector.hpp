#pragma once

// The finding collector of one assessment: findings in reporting order, every
// location and detail sanitised, and the message of every inspected file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/install_preflight/contracts.hpp"

namespace core::install_preflight {

// The display name of a family ("Component Catalog", ...); throws KeyError
// for a name that is no family.
std::string_view family_display_name(std::string_view family);
// The words for a role in messages ("database", "unsaved-work copy", ...).
std::string_view role_name(contracts::ArtifactRole role);
// The sentence that follows the subject of an inspected file's verdict;
// nullptr for a code without one.
const char* verdict_message(contracts::FindingCode code);

class Collector {
 public:
  explicit Collector(std::optional<std::string> profile = std::nullopt)
      : profile_(std::move(profile)) {}

  // Appends one finding; `path` is a path in the platform's form (sanitised
  // as a location), `detail` a diagnostic text (sanitised as a detail).
  void add(contracts::FindingCode code, std::string message,
           std::optional<std::string> family = std::nullopt,
           std::optional<contracts::ArtifactRole> role = std::nullopt,
           std::optional<std::string> path = std::nullopt, std::vector<std::string> revisions = {},
           std::optional<std::string> detail = std::nullopt);

  // Appends the finding about one inspected file of `family`. A dormant
  // default database with any outcome but a compatible one is reported as
  // the advisory DORMANT_DEFAULT_NOT_USABLE. A code without a verdict message
  // is a programming error (KeyError).
  void artifact(std::string_view family, contracts::ArtifactRole role, const std::string& path,
                contracts::FindingCode code, std::vector<std::string> revisions = {},
                std::optional<std::string> detail = std::nullopt);
  // The same for an inspection target (anything with `role` and `path`).
  template <typename Target>
  void artifact(std::string_view family, const Target& target, contracts::FindingCode code,
                std::vector<std::string> revisions = {},
                std::optional<std::string> detail = std::nullopt) {
    artifact(family, target.role, target.path, code, std::move(revisions), std::move(detail));
  }

  const std::vector<contracts::Finding>& findings() const { return findings_; }
  const std::optional<std::string>& profile() const { return profile_; }

 private:
  std::vector<contracts::Finding> findings_;
  std::optional<std::string> profile_;
};

}  // namespace core::install_preflight
