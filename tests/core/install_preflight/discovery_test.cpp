/*
 * Checks how the files of one database family are found and judged before any is opened.
 * candidate_paths() lists what may be looked at, watch_state() records what the disk shows for
 * those paths, and plan_family() turns a setting and such observations into targets to inspect,
 * one blocking issue, or a pristine family. Most tests write the record by hand and replay it
 * through observer(), so denied access or a lost drive needs no real counterpart. The later tests
 * use real files to show that live and replayed plans agree.
 */
#include "core/install_preflight/discovery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/database/workspace.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "support/scratch_dir.hpp"

namespace d = core::install_preflight::discovery;
namespace fs = core::platform::fs;
using core::install_preflight::contracts::ArtifactRole;
using core::install_preflight::contracts::FindingCode;
using core::install_preflight::settings_source::SettingState;
using core::install_preflight::settings_source::SettingValue;
using core::install_preflight::snapshot::Fingerprint;
using test_support::ScratchDir;

namespace {

const Fingerprint kFile{true, 10, 1'700'000'000'000'000'000, 42, true};
const Fingerprint kFolder{true, 0, 1'700'000'000'000'000'000, 43, false};

SettingValue present(std::string value) { return {SettingState::PRESENT, std::move(value), {}, "user"}; }

// Gives each test its own data folder and a second location for configured masters. The helpers
// build a record and plan from it.
class DiscoveryPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = scratch_.path("data");
    other_ = scratch_.path("other");
    // Only the data folder is made. The other one is left missing because some cases depend on
    // that; a test that puts files there must create it first.
    fs::make_directory(data_);
  }

  std::string data(std::string_view name) const { return fs::join(data_, name); }
  std::string other(std::string_view name) const { return fs::join(other_, name); }

  // The record of every candidate path as absent, then `overrides`.
  d::WatchState record(const SettingValue& setting,
                       const std::vector<std::pair<std::string, d::Observation>>& overrides = {}) const {
    // Starts from a complete record, since a path without an entry raises an error instead of
    // counting as absent. An override then replaces the entry of its path.
    d::WatchState state;
    for (const auto& p : d::candidate_paths(kFamily, setting, data_)) state.set(p, Fingerprint{});
    for (const auto& [p, o] : overrides) state.set(p, o);
    return state;
  }

  // File observations come from the record, but whether a missing master's folder exists is still
  // read from the disk, so a case may also need real folders.
  d::FamilyPlan plan(const SettingValue& setting, const d::WatchState& state) const {
    return d::plan_family(kFamily, setting, data_, d::observer(state));
  }

  static constexpr std::string_view kFamily = "ArrowInventory";
  ScratchDir scratch_;
  std::string data_;
  std::string other_;
};

// What a plan should hold. With a code, the message, path and detail are compared; without one,
// only the roles are, and the other members are ignored.
struct Expected {
  std::optional<FindingCode> code;  // none: not blocked
  std::string message;
  std::optional<std::string> path;
  std::optional<std::string> detail;
  std::vector<ArtifactRole> roles;
};

void expect_plan(const d::FamilyPlan& plan, const Expected& e) {
  if (e.code) {
    // Exactly one issue is allowed, so planning has to stop at the first blocking fact. A failure
    // here leaves this helper only, not the calling test, and keeps the indexing below from
    // reading an empty list.
    ASSERT_EQ(plan.issues.size(), 1u);
    EXPECT_EQ(plan.issues[0].code, *e.code);
    EXPECT_EQ(plan.issues[0].message, e.message);
    EXPECT_EQ(plan.issues[0].path, e.path);
    EXPECT_EQ(plan.issues[0].detail, e.detail);
    // A blocked family offers nothing to inspect and is never taken for a fresh one, even though
    // the same files may include a readable master.
    EXPECT_TRUE(plan.targets.empty());
    EXPECT_FALSE(plan.pristine);
  } else {
    EXPECT_TRUE(plan.issues.empty());
    std::vector<ArtifactRole> roles;
    for (const auto& t : plan.targets) roles.push_back(t.role);
    // Compares order as well as content: the master comes first, then its working copy or the
    // dormant default.
    EXPECT_EQ(roles, e.roles);
  }
}

}  // namespace

