/*
 * Maps the enums to their stored names, blocking effects and exit statuses, and turns a result
 * into its JSON document. `status_for` gives the effect of one finding code, `aggregate_status`
 * folds a list of findings into one status, and `ExitCode::for_status` makes that a process
 * status. For output, `EligibilityResult::to_dict` gathers the `to_dict` values of its parts and
 * adds the digest last, because the digest covers all the other members.
 */
#include "core/install_preflight/contracts.hpp"

#include "core/platform/sha256.hpp"
#include "core/utils/errors.hpp"

namespace core::install_preflight::contracts {

std::string_view value_of(EligibilityStatus status) {
  switch (status) {
    case EligibilityStatus::ELIGIBLE: return "eligible";
    case EligibilityStatus::INELIGIBLE: return "ineligible";
    case EligibilityStatus::UNKNOWN: return "unknown";
  }
  // The switch covers every enumerator, so only a value forced into the enum from outside gets
  // here.
  throw utils::KeyError("unknown eligibility status");
}

// Eligible gives 0, ineligible 10 and unknown 20, so a caller that tests for zero treats both
// blocking statuses as failure.
int ExitCode::for_status(EligibilityStatus status) {
  switch (status) {
    case EligibilityStatus::ELIGIBLE: return ELIGIBLE;
    case EligibilityStatus::INELIGIBLE: return INELIGIBLE;
    case EligibilityStatus::UNKNOWN: return UNKNOWN;
  }
  throw utils::KeyError("unknown eligibility status");
}

std::string_view value_of(ArtifactRole role) {
  switch (role) {
    case ArtifactRole::MASTER: return "master";
    case ArtifactRole::RETAINED_WORK: return "retained_work";
    case ArtifactRole::DORMANT_DEFAULT: return "dormant_default";
  }
  throw utils::KeyError("unknown artifact role");
}

namespace {

struct CodeInfo {
  FindingCode code;
  std::string_view value;
};

// Serves both `all_finding_codes` and `value_of`. A new code needs a row here, or it is missing
// from the list and `value_of` throws for it. Rows must follow the enum's order, since the list is
// returned in table order.
constexpr CodeInfo kCodes[] = {
    {FindingCode::PRISTINE, "pristine"},
    {FindingCode::CURRENT, "current"},
    {FindingCode::SUPPORTED_ANCESTOR, "supported_ancestor"},
    {FindingCode::DORMANT_DEFAULT_NOT_USABLE, "dormant_default_not_usable"},
    {FindingCode::UNSUPPORTED_LEGACY_SCHEMA, "unsupported_legacy_schema"},
    {FindingCode::FUTURE_OR_UNKNOWN_SCHEMA, "future_or_unknown_schema"},
    {FindingCode::DIVERGENT_SCHEMA, "divergent_schema"},
    {FindingCode::UNSTAMPED_SCHEMA, "unstamped_schema"},
    {FindingCode::CORRUPT_DATABASE, "corrupt_database"},
    {FindingCode::WRONG_DOMAIN_DATABASE, "wrong_domain_database"},
    {FindingCode::MIGRATION_PATH_UNREPRESENTABLE, "migration_path_unrepresentable"},
    {FindingCode::INITIALIZED_DATA_MISSING, "initialized_data_missing"},
    {FindingCode::STORAGE_UNAVAILABLE, "storage_unavailable"},
    {FindingCode::ACCESS_DENIED, "access_denied"},
    {FindingCode::INVALID_CONFIGURATION, "invalid_configuration"},
    {FindingCode::AMBIGUOUS_PATH, "ambiguous_path"},
    {FindingCode::ORPHAN_ARTIFACT, "orphan_artifact"},
    {FindingCode::EMPTY_DATABASE, "empty_database"},
    {FindingCode::APPLICATION_RUNNING, "application_running"},
    {FindingCode::SOURCE_CHANGED, "source_changed"},
    {FindingCode::SNAPSHOT_FAILED, "snapshot_failed"},
    {FindingCode::SNAPSHOT_CLEANUP_FAILED, "snapshot_cleanup_failed"},
    {FindingCode::IDENTITY_UNRESOLVED, "identity_unresolved"},
    {FindingCode::SETTINGS_UNREADABLE, "settings_unreadable"},
    {FindingCode::TARGET_POLICY_INVALID, "target_policy_invalid"},
    {FindingCode::TARGET_BINDING_MISMATCH, "target_binding_mismatch"},
    {FindingCode::INTERNAL_ERROR, "internal_error"},
};

// An absent text becomes null, so its member stays in the document; an empty text stays "" and
// remains distinguishable.
json::Value optional_text(const std::optional<std::string>& v) {
  return v ? json::Value(*v) : json::Value(nullptr);
}

}  // namespace

// The list is built on the first call and shared afterwards; the returned reference stays valid
// until the program's static objects are destroyed.
const std::vector<FindingCode>& all_finding_codes() {
  static const std::vector<FindingCode> codes = [] {
    std::vector<FindingCode> out;
    for (const auto& info : kCodes) out.push_back(info.code);
    return out;
  }();
  return codes;
}

std::string_view value_of(FindingCode code) {
  for (const auto& info : kCodes) {
    if (info.code == code) return info.value;
  }
  throw utils::KeyError("unknown finding code");
}

// Compatible and advisory codes give no status, and known schema or file problems give INELIGIBLE.
std::optional<EligibilityStatus> status_for(FindingCode code) {
  switch (code) {
    case FindingCode::PRISTINE:
    case FindingCode::CURRENT:
    case FindingCode::SUPPORTED_ANCESTOR:
    case FindingCode::DORMANT_DEFAULT_NOT_USABLE:
      return std::nullopt;
    case FindingCode::UNSUPPORTED_LEGACY_SCHEMA:
    case FindingCode::FUTURE_OR_UNKNOWN_SCHEMA:
    case FindingCode::DIVERGENT_SCHEMA:
    case FindingCode::UNSTAMPED_SCHEMA:
    case FindingCode::CORRUPT_DATABASE:
    case FindingCode::WRONG_DOMAIN_DATABASE:
    case FindingCode::MIGRATION_PATH_UNREPRESENTABLE:
      return EligibilityStatus::INELIGIBLE;
    // Fail-closed: a code added to the enum but not listed above blocks as UNKNOWN instead of
    // passing unnoticed.
    default:
      return EligibilityStatus::UNKNOWN;
  }
}

json::Value Finding::to_dict() const {
  json::Array revs(revisions.begin(), revisions.end());
  json::Object out;
  out["code"] = std::string(value_of(code));
  const auto blocks = blocking_status();
  // Derived from the code at output time, so a reader can see whether the finding blocks without
  // knowing the code table.
  out["blocks"] = blocks ? json::Value(std::string(value_of(*blocks))) : json::Value(nullptr);
  out["family"] = optional_text(family);
  out["role"] = role ? json::Value(std::string(value_of(*role))) : json::Value(nullptr);
  out["location"] = optional_text(location);
  out["revisions"] = std::move(revs);
  out["message"] = message;
  out["detail"] = optional_text(detail);
  return out;
}

json::Value TargetIdentity::to_dict() const {
  json::Object heads_obj;
  // When a family occurs twice in `heads`, the later entry replaces the earlier one.
  for (const auto& [family, head] : heads) heads_obj.insert_or_assign(family, json::Value(head));
  json::Object out;
  out["version"] = version;
  out["policy_fingerprint"] = policy_fingerprint;
  out["heads"] = std::move(heads_obj);
  return out;
}

json::Value UserIdentity::to_dict() const {
  json::Object out;
  out["sid"] = sid;
  out["profile"] = profile;
  // Three outcomes are kept apart: true, false, and null when no value was determined.
  out["elevated"] = elevated ? json::Value(*elevated) : json::Value(nullptr);
  return out;
}

json::Value EligibilityResult::to_dict() const {
  json::Array items;
  for (const auto& f : findings) items.push_back(f.to_dict());
  json::Object body;
  body["format"] = std::string(RESULT_FORMAT);
  body["format_version"] = RESULT_FORMAT_VERSION;
  body["status"] = std::string(value_of(status));
  body["exit_code"] = exit_code();
  body["session_id"] = session_id;
  body["destination"] = destination;
  body["target"] = target ? target->to_dict() : json::Value(nullptr);
  body["user"] = user ? user->to_dict() : json::Value(nullptr);
  body["started_at"] = started_at;
  body["finished_at"] = finished_at;
  body["findings"] = std::move(items);
  json::Value doc(std::move(body));
  // Has to follow the last body member; a member added or changed after this line would no longer
  // match the digest.
  doc["binding_digest"] = binding_digest(doc);
  return doc;
}

std::string EligibilityResult::to_json() const { return json::dump_indented(to_dict()); }

// Works on a copy without the digest member, so a finished document gives the same digest as the
// body it was made from and can be checked again. Hashing the compact text makes the digest
// independent of the indentation `to_json` uses.
std::string binding_digest(const json::Value& body) {
  json::Object rest = body.as_object();
  rest.erase("binding_digest");
  return platform::sha256_hex(json::dump_compact(json::Value(std::move(rest))));
}

// With CURRENT, ACCESS_DENIED and CORRUPT_DATABASE, the first has no status, the second sets
// `unknown` and the third returns INELIGIBLE. Without the third the result is UNKNOWN, and CURRENT
// alone gives ELIGIBLE.
EligibilityStatus aggregate_status(const std::vector<Finding>& findings) {
  if (findings.empty()) return EligibilityStatus::UNKNOWN;
  bool unknown = false;
  for (const auto& f : findings) {
    const auto s = f.blocking_status();
    if (s == EligibilityStatus::INELIGIBLE) return EligibilityStatus::INELIGIBLE;
    // Only noted, not returned, because a later finding may still be ineligible. A finding without
    // a status matches neither comparison.
    if (s == EligibilityStatus::UNKNOWN) unknown = true;
  }
  return unknown ? EligibilityStatus::UNKNOWN : EligibilityStatus::ELIGIBLE;
}

}  // namespace core::install_preflight::contracts
