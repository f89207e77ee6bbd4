// The eligibility assessment: the driver of one check and the per-user data
// check that examines the initiating user's databases.

#include "core/install_preflight/service.hpp"

#include <algorithm>
#include <exception>
#include <set>

#include "core/database/tools/schema_inspection.hpp"
#include "core/install_preflight/collector.hpp"
#include "core/install_preflight/discovery.hpp"
#include "core/install_preflight/exclusion.hpp"
#include "core/install_preflight/identity.hpp"
#include "core/install_preflight/inspection.hpp"
#include "core/install_preflight/normalize.hpp"
#include "core/install_preflight/settings_source.hpp"
#include "core/install_preflight/snapshot_workspace.hpp"
#include "core/install_preflight/target.hpp"
#include "core/platform/case_fold.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/interrupt.hpp"
#include "core/utils/errors.hpp"

namespace core::install_preflight {

namespace {

using contracts::ArtifactRole;
using contracts::FindingCode;
using discovery::FamilyPlan;
using discovery::InspectionTarget;
using settings_source::SettingValue;

// The fixed text shown for an unexpected failure; the description of the actual error goes into
// the finding's detail.
constexpr const char* kInternalMessage = "The compatibility check failed unexpectedly.";

std::string error_detail(const std::exception& e) { return utils::describe(e); }

// Recorded paths are one key when their normal texts are equal as the
// platform compares paths.
bool same_path(const std::string& a, const std::string& b) {
  return platform::paths_equal(platform::fs::normalize_text(a), platform::fs::normalize_text(b));
}

// One target: capture, normalise, classify.
void inspect_one(snapshot::SnapshotWorkspace& workspace, const std::string& family,
                 const InspectionTarget& target, Collector& collector) {
  platform::check_interrupt();
  const std::string label = family + "-" + std::string(contracts::value_of(target.role));
  // Each return below follows exactly one collector.artifact call, so a target that gets this far
  // yields one finding. Exceptions not caught here pass through inspect_targets, which closes the
  // workspace first.
  std::optional<snapshot::CapturedDatabase> captured;
  try {
    captured = workspace.capture(target.path, label);
  } catch (const snapshot::SourceChangedError& e) {
    collector.artifact(family, target, FindingCode::SOURCE_CHANGED, {}, e.message());
    return;
  } catch (const snapshot::SnapshotError& e) {
    collector.artifact(family, target, FindingCode::SNAPSHOT_FAILED, {}, e.message());
    return;
  }
  platform::check_interrupt();
  try {
    snapshot::normalize_snapshot(captured->snapshot);
  } catch (const snapshot::SnapshotIntegrityError& e) {
    collector.artifact(family, target, FindingCode::CORRUPT_DATABASE, {}, e.message());
    return;
  } catch (const snapshot::SnapshotError& e) {
    // A local failure on the private copy says nothing about the user's file.
    collector.artifact(family, target, FindingCode::SNAPSHOT_FAILED, {}, e.message());
    return;
  }
  platform::check_interrupt();
  // Classification reads the normalized private copy; the user's own path is passed along beside
  // it.
  const auto verdict = inspection::classify_snapshot(family, captured->snapshot, target.path);
  collector.artifact(family, target, verdict.code, verdict.revisions, verdict.detail);
}

void inspect_targets(const std::vector<FamilyPlan>& plans,
                     const std::function<std::string()>& snapshot_parent, Collector& collector) {
  std::string parent;
  try {
    // Without a parent folder no target can be copied, so one finding without a family stands for
    // the whole step and no workspace is made.
    parent = snapshot_parent();
  } catch (const utils::OSError& e) {
    collector.add(FindingCode::SNAPSHOT_FAILED,
                  "No protected temporary location is available for checking.", std::nullopt,
                  std::nullopt, std::nullopt, {}, error_detail(e));
    return;
  } catch (const snapshot::SnapshotError& e) {
    collector.add(FindingCode::SNAPSHOT_FAILED,
                  "No protected temporary location is available for checking.", std::nullopt,
                  std::nullopt, std::nullopt, {}, error_detail(e));
    return;
  }

  snapshot::SnapshotWorkspace workspace(parent);
  // The folder is removed on every way out, also an interrupt.
  const auto close = [&] {
    // A failed cleanup becomes a finding with the folder left behind, instead of an exception that
    // would replace the inspection results or the error being passed on at the call in the catch
    // block.
    try {
      workspace.close();
    } catch (const snapshot::SnapshotCleanupError& e) {
      collector.add(FindingCode::SNAPSHOT_CLEANUP_FAILED,
                    "Temporary copies made for checking could not be removed. Delete the "
                    "reported folder, then retry.",
                    std::nullopt, std::nullopt, e.directory(), {}, e.message());
    }
  };
  try {
    for (const auto& plan : plans) {
      for (const auto& target : plan.targets) inspect_one(workspace, plan.family, target, collector);
    }
  } catch (...) {
    close();
    throw;
  }
  close();
}

std::vector<SettingValue> read_settings(const settings_source::SettingsSource& source) {
  std::vector<SettingValue> out;
  // Keeps the order of FAMILIES, so entry i of the result belongs to FAMILIES[i]. check_user_data
  // relies on this when it pairs settings with families by index.
  for (const auto family : FAMILIES) out.push_back(source.read_db_path(family));
  return out;
}

// Brackets the check between two readings of the same state. Settings and watched files are
// recorded first, then come planning, inspection under the lock and the test that each family got
// a decision, and at the end settings and files are read again and compared. A difference adds
// SOURCE_CHANGED beside the findings already collected.
void check_user_data(const PreflightEnvironment& env, const contracts::UserIdentity& user,
                     Collector& collector) {
  const auto source = env.settings_source(user);
  const std::string data_dir = env.data_dir();
  const std::vector<SettingValue> settings_before = read_settings(*source);

  std::vector<std::string> watched;
  for (std::size_t i = 0; i < FAMILIES.size(); ++i) {
    for (auto& path : discovery::candidate_paths(FAMILIES[i], settings_before[i], data_dir)) {
      // Two families may name the same file in different spellings; same_path keeps the first
      // spelling only, so the file is watched once.
      const bool seen = std::any_of(watched.begin(), watched.end(),
                                    [&](const std::string& w) { return same_path(w, path); });
      if (!seen) watched.push_back(std::move(path));
    }
  }
  const discovery::WatchState state_before = discovery::watch_state(watched);
  // Planning gets its view of the files through an observer built from the recorded state, so
  // plans and the final comparison rest on the same starting point.
  const discovery::Observer observe = discovery::observer(state_before);
  platform::check_interrupt();

  std::vector<FamilyPlan> plans;
  for (std::size_t i = 0; i < FAMILIES.size(); ++i) {
    plans.push_back(discovery::plan_family(FAMILIES[i], settings_before[i], data_dir, observe));
  }
  // Every path a plan relied on must be in the recorded state. Otherwise the comparison at the end
  // would not cover it, and a change to that file could pass unnoticed.
  for (const auto& plan : plans) {
    for (const auto& path : plan.watched) {
      if (state_before.find(path) == nullptr) {
        throw utils::RuntimeError("Discovery observed a path outside the recorded state.");
      }
    }
  }

  for (const auto& plan : plans) {
    const std::string name(family_display_name(plan.family));
    for (const auto& issue : plan.issues) {
      collector.add(issue.code, name + ": " + issue.message, plan.family, ArtifactRole::MASTER,
                    issue.path, {}, issue.detail);
    }
    // This finding has no role, yet it counts as a decision below: an empty optional compares
    // unequal to DORMANT_DEFAULT.
    if (plan.pristine) {
      collector.add(FindingCode::PRISTINE, name + ": no existing data; it will be created on first start.",
                    plan.family, std::nullopt, plan.master_path);
    }
  }

  const bool any_targets =
      std::any_of(plans.begin(), plans.end(), [](const FamilyPlan& p) { return !p.targets.empty(); });
  // With nothing to inspect, neither the lock nor a snapshot folder is needed, and the check goes
  // straight on to the decisions.
  if (any_targets) {
    platform::check_interrupt();
    const std::string lock_path = platform::fs::join(data_dir, exclusion::LOCK_FILENAME);
    try {
      // The inspection runs as the callback, so copying and classifying all targets happen inside
      // the exclusion, not after it.
      exclusion::initiating_user_exclusion(lock_path, [&](const exclusion::ExclusionState&) {
        inspect_targets(plans, env.snapshot_parent, collector);
      });
    } catch (const exclusion::ApplicationRunningError&) {
      collector.add(FindingCode::APPLICATION_RUNNING,
                    "Vexlo is running. Save your work, close it, then retry.");
      // Leaves out the decision test and the second reading: the targets were not inspected, so
      // families without a decision are expected here. Issues and pristine findings added earlier
      // stay.
      return;
    }
  }

  std::set<std::string, std::less<>> decided;
  for (const auto& f : collector.findings()) {
    // A finding for a dormant default alone does not decide its family. If a family has only such
    // findings, the loop below adds INTERNAL_ERROR for it, so a gap in the inspection cannot look
    // like a pass.
    if (f.family && f.role != ArtifactRole::DORMANT_DEFAULT) decided.insert(*f.family);
  }
  for (const auto family : FAMILIES) {
    if (decided.count(family) == 0) {
      collector.add(FindingCode::INTERNAL_ERROR,
                    std::string(family_display_name(family)) + ": no decision was reached.",
                    std::string(family));
    }
  }

  platform::check_interrupt();
  const std::vector<SettingValue> settings_after = read_settings(*source);
  // Uses the same watched list as the first reading, so the two states cover the same paths. The
  // files are read again only when the settings are equal, since one difference is enough.
  if (settings_after != settings_before || discovery::watch_state(watched) != state_before) {
    collector.add(FindingCode::SOURCE_CHANGED,
                  "Your settings or database files changed during the check. Close Vexlo, then "
                  "retry.");
  }
}

contracts::EligibilityResult build_result(const PreflightRequest& request,
                                          const PreflightEnvironment& env,
                                          const std::string& started,
                                          const std::optional<contracts::TargetIdentity>& target,
                                          const std::optional<contracts::UserIdentity>& user,
                                          const Collector& collector) {
  std::vector<contracts::Finding> findings = collector.findings();
  // Computed before findings is moved into the result below.
  const auto status = contracts::aggregate_status(findings);
  return contracts::EligibilityResult{status,
                                      request.session_id,
                                      normal_destination(request.destination),
                                      target,
                                      user,
                                      std::move(findings),
                                      started,
                                      isoformat(env.now())};
}

}  // namespace

// Works in a fixed order: the target's identity, its binding to the installer, the user, then the
// user's data. Validation, the environment and the start time lie outside the guard, so their
// exceptions reach the caller; later standard exceptions become findings.
contracts::EligibilityResult assess_eligibility(const PreflightRequest& request,
                                                const PreflightEnvironment* environment) {
  request.validate();
  const PreflightEnvironment env = environment ? *environment : PreflightEnvironment::defaults();
  const std::string started = isoformat(env.now());
  std::optional<contracts::TargetIdentity> target;
  std::optional<contracts::UserIdentity> user;
  Collector collector;

  // Returns a result only when an early step has settled the outcome. Empty means either that the
  // data check ended or that an unexpected error was recorded; both then go through the
  // build_result call at the end.
  const auto guarded_result = [&]() -> std::optional<contracts::EligibilityResult> {
    try {
      // This inner try handles only inconsistent policy definitions; other standard exceptions
      // from target_identity() go to the outer handler as INTERNAL_ERROR.
      try {
        target = target_identity();
      } catch (const database::tools::schema_inspection::SchemaPolicyError& e) {
        collector.add(FindingCode::TARGET_POLICY_INVALID,
                      "This installer's database upgrade definitions are inconsistent. Download "
                      "the installer again.",
                      std::nullopt, std::nullopt, std::nullopt, {}, e.message());
        return build_result(request, env, started, target, user, collector);
      }
      platform::check_interrupt();

      if (const auto mismatch = binding_mismatch(request, *target); mismatch && !mismatch->empty()) {
        collector.add(FindingCode::TARGET_BINDING_MISMATCH,
                      "The compatibility checker does not belong to this installer. Download the "
                      "installer again.",
                      std::nullopt, std::nullopt, std::nullopt, {}, *mismatch);
        return build_result(request, env, started, target, user, collector);
      }

      try {
        user = env.resolve_identity();
      } catch (const identity::IdentityError& e) {
        collector.add(FindingCode::IDENTITY_UNRESOLVED,
                      "The Windows user who started the installation could not be determined. "
                      "Start the installer normally from your own account.",
                      std::nullopt, std::nullopt, std::nullopt, {}, e.message());
        return build_result(request, env, started, target, user, collector);
      }
      platform::check_interrupt();

      // Replacing the collector drops what it held, but nothing is lost: each earlier step that
      // adds a finding returns at once. Keep that so when adding a step above.
      collector = Collector(user->profile);
      check_user_data(env, *user, collector);
      return std::nullopt;
    } catch (const std::exception& e) {
      // Adds to the findings made before the failure. target and user keep whatever was already
      // resolved, so the result shows how far the check came.
      collector.add(FindingCode::INTERNAL_ERROR, kInternalMessage, std::nullopt, std::nullopt,
                    std::nullopt, {}, error_detail(e));
      return std::nullopt;
    }
  };

  if (auto early = guarded_result()) return std::move(*early);
  return build_result(request, env, started, target, user, collector);
}

// An expectation that the request leaves out is not tested, so a request with neither one matches
// any target. With "2.0" expected and "2.1" as the target, the text reads "expected target 2.0,
// checker is 2.1".
std::optional<std::string> binding_mismatch(const PreflightRequest& request,
                                            const contracts::TargetIdentity& target) {
  if (request.expected_target_version && *request.expected_target_version != target.version) {
    return "expected target " + *request.expected_target_version + ", checker is " + target.version;
  }
  if (request.expected_policy_fingerprint &&
      *request.expected_policy_fingerprint != target.policy_fingerprint) {
    return std::string("schema policy fingerprint differs from the installer's");
  }
  return std::nullopt;
}

}  // namespace core::install_preflight