TEST_F(DiscoveryPlan, ArtifactPathsOfTheDefaultMaster) {
  // A default-made setting means that no location was saved. The result is the database with its
  // three SQLite companions, then the working copy with the same three, eight paths in a fixed
  // order.
  const auto paths = d::candidate_paths(kFamily, SettingValue{}, data_);
  const std::vector<std::string> expected = {
      data("ArrowInventory.db"),          data("ArrowInventory.db-wal"),
      data("ArrowInventory.db-shm"),      data("ArrowInventory.db-journal"),
      data("ArrowInventory.work.sqlite"), data("ArrowInventory.work.sqlite-wal"),
      data("ArrowInventory.work.sqlite-shm"), data("ArrowInventory.work.sqlite-journal"),
  };
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(d::default_master_path(data_, kFamily), data("ArrowInventory.db"));
  // A configured master adds its own eight after the default's.
  EXPECT_EQ(d::candidate_paths(kFamily, present(other("x.db")), data_).size(), 16u);
  // An unusable setting adds nothing.
  EXPECT_EQ(d::candidate_paths(kFamily, present(" " + other("x.db")), data_).size(), 8u);
  // A relative path is unusable too, so only the default's eight remain; nothing is resolved
  // against the current folder.
  EXPECT_EQ(d::candidate_paths(kFamily, present("x.db"), data_).size(), 8u);
}

