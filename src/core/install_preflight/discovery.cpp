/*
 * Turns a family's saved setting and the presence of its files into either a list of databases to
 * inspect or the single issue that rules inspection out. The usual path runs from candidate_paths
 * through watch_state, which records fingerprints or errors, to observer, which replays that
 * record to plan_family. The record has to cover what candidate_paths returns for the same family,
 * setting and data folder, since an unrecorded path raises KeyError. Both candidate_paths and
 * plan_family build their lists with artifact_paths, which keeps the observable and the watched
 * paths in step.
 */
#include "core/install_preflight/discovery.hpp"

#include <algorithm>

#include "core/database/definitions.hpp"
#include "core/database/workspace.hpp"
#include "core/platform/case_fold.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight::discovery {

namespace fs = core::platform::fs;
using settings_source::SettingState;
using utils::OSError;

namespace {

constexpr const char* kSettingsUnreadable = "Your Vexlo settings could not be read.";
constexpr const char* kInvalidConfiguration = "The saved database location setting is not a valid path.";
constexpr const char* kNotAbsolute = "The saved database location is not an absolute path.";
constexpr const char* kLink = "The database location is a link; its target cannot be verified safely.";
constexpr const char* kNotRegular = "The database location is not a regular file.";
constexpr const char* kAccessDenied = "The database location could not be accessed.";
constexpr const char* kStorageUnavailable = "The database location is not available.";
constexpr const char* kOrphanWithoutDatabase =
    "SQLite journal or unsaved-work files exist without their database.";
constexpr const char* kDataMissing = "A database that was previously set up is missing.";
// Used instead of kDataMissing when the parent folder is gone too, so a disconnected drive is not
// reported as lost data.
constexpr const char* kFolderUnavailable =
    "The folder or drive holding a previously set up database is not available (disconnected or "
    "removed).";
constexpr const char* kOrphanOfMissingWork =
    "SQLite journal files exist for an unsaved-work copy that is missing.";

bool same_key(const std::string& a, const std::string& b) {
  return platform::paths_equal(fs::normalize_text(a), fs::normalize_text(b));
}

// The set matches Python's own notion of white space. It includes the separators 0x1C to 0x1F,
// which C's isspace leaves out in the default locale.
bool is_python_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// str.strip(): white space removed at both ends.
std::string strip(std::string_view text) {
  // Works on code points because some of these spaces take several bytes in UTF-8; U+3000 takes
  // three. For "  a " begin stops at 2 and end at 3, which leaves "a". Text of nothing but spaces
  // gives an empty string.
  std::u32string cps = utils::to_code_points(text);
  std::size_t begin = 0, end = cps.size();
  while (begin < end && is_python_space(cps[begin])) ++begin;
  while (end > begin && is_python_space(cps[end - 1])) --end;
  return utils::from_code_points(std::u32string_view(cps).substr(begin, end - begin));
}

// Returns nullopt both for a setting that is not PRESENT and for a present value that is unusable,
// so a caller that must tell these apart checks the state first, as plan_family does.
std::optional<std::string> configured_master(const SettingValue& setting) {
  if (setting.state != SettingState::PRESENT) return std::nullopt;
  const std::string value = setting.value.value_or(std::string());
  const std::string text = strip(value);
  // A padded value is refused, not trimmed: " /srv/a.db" strips to a different text and yields
  // nullopt.
  if (text.empty() || text != value || !fs::is_absolute(text)) return std::nullopt;
  return fs::normalize_text(text);
}

// The order is the master, its sidecars, the work copy, then that copy's sidecars. With n sidecar
// suffixes this makes 2n + 2 paths, or n + 1 when the work path cannot be derived.
std::vector<std::string> artifact_paths(const std::string& master) {
  std::vector<std::string> paths{fs::normalize_text(master)};
  for (std::string_view s : snapshot::ALL_SIDECARS) paths.push_back(snapshot::sidecar(master, s));
  std::string work;
  try {
    work = database::workspace::workspace_work_path(master);
  } catch (const OSError&) {
    return paths;
  }
  paths.push_back(work);
  for (std::string_view s : snapshot::ALL_SIDECARS) paths.push_back(snapshot::sidecar(work, s));
  return paths;
}

// Results keep the order of ALL_SIDECARS. Errors from the observer are not caught here; they reach
// the handlers in plan_family.
std::vector<std::string> sidecars_present(const std::string& path, const Observer& observe) {
  std::vector<std::string> present;
  for (std::string_view s : snapshot::ALL_SIDECARS) {
    const std::string p = snapshot::sidecar(path, s);
    if (observe(p).exists) present.push_back(p);
  }
  return present;
}

bool is_link(const std::string& path) {
  try {
    const auto m = fs::lstat_if_exists(path);
    return m && m->is_link();
  } catch (const std::exception&) {
    return false;
  }
}

// Compares resolved paths, so two spellings of one location can match where same_key would see two
// texts. If either path cannot be resolved, both fall back to the textual comparison.
bool same_path(const std::string& a, const std::string& b) {
  try {
    return platform::paths_equal(fs::resolve(a), fs::resolve(b));
  } catch (const OSError&) {
    return platform::paths_equal(fs::normalize_text(a), fs::normalize_text(b));
  }
}

// An error counts as unavailable, which steers plan_family to the storage issue and away from the
// missing-data one.
bool directory_available(const std::string& path) {
  try {
    const auto m = fs::stat_if_exists(path);
    return m && m->is_directory();
  } catch (const OSError&) {
    return false;
  }
}

Fingerprint live(const std::string& path) { return snapshot::fingerprint(path); }

}  // namespace

