#pragma once

// The typed result of the read-only eligibility check and every value the
// installer reads from it. Only "eligible" allows the replacement; "unknown"
// blocks like "ineligible".

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/json.hpp"

namespace core::install_preflight::contracts {

namespace json = core::utils::json;

inline constexpr std::string_view RESULT_FORMAT = "vxl-install-preflight-result";
inline constexpr int RESULT_FORMAT_VERSION = 1;

enum class EligibilityStatus { ELIGIBLE, INELIGIBLE, UNKNOWN };
std::string_view value_of(EligibilityStatus status);

// Named process exit statuses (plain integers).
struct ExitCode {
  static constexpr int ELIGIBLE = 0;
  static constexpr int USAGE_ERROR = 2;
  static constexpr int INELIGIBLE = 10;
  static constexpr int UNKNOWN = 20;
  static constexpr int INTERNAL_ERROR = 30;

  static int for_status(EligibilityStatus status);
};

enum class ArtifactRole { MASTER, RETAINED_WORK, DORMANT_DEFAULT };
std::string_view value_of(ArtifactRole role);

// Stable reason codes; only ever added, never changed.
enum class FindingCode {
  PRISTINE,
  CURRENT,
  SUPPORTED_ANCESTOR,
  DORMANT_DEFAULT_NOT_USABLE,
  UNSUPPORTED_LEGACY_SCHEMA,
  FUTURE_OR_UNKNOWN_SCHEMA,
  DIVERGENT_SCHEMA,
  UNSTAMPED_SCHEMA,
  CORRUPT_DATABASE,
  WRONG_DOMAIN_DATABASE,
  MIGRATION_PATH_UNREPRESENTABLE,
  INITIALIZED_DATA_MISSING,
  STORAGE_UNAVAILABLE,
  ACCESS_DENIED,
  INVALID_CONFIGURATION,
  AMBIGUOUS_PATH,
  ORPHAN_ARTIFACT,
  EMPTY_DATABASE,
  APPLICATION_RUNNING,
  SOURCE_CHANGED,
  SNAPSHOT_FAILED,
  SNAPSHOT_CLEANUP_FAILED,
  IDENTITY_UNRESOLVED,
  SETTINGS_UNREADABLE,
  TARGET_POLICY_INVALID,
  TARGET_BINDING_MISMATCH,
  INTERNAL_ERROR,
};

// Every code, in declaration order.
const std::vector<FindingCode>& all_finding_codes();
// The stored value: the member name in lower case.
std::string_view value_of(FindingCode code);

// The status a code forces; none for compatible and advisory codes.
std::optional<EligibilityStatus> status_for(FindingCode code);

struct Finding {
  FindingCode code;
  std::string message;
  std::optional<std::string> family;
  std::optional<ArtifactRole> role;
  std::optional<std::string> location;
  std::vector<std::string> revisions;
  std::optional<std::string> detail;

  std::optional<EligibilityStatus> blocking_status() const { return status_for(code); }
  json::Value to_dict() const;
  bool operator==(const Finding&) const = default;
};

struct TargetIdentity {
  std::string version;
  std::string policy_fingerprint;
  std::vector<std::pair<std::string, std::string>> heads;

  json::Value to_dict() const;
  bool operator==(const TargetIdentity&) const = default;
};

struct UserIdentity {
  std::string sid;
  std::string profile;
  std::optional<bool> elevated;

  json::Value to_dict() const;
  bool operator==(const UserIdentity&) const = default;
};

struct EligibilityResult {
  EligibilityStatus status;
  std::string session_id;
  std::string destination;
  std::optional<TargetIdentity> target;
  std::optional<UserIdentity> user;
  std::vector<Finding> findings;
  std::string started_at;
  std::string finished_at;

  int exit_code() const { return ExitCode::for_status(status); }
  bool is_eligible() const { return status == EligibilityStatus::ELIGIBLE; }
  // The document with its "binding_digest".
  json::Value to_dict() const;
  // The indented document, without a line feed at its end.
  std::string to_json() const;
  bool operator==(const EligibilityResult&) const = default;
};

// SHA-256 of the compact text of every top-level member but "binding_digest".
std::string binding_digest(const json::Value& body);

// Fail-closed: no findings is unknown; any ineligible wins; then unknown.
EligibilityStatus aggregate_status(const std::vector<Finding>& findings);

}  // namespace core::install_preflight::contracts