TEST_F(DiscoveryPlan, StepsOverRecordedStates) {
  const SettingValue absent{};
  const SettingValue configured = present(other("ArrowInventory.db"));
  // Master and working copy in the data folder, then the same pair at the configured location.
  const std::string dm = data("ArrowInventory.db");
  const std::string dw = data("ArrowInventory.work.sqlite");
  const std::string om = other("ArrowInventory.db");
  const std::string ow = other("ArrowInventory.work.sqlite");

  // One situation on disk, given as the entries that differ from "absent", with the plan it must
  // lead to.
  struct Case {
    const char* name;
    SettingValue setting;
    std::vector<std::pair<std::string, d::Observation>> recorded;
    Expected expected;
    // Real folders that a case needs, made just before it is planned. They stay for the later
    // cases, so the case that expects the folder gone must come before the one that creates it.
    std::function<void()> prepare = {};
  };
  // An entry is either a fingerprint or the name of an error. "PermissionError" leads to
  // ACCESS_DENIED and "OSError" to STORAGE_UNAVAILABLE. Such an issue names the master even when a
  // companion or the working copy failed, whereas an orphan issue names the stray file itself. A
  // failure on the dormant default is the exception: it only drops that target.
  const std::vector<Case> cases = {
      {"default journal without its database", absent, {{dm + "-journal", kFile}},
       {FindingCode::ORPHAN_ARTIFACT, "SQLite journal or unsaved-work files exist without their database.",
        dm + "-journal", {}, {}}},
      {"default working copy alone", absent, {{dw, kFile}},
       {FindingCode::ORPHAN_ARTIFACT, "SQLite journal or unsaved-work files exist without their database.",
        dw, {}, {}}},
      {"working-copy sidecar without anything", absent, {{dw + "-wal", kFile}},
       {FindingCode::ORPHAN_ARTIFACT, "SQLite journal or unsaved-work files exist without their database.",
        dw + "-wal", {}, {}}},
      {"master is a folder", absent, {{dm, kFolder}},
       {FindingCode::AMBIGUOUS_PATH, "The database location is not a regular file.", dm, {}, {}}},
      {"master absent, its -shm denied", absent, {{dm + "-shm", std::string("PermissionError")}},
       {FindingCode::ACCESS_DENIED, "The database location could not be accessed.", dm, "PermissionError", {}}},
      {"master recorded as OSError", absent, {{dm, std::string("OSError")}},
       {FindingCode::STORAGE_UNAVAILABLE, "The database location is not available.", dm,
        "OSError: OSError recorded for ArrowInventory.db", {}}},
      {"working copy denied", absent, {{dm, kFile}, {dw, std::string("PermissionError")}},
       {FindingCode::ACCESS_DENIED, "The database location could not be accessed.", dm, "PermissionError", {}}},
      {"master alone", absent, {{dm, kFile}, {dm + "-wal", kFile}, {dm + "-shm", kFile}},
       {{}, "", {}, {}, {ArtifactRole::MASTER}}},
      {"master and working copy", absent, {{dm, kFile}, {dw, kFile}},
       {{}, "", {}, {}, {ArtifactRole::MASTER, ArtifactRole::RETAINED_WORK}}},
      {"sidecar of a missing working copy", absent, {{dm, kFile}, {dw + "-wal", kFile}},
       {FindingCode::ORPHAN_ARTIFACT, "SQLite journal files exist for an unsaved-work copy that is missing.",
        dw + "-wal", {}, {}}},
      {"persisted master missing, folder gone", configured, {},
       {FindingCode::STORAGE_UNAVAILABLE,
        "The folder or drive holding a previously set up database is not available (disconnected or removed).",
        om, {}, {}}},
      {"persisted master missing, folder present", configured, {},
       {FindingCode::INITIALIZED_DATA_MISSING, "A database that was previously set up is missing.", om, {}, {}},
       [this] { fs::make_directories(other_); }},
      {"configured master with a dormant default", configured, {{om, kFile}, {dm, kFile}},
       {{}, "", {}, {}, {ArtifactRole::MASTER, ArtifactRole::DORMANT_DEFAULT}}},
      {"dormant default that cannot be observed", configured, {{om, kFile}, {dm, std::string("PermissionError")}},
       {{}, "", {}, {}, {ArtifactRole::MASTER}}},
      {"configured master with its working copy", configured, {{om, kFile}, {ow, kFile}},
       {{}, "", {}, {}, {ArtifactRole::MASTER, ArtifactRole::RETAINED_WORK}}},
      {"default journal beside a configured master is not looked at", configured,
       {{om, kFile}, {dm + "-journal", kFile}}, {{}, "", {}, {}, {ArtifactRole::MASTER}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Most cases have no preparation, and calling an empty std::function would throw.
    if (c.prepare) c.prepare();
    const auto p = plan(c.setting, record(c.setting, c.recorded));
    expect_plan(p, c.expected);
    // Any saved setting marks the family as set up before. That is why a missing configured master
    // is an issue, while a missing default one without a setting can be pristine.
    EXPECT_EQ(p.persisted, c.setting.state != SettingState::ABSENT);
    EXPECT_EQ(p.setting, c.setting);
    EXPECT_EQ(p.default_path, dm);
    // Every watched path is a candidate.
    const auto candidates = d::candidate_paths(kFamily, c.setting, data_);
    // Keeps the two functions in step: if planning looked at a path that candidate_paths() does
    // not list, a record made from that list could not answer for it.
    for (const auto& w : p.watched) {
      EXPECT_NE(std::find(candidates.begin(), candidates.end(), w), candidates.end()) << w;
    }
  }
}

TEST_F(DiscoveryPlan, PristineFamily) {
  // No setting and all eight paths absent: the only combination tested here that gives a pristine
  // family.
  const auto p = plan(SettingValue{}, record(SettingValue{}));
  EXPECT_TRUE(p.pristine);
  EXPECT_FALSE(p.persisted);
  EXPECT_TRUE(p.issues.empty());
  EXPECT_TRUE(p.targets.empty());
  // A fresh family still has a master path, the place where its database would be.
  EXPECT_EQ(p.master_path, p.default_path);
  // All eight paths must have been looked at, in order, before the family may be called pristine;
  // one stray journal would make it an orphan case.
  EXPECT_EQ(p.watched, d::candidate_paths(kFamily, SettingValue{}, data_));
}

TEST_F(DiscoveryPlan, UnusableSettingsObserveNothing) {
  const std::string abs = other("ArrowInventory.db");
  struct Case {
    SettingValue setting;
    FindingCode code;
    std::string message;
    std::optional<std::string> path;
    std::optional<std::string> detail;
  };
  // The first two rows are settings that could not be read or decoded, and their reason passes
  // through as the detail. In the others, surrounding white space is itself a ground for refusal,
  // yet the reported path is shown without it: " " plus the path gives the bare path. An empty or
  // missing value gives no path at all.
  const Case cases[] = {
      {{SettingState::UNREADABLE, {}, "PermissionError: denied", "user"}, FindingCode::SETTINGS_UNREADABLE,
       "Your Vexlo settings could not be read.", {}, "PermissionError: denied"},
      {{SettingState::INVALID, {}, "Value contains NUL.", "user"}, FindingCode::INVALID_CONFIGURATION,
       "The saved database location setting is not a valid path.", {}, "Value contains NUL."},
      {present(" " + abs), FindingCode::AMBIGUOUS_PATH, "The saved database location is not an absolute path.",
       abs, {}},
      {present(abs + "\t"), FindingCode::AMBIGUOUS_PATH, "The saved database location is not an absolute path.",
       abs, {}},
      {present(""), FindingCode::AMBIGUOUS_PATH, "The saved database location is not an absolute path.", {}, {}},
      {SettingValue{SettingState::PRESENT, {}, {}, "user"}, FindingCode::AMBIGUOUS_PATH,
       "The saved database location is not an absolute path.", {}, {}},
      {present("relative.db"), FindingCode::AMBIGUOUS_PATH,
       "The saved database location is not an absolute path.", "relative.db", {}},
  };
  // An empty record: any observation would fail with a lookup error.
  const d::Observer never = d::observer(d::WatchState{});
  for (const auto& c : cases) {
    // The value is optional and some rows have none, so the trace needs a substitute text.
    SCOPED_TRACE(c.message + " / " + c.setting.value.value_or("<none>"));
    const auto p = d::plan_family(kFamily, c.setting, data_, never);
    expect_plan(p, {c.code, c.message, c.path, c.detail, {}});
    // With no usable location there is no master path. The plan does not fall back to the default,
    // which could hide the user's real data behind an empty family.
    EXPECT_EQ(p.master_path, std::nullopt);
    // Even an unreadable setting counts as a sign of earlier use, so the family is not treated as
    // new.
    EXPECT_TRUE(p.persisted);
    EXPECT_TRUE(p.watched.empty());
  }
}

TEST_F(DiscoveryPlan, DormantDefaultWatchesSixteenPaths) {
  const SettingValue configured = present(other("ArrowInventory.db"));
  const auto p =
      plan(configured, record(configured, {{other("ArrowInventory.db"), kFile}, {data("ArrowInventory.db"), kFile}}));
  // Guards the index below. The configured master is the first target and the default one the
  // second, although candidate_paths() lists the default's paths first.
  ASSERT_EQ(p.targets.size(), 2u);
  EXPECT_EQ(p.targets[1].path, data("ArrowInventory.db"));
  // Eight paths at the configured location and eight at the default: once the dormant database is
  // a target, its companions have to be watched for changes as well.
  EXPECT_EQ(p.watched.size(), 16u);
  EXPECT_EQ(p.master_path, other("ArrowInventory.db"));
}

TEST_F(DiscoveryPlan, UnrecordedPathIsALookupError) {
  const d::WatchState full = record(SettingValue{}, {{data("ArrowInventory.db"), kFile}});
  d::WatchState partial;
  // Copies the record without the working copy's entry. The master is present, so planning has to
  // ask for that path, and the gap must surface as an error; read as absent, it could hide unsaved
  // work.
  for (const auto& [p, o] : full.entries()) {
    if (p != data("ArrowInventory.work.sqlite")) partial.set(p, o);
  }
  EXPECT_THROW(plan(SettingValue{}, partial), core::utils::KeyError);
}

TEST_F(DiscoveryPlan, LinkedMasterIsAmbiguous) {
  fs::make_directories(other_);
  fs::write_file(other("real.db"), "x");
  try {
    // Making links can need a privilege that the account lacks, on Windows above all. The test is
    // then skipped, because that says nothing about the planning.
    fs::create_symlink(other("real.db"), other("ArrowInventory.db"));
  } catch (const core::utils::OSError& e) {
    GTEST_SKIP() << "symbolic links cannot be created here: " << e.what();
  }
  const SettingValue configured = present(other("ArrowInventory.db"));
  // The record is taken from the real disk here, since the link has to be recognised as one and
  // not followed to the regular file behind it.
  const auto p = plan(configured, d::watch_state(d::candidate_paths(kFamily, configured, data_)));
  expect_plan(p, {FindingCode::AMBIGUOUS_PATH,
                  "The database location is a link; its target cannot be verified safely.",
                  other("ArrowInventory.db"), {}, {}});
  // A dangling link as well.
  fs::remove_file(other("real.db"));
  // The link now points at nothing. Following it would make the master look missing and give
  // another issue, so the answer must stay the same as before.
  const auto q = plan(configured, d::watch_state(d::candidate_paths(kFamily, configured, data_)));
  expect_plan(q, {FindingCode::AMBIGUOUS_PATH,
                  "The database location is a link; its target cannot be verified safely.",
                  other("ArrowInventory.db"), {}, {}});
}

TEST_F(DiscoveryPlan, LiveRecordOfRealFiles) {
  fs::write_file(data("ArrowInventory.db"), "db");
  fs::write_file(data("ArrowInventory.db-wal"), "wal");
  const auto paths = d::candidate_paths(kFamily, SettingValue{}, data_);
  const d::WatchState first = d::watch_state(paths);
  // Absent files get entries too, one for each candidate, which makes a file that appears later
  // show up as a difference.
  ASSERT_EQ(first.size(), 8u);
  const auto* master = first.find(data("ArrowInventory.db"));
  ASSERT_NE(master, nullptr);
  // std::get throws if the entry holds an error name instead of a fingerprint, so this also shows
  // that the file could be observed.
  EXPECT_TRUE(std::get<Fingerprint>(*master).exists);
  EXPECT_EQ(std::get<Fingerprint>(*master).size, 2u);
  // An absent file is recorded as a default-made fingerprint, the same value that the fixture's
  // record() uses for its hand-written entries.
  EXPECT_EQ(std::get<Fingerprint>(*first.find(data("ArrowInventory.db-shm"))), Fingerprint{});
  // Two records of an untouched folder must be equal, or every comparison would report a change.
  EXPECT_EQ(d::watch_state(paths), first);
  // Planned live and from the record alike.
  const auto live = d::plan_family(kFamily, SettingValue{}, data_);
  // The first plan observes the disk itself and the second replays the record. Equal plans mean
  // that the hand-written records in the other tests stand for real behaviour.
  EXPECT_EQ(live, plan(SettingValue{}, first));
  expect_plan(live, {{}, "", {}, {}, {ArtifactRole::MASTER}});
  // A change shows in a second record.
  fs::write_file(data("ArrowInventory.work.sqlite-journal"), "j");
  // The new file is a companion of a working copy that does not exist, at a path recorded as
  // absent before. Comparing whole records catches it without opening a database.
  EXPECT_FALSE(d::watch_state(paths) == first);
}

TEST_F(DiscoveryPlan, PathsCompareAsThePlatformDoes) {
  if (!test_support::kWindowsBuild) GTEST_SKIP() << "paths differing in letter case are distinct here";
  std::string upper = data("ARROWINVENTORY.DB");
  const SettingValue configured = present(upper);
  // The setting names the default master in other letter case. On Windows that is the same file,
  // so it must not add a second set of eight paths.
  EXPECT_EQ(d::candidate_paths(kFamily, configured, data_).size(), 8u);
  const auto p = plan(configured, record(configured, {{upper, kFile}}));
  // One target only: if the two spellings counted as different files, the same database could be
  // inspected twice, as the master and as a dormant default.
  expect_plan(p, {{}, "", {}, {}, {ArtifactRole::MASTER}});
}

TEST_F(DiscoveryPlan, DriveRootMasterIsAValueError) {
  // A root is an absolute path but has no file name, so it is neither ignored like a relative
  // setting nor usable as a database location; the call throws instead.
  const std::string root = test_support::kWindowsBuild ? "C:\\" : "/";
  EXPECT_THROW(d::candidate_paths(kFamily, present(root), data_), core::utils::ValueError);
}
