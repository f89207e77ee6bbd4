#pragma once

// The discovery plan of one database family: which files to inspect, or the
// one reason why the family cannot be inspected. Plans are made from one
// recorded state of every path they may look at (a WatchState), so a change
// between that record and the end of the check cannot escape inspection. No
// file's content is read; nothing is created or written.
//
// Paths are the platform's texts; two paths are the same key when their
// normalised texts are equal as the platform compares paths (ignoring letter
// case on Windows).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/install_preflight/contracts.hpp"
#include "core/install_preflight/settings_source.hpp"
#include "core/install_preflight/snapshot.hpp"

namespace core::install_preflight::discovery {

using contracts::ArtifactRole;
using contracts::FindingCode;
using settings_source::SettingValue;
using snapshot::Fingerprint;

struct DiscoveryIssue {
  FindingCode code;
  std::string message;
  std::optional<std::string> path;
  std::optional<std::string> detail;

  bool operator==(const DiscoveryIssue&) const = default;
};

struct InspectionTarget {
  ArtifactRole role;
  std::string path;

  bool operator==(const InspectionTarget&) const = default;
};

struct FamilyPlan {
  std::string family;
  SettingValue setting;
  std::string default_path;
  std::optional<std::string> master_path;
  bool persisted = false;
  bool pristine = false;
  std::vector<DiscoveryIssue> issues;
  std::vector<InspectionTarget> targets;
  std::vector<std::string> watched;

  bool operator==(const FamilyPlan&) const = default;
};

// What was recorded for one path: its fingerprint, or the kind name of the
// operating-system error that prevented taking it ("PermissionError", "OSError", ...).
using Observation = std::variant<Fingerprint, std::string>;

// The recorded state of every path discovery may look at.
class WatchState {
 public:
  WatchState() = default;
  // Records (or replaces) the observation of a path.
  void set(const std::string& path, Observation observation);
  // The observation of a path; nullptr when it was not recorded.
  const Observation* find(const std::string& path) const;
  // In recording order.
  const std::vector<std::pair<std::string, Observation>>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }

  // Equal when both hold the same paths with equal observations.
  bool operator==(const WatchState& other) const;

 private:
  std::vector<std::pair<std::string, Observation>> entries_;
  std::vector<std::string> keys_;
};

// A path's fingerprint; may fail with PermissionError or another OSError.
using Observer = std::function<Fingerprint(const std::string&)>;

// data_dir joined with "<family>.db"; no file-system call.
std::string default_master_path(const std::string& data_dir, std::string_view family);

// The ordered paths that plan_family may observe for the family, derivable
// from the setting alone, without duplicates: the default master's artifact
// paths, then the configured master's.
std::vector<std::string> candidate_paths(std::string_view family, const SettingValue& setting,
                                         const std::string& data_dir);

// Records each path's fingerprint, or its error's kind name.
WatchState watch_state(const std::vector<std::string>& paths);

// An observer that answers from the record: a recorded error name is raised
// (PermissionError for "PermissionError", OSError otherwise, with the text
// "<name> recorded for <file name>"); an unrecorded path raises KeyError.
Observer observer(WatchState recorded);

// The family's plan. `observe` defaults to the live fingerprint.
FamilyPlan plan_family(std::string_view family, const SettingValue& setting,
                       const std::string& data_dir, const Observer& observe = {});

}  // namespace core::install_preflight::discovery