// Replacing keeps the entry's position and the spelling under which it was first recorded. This
// keeps keys unique, which operator== relies on.
void WatchState::set(const std::string& path, Observation observation) {
  for (auto& entry : entries_) {
    if (same_key(entry.first, path)) {
      entry.second = std::move(observation);
      return;
    }
  }
  entries_.emplace_back(path, std::move(observation));
}

// The pointer refers into entries_, so a later set that adds a path may invalidate it.
const Observation* WatchState::find(const std::string& path) const {
  for (const auto& entry : entries_) {
    if (same_key(entry.first, path)) return &entry.second;
  }
  return nullptr;
}

// Recording order does not matter: {a, b} equals {b, a} when the observations agree. Equal sizes
// and unique keys make the one-way lookup enough.
bool WatchState::operator==(const WatchState& other) const {
  if (entries_.size() != other.entries_.size()) return false;
  for (const auto& entry : entries_) {
    const Observation* theirs = other.find(entry.first);
    if (theirs == nullptr || !(*theirs == entry.second)) return false;
  }
  return true;
}

std::string default_master_path(const std::string& data_dir, std::string_view family) {
  return fs::normalize_text(
      fs::join(data_dir, std::string(family) + std::string(database::definitions::DB_EXT)));
}

std::vector<std::string> candidate_paths(std::string_view family, const SettingValue& setting,
                                         const std::string& data_dir) {
  std::vector<std::string> paths = artifact_paths(default_master_path(data_dir, family));
  if (const auto master = configured_master(setting)) {
    for (const std::string& p : artifact_paths(*master)) {
      // When the configured master is the default path itself, every path of the second group is
      // already present and nothing is added.
      const bool seen = std::any_of(paths.begin(), paths.end(),
                                    [&](const std::string& q) { return same_key(p, q); });
      if (!seen) paths.push_back(p);
    }
  }
  return paths;
}

WatchState watch_state(const std::vector<std::string>& paths) {
  WatchState state;
  for (const std::string& path : paths) {
    try {
      state.set(path, snapshot::fingerprint(path));
    } catch (const OSError& e) {
      // The error's name is stored as an observation in its own right, so a path that turns from
      // readable to denied makes two records differ.
      state.set(path, std::string(e.type_name()));
    }
  }
  return state;
}

Observer observer(WatchState recorded) {
  // The record is moved into the closure, so the observer does not depend on the caller's
  // WatchState staying alive.
  return [recorded = std::move(recorded)](const std::string& path) -> Fingerprint {
    const Observation* o = recorded.find(path);
    if (o == nullptr) throw utils::KeyError(utils::py_repr(path));
    if (const auto* f = std::get_if<Fingerprint>(o)) return *f;
    const std::string& name = std::get<std::string>(*o);
    const std::string text = name + " recorded for " + fs::file_name(path);
    // The type is restored for this name because plan_family reports a denied access differently
    // from other storage errors.
    if (name == "PermissionError") throw utils::PermissionError(text);
    throw OSError(text);
  };
}

FamilyPlan plan_family(std::string_view family, const SettingValue& setting,
                       const std::string& data_dir, const Observer& observe_arg) {
  // Both branches produce a temporary function object, and binding it to the const reference keeps
  // it alive until plan_family returns.
  const Observer& observe = observe_arg ? observe_arg : Observer(live);
  const std::string default_path = default_master_path(data_dir, family);

  FamilyPlan base;
  base.family = std::string(family);
  base.setting = setting;
  base.default_path = default_path;

  // Starts again from base, so a blocked plan has no targets and is never pristine, whatever was
  // gathered before. Its watched list is filled only when a master path is known.
  auto blocked = [&](DiscoveryIssue issue, std::optional<std::string> master, bool persisted) {
    FamilyPlan plan = base;
    plan.master_path = master;
    plan.persisted = persisted;
    plan.issues.push_back(std::move(issue));
    if (master) plan.watched = artifact_paths(*master);
    return plan;
  };

  if (setting.state == SettingState::UNREADABLE) {
    // Marked as persisted although no value could be read, so the family is not mistaken for one
    // without a saved location.
    return blocked({FindingCode::SETTINGS_UNREADABLE, kSettingsUnreadable, std::nullopt, setting.detail},
                   std::nullopt, true);
  }
  if (setting.state == SettingState::INVALID) {
    return blocked(
        {FindingCode::INVALID_CONFIGURATION, kInvalidConfiguration, std::nullopt, setting.detail},
        std::nullopt, true);
  }
  const bool persisted = setting.state == SettingState::PRESENT;
  std::string master;
  if (persisted) {
    const auto configured = configured_master(setting);
    if (!configured) {
      // The value was empty, padded or not absolute. The issue carries the stripped text as its
      // path, or no path if nothing remains after stripping.
      const std::string text = strip(setting.value.value_or(std::string()));
      std::optional<std::string> path;
      if (!text.empty()) path = fs::normalize_text(text);
      return blocked({FindingCode::AMBIGUOUS_PATH, kNotAbsolute, path, std::nullopt}, std::nullopt, true);
    }
    master = *configured;
  } else {
    master = default_path;
  }

  Fingerprint master_seen;
  std::string work;
  Fingerprint work_seen;
  std::vector<std::string> orphans;
  try {
    master_seen = observe(master);
    if (master_seen.exists && is_link(master)) {
      return blocked({FindingCode::AMBIGUOUS_PATH, kLink, master, std::nullopt}, master, persisted);
    }
    if (master_seen.exists && master_seen.is_regular != true) {
      return blocked({FindingCode::AMBIGUOUS_PATH, kNotRegular, master, std::nullopt}, master, persisted);
    }
    work = database::workspace::workspace_work_path(master);
    work_seen = observe(work);
    // Sidecars count as orphans only when the file they belong to is absent. The master's are
    // collected first, so orphans.front() names one of those if there is one.
    if (!master_seen.exists) orphans = sidecars_present(master, observe);
    if (!work_seen.exists) {
      const auto more = sidecars_present(work, observe);
      orphans.insert(orphans.end(), more.begin(), more.end());
    }
  } catch (const utils::PermissionError& e) {
    // This handler has to stand before the one for OSError, which would otherwise take
    // PermissionError as well.
    return blocked({FindingCode::ACCESS_DENIED, kAccessDenied, master, std::string(e.type_name())}, master,
                   persisted);
  } catch (const OSError& e) {
    return blocked({FindingCode::STORAGE_UNAVAILABLE, kStorageUnavailable, master,
                    std::string(e.type_name()) + ": " + e.message()},
                   master, persisted);
  }

  FamilyPlan plan = base;
  plan.master_path = master;
  plan.persisted = persisted;
  plan.watched = artifact_paths(master);

  if (!master_seen.exists) {
    if (!orphans.empty() || work_seen.exists) {
      // With no orphans the reason for blocking is the work copy itself, so its path is reported.
      const std::string path = orphans.empty() ? work : orphans.front();
      return blocked({FindingCode::ORPHAN_ARTIFACT, kOrphanWithoutDatabase, path, std::nullopt}, master,
                     persisted);
    }
    if (!persisted) {
      // Pristine means that no location was saved and that neither the default master, its work
      // copy nor any of their sidecars exists.
      plan.pristine = true;
      return plan;
    }
    if (directory_available(fs::parent_path(master))) {
      return blocked({FindingCode::INITIALIZED_DATA_MISSING, kDataMissing, master, std::nullopt}, master,
                     persisted);
    }
    return blocked({FindingCode::STORAGE_UNAVAILABLE, kFolderUnavailable, master, std::nullopt}, master,
                   persisted);
  }

  // The master exists here, so the list can hold only sidecars of a missing work copy.
  if (!orphans.empty()) {
    return blocked({FindingCode::ORPHAN_ARTIFACT, kOrphanOfMissingWork, orphans.front(), std::nullopt},
                   master, persisted);
  }
  plan.targets.push_back({ArtifactRole::MASTER, master});
  if (work_seen.exists && !same_path(work, master)) {
    plan.targets.push_back({ArtifactRole::RETAINED_WORK, work});
  }
  // A saved location elsewhere may leave an older database at the default path. It is added as an
  // extra target, and its artifacts are then watched too.
  if (persisted && !same_path(master, default_path)) {
    try {
      if (observe(default_path).exists && !is_link(default_path)) {
        plan.targets.push_back({ArtifactRole::DORMANT_DEFAULT, default_path});
        const auto more = artifact_paths(default_path);
        plan.watched.insert(plan.watched.end(), more.begin(), more.end());
      }
    } catch (const OSError&) {
      // A dormant default that cannot be observed is left out.
    }
  }
  return plan;
}

}  // namespace core::install_preflight::discovery
