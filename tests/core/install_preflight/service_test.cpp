// The whole eligibility check in process, with the providers replaced and
// the user's data folder, settings and databases made by the test.

#include "core/install_preflight/service.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/definitions.hpp"
#include "core/install_preflight/identity.hpp"
#include "core/install_preflight/settings_source.hpp"
#include "core/install_preflight/snapshot_workspace.hpp"
#include "core/platform/file_lock.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "support/family_databases.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace ip = core::install_preflight;
namespace fs = core::platform::fs;
namespace ss = core::install_preflight::settings_source;
using ip::contracts::ArtifactRole;
using ip::contracts::EligibilityResult;
using ip::contracts::EligibilityStatus;
using ip::contracts::Finding;
using ip::contracts::FindingCode;
using vxl_test::DatabaseState;

// Held as std::string so the expected lines can be joined with +. The same names serve as database
// file stems in master() and as keys of the settings mapping.
const std::string kCatalog(core::definitions::COMPONENT_CATALOG);
const std::string kInventory(core::definitions::COMPONENT_INVENTORY);
const std::string kArrows(core::definitions::ARROW_INVENTORY);

// An absent path is accepted, because the table tests clear the previous round's files and the
// first round has none.
void remove_if_exists(const std::string& path) {
  if (fs::lstat_if_exists(path)) fs::remove_file(path);
}


// One line per finding: what the order and the table tests compare.
std::string brief(const Finding& f) {
  std::string out(ip::contracts::value_of(f.code));
  // A finding about the whole check has neither family nor role, and dashes keep the line at three
  // words, as in "source_changed - -".
  out.append(" ").append(f.family ? *f.family : std::string("-")).append(" ");
  out.append(f.role ? ip::contracts::value_of(*f.role) : std::string_view("-"));
  return out;
}
// Keeps the order of result.findings, so comparing two lists also checks the order in which the
// check reports.
std::vector<std::string> briefs(const EligibilityResult& result) {
  std::vector<std::string> out;
  for (const auto& f : result.findings) out.push_back(brief(f));
  return out;
}

// Builds a made-up user profile in a scratch folder and an environment whose providers point into
// it. The counters and the clock belong to the fixture object, which gtest makes anew for each
// test, so they start at zero; a test that calls assess() in a loop has to reset what it counts.
class AssessEligibilityTest : public testing::Test {
 protected:
  void SetUp() override {
    profile_ = scratch_.path("Users/ada");
    local_ = fs::join(fs::join(profile_, "AppData"), "Local");
    data_dir_ = fs::join(fs::join(local_, std::string(core::definitions::PROGRAM_COMPANY_NO_COMMA)),
                         std::string(core::definitions::PROGRAM_NAME));
    temp_ = fs::join(local_, "Temp");
    // Both folders exist before the check runs, so a test that wants one missing has to name
    // another path.
    fs::make_directories(data_dir_);
    fs::make_directories(temp_);
    // An empty mapping means that no family has a configured path, so the check looks at the
    // default masters in the data folder.
    settings_ = std::make_shared<ss::MappingSettingsSource::Mapping>();

    env_.resolve_identity = [this] {
      ++identity_calls_;
      return ip::contracts::UserIdentity{"S-1-5-21-1-2-3-1001", profile_, false};
    };
    // Each call makes a new source over the same shared mapping, so a change to *settings_ in the
    // middle of a check is seen by a later read. The expectation inside shows that the resolved
    // identity is what reaches this provider.
    env_.settings_source = [this](const ip::contracts::UserIdentity& user) -> ip::PreflightEnvironment::SettingsSourcePtr {
      EXPECT_EQ(user.sid, "S-1-5-21-1-2-3-1001");
      ++settings_calls_;
      return std::make_shared<ss::MappingSettingsSource>(settings_);
    };
    env_.data_dir = [this] { return data_dir_; };
    // The hook runs before the path is returned. That gives a test a point in the middle of the
    // check where it can change files or settings, or throw.
    env_.snapshot_parent = [this] {
      ++parent_calls_;
      if (on_parent_) on_parent_();
      return temp_;
    };
    // Each read is one second later than the one before: the first gives 09:00:00, the second
    // 09:00:01. The value therefore shows how many reads came earlier, and clock_ still at 0 means
    // the clock was not read.
    env_.now = [this] {
      ip::DateTime t{2026, 12, 21, 9, 0, 0, 0, 0};
      t.second = clock_++;
      return t;
    };
  }

  // The default master of a family in the data folder.
  std::string master(const std::string& family) const { return fs::join(data_dir_, family + ".db"); }

  // The default destination mixes slashes, doubles one and ends in one on purpose, so that its
  // normalised form can be checked. The environment goes in by address, so a provider replaced in
  // the test body takes effect at the next call.
  EligibilityResult assess(const ip::PreflightRequest& request = {"example-session-0001", "D:/Program Files//Vexlo/"}) {
    return ip::assess_eligibility(request, &env_);
  }

  // The profile folder shows only as the user's own field.
  void expect_profile_hidden(const EligibilityResult& result) const {
    // The user field holds the profile folder by design, so it is dropped from a copy before the
    // rest of the JSON is searched for that path.
    EligibilityResult without_user = result;
    without_user.user.reset();
    EXPECT_EQ(without_user.to_json().find(profile_), std::string::npos) << without_user.to_json();
  }

  // Nothing of the check stays in the temporary folder.
  void expect_no_snapshot_folder() const { EXPECT_TRUE(fs::list_directory(temp_).empty()); }

  // Expected form of a path in a finding: the profile folder at the start becomes %USERPROFILE%
  // and the rest stays, so <profile>/x.db turns into %USERPROFILE%/x.db. The path must begin with
  // the profile; rfind with position 0 looks only there.
  std::string hidden(const std::string& path) const {
    EXPECT_EQ(path.rfind(profile_, 0), 0u);
    return "%USERPROFILE%" + path.substr(profile_.size());
  }

  // Declared first, so it is built before and destroyed after the members below, which hold paths
  // inside it.
  test_support::ScratchDir scratch_;
  std::string profile_, local_, data_dir_, temp_;
  // Shared with the sources that the environment hands out; change the mapping through the
  // pointer, because a new pointer would not reach a source already made.
  std::shared_ptr<ss::MappingSettingsSource::Mapping> settings_;
  ip::PreflightEnvironment env_;
  // Empty unless a test sets it; the snapshot_parent provider runs it on each call.
  std::function<void()> on_parent_;
  // They let a test prove that a step was not reached, which the findings alone do not show.
  int identity_calls_ = 0, settings_calls_ = 0, parent_calls_ = 0, clock_ = 0;
};

TEST_F(AssessEligibilityTest, EachClassificationOfAMaster) {
  // message_end is what follows "The <display name> " in the message, so one row serves all three
  // families.
  struct Case {
    DatabaseState state;
    FindingCode code;
    EligibilityStatus status;
    int exit_code;
    std::string message_end;
  };
  // The exit code goes with the status: 0 for eligible, 10 for ineligible, 20 for unknown. An
  // empty database is the one state here that ends as unknown and not as a refusal.
  const Case cases[] = {
      {DatabaseState::current, FindingCode::CURRENT, EligibilityStatus::ELIGIBLE, 0,
       "database is compatible with this version."},
      {DatabaseState::legacy, FindingCode::UNSUPPORTED_LEGACY_SCHEMA, EligibilityStatus::INELIGIBLE, 10,
       "database was created by an old release that this version cannot upgrade. Keep your current version and "
       "export your data first."},
      {DatabaseState::future, FindingCode::FUTURE_OR_UNKNOWN_SCHEMA, EligibilityStatus::INELIGIBLE, 10,
       "database was created or upgraded by a newer release. Installing this older version would require a database "
       "downgrade, which is not supported."},
      {DatabaseState::unstamped, FindingCode::UNSTAMPED_SCHEMA, EligibilityStatus::INELIGIBLE, 10,
       "database has no schema version and cannot be upgraded safely. Contact support."},
      {DatabaseState::wrong_domain, FindingCode::WRONG_DOMAIN_DATABASE, EligibilityStatus::INELIGIBLE, 10,
       "database is not a valid database of this kind. Check the configured location."},
      {DatabaseState::corrupt, FindingCode::CORRUPT_DATABASE, EligibilityStatus::INELIGIBLE, 10,
       "database is damaged or is not a database. Restore it from a backup, then retry."},
      {DatabaseState::empty, FindingCode::EMPTY_DATABASE, EligibilityStatus::UNKNOWN, 20,
       "database is empty. Restore your data or move the empty file aside, then retry."},
  };
  const std::map<std::string, std::string> display = {
      {kCatalog, "Component Catalog"}, {kInventory, "Component Inventory"}, {kArrows, "Arrow Inventory"}};
  // All three masters in the same state: one check per state.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ip::contracts::value_of(c.code)));
    std::vector<std::string> expected;
    // The expected lines are built in FAMILIES order, so the verdicts must come in that order too.
    for (const auto& f : ip::FAMILIES) {
      const std::string name(f);
      // The previous state's database is still at this path, so it goes before the next one is
      // made.
      remove_if_exists(master(name));
      vxl_test::make_family_database(master(name), name, c.state);
      expected.push_back(std::string(ip::contracts::value_of(c.code)) + " " + name + " master");
    }
    // Taken after the databases are made and before the check, so any difference later was caused
    // by the check itself.
    const auto before = test_support::file_tree(data_dir_);

    const auto result = assess();

    // Fatal on a mismatch, because the loop below dereferences the family of each finding.
    ASSERT_EQ(briefs(result), expected);
    for (const auto& verdict : result.findings) {
      const std::string name = *verdict.family;
      EXPECT_EQ(verdict.message, "The " + display.at(name) + " " + c.message_end);
      EXPECT_EQ(verdict.location, hidden(master(name)));
      // Revisions are compared for the current state alone, where the one expected entry is the
      // family's head revision.
      if (c.state == DatabaseState::current) {
        EXPECT_EQ(verdict.revisions, std::vector<std::string>{vxl_test::head_revision(name)});
      }
    }
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.exit_code(), c.exit_code);
    EXPECT_EQ(test_support::file_tree(data_dir_), before);
    expect_no_snapshot_folder();
    expect_profile_hidden(result);
  }
}

TEST_F(AssessEligibilityTest, EligibleResultIsBoundAndLeavesNothingBehind) {
  for (const auto& f : ip::FAMILIES) vxl_test::make_family_database(master(std::string(f)), f, DatabaseState::current);
  // The desktop application is not running: its lock file exists, unlocked.
  fs::write_file(fs::join(data_dir_, "vexlo.lock"), "");
  const auto before = test_support::file_tree(data_dir_);

  const auto result = assess();

  // Spelled out by name and not built from FAMILIES, so this also pins the order of the families
  // itself.
  EXPECT_EQ(briefs(result), (std::vector<std::string>{"current " + kCatalog + " master",
                                                      "current " + kInventory + " master",
                                                      "current " + kArrows + " master"}));
  EXPECT_EQ(result.status, EligibilityStatus::ELIGIBLE);
  EXPECT_EQ(result.exit_code(), 0);
  EXPECT_EQ(result.session_id, "example-session-0001");
  // The request said "D:/Program Files//Vexlo/": the slashes are turned, the doubled one is merged
  // and the last one is dropped.
  EXPECT_EQ(result.destination, "D:\\Program Files\\Vexlo");
  EXPECT_EQ(result.target, ip::target_identity());
  EXPECT_EQ(result.user, (ip::contracts::UserIdentity{"S-1-5-21-1-2-3-1001", profile_, false}));
  // The clock is read first and last.
  EXPECT_EQ(result.started_at, "2026-12-21T09:00:00+00:00");
  // One second after the start means exactly two clock reads; a third read in between would make
  // this 09:00:02.
  EXPECT_EQ(result.finished_at, "2026-12-21T09:00:01+00:00");
  const auto document = result.to_dict();
  // The digest is computed again over the finished document, which already carries binding_digest.
  // The two agree only if the presence of that field does not alter the outcome.
  EXPECT_EQ(document.find("binding_digest")->as_string(), ip::contracts::binding_digest(document));
  EXPECT_EQ(test_support::file_tree(data_dir_), before);
  // One request for the temporary folder serves all three databases.
  EXPECT_EQ(parent_calls_, 1);
  expect_no_snapshot_folder();
  expect_profile_hidden(result);
  // The lock is free again.
  auto lock = core::platform::LockableFile::open_existing(fs::join(data_dir_, "vexlo.lock"));
  ASSERT_TRUE(lock.has_value());
  // try_lock throws when the range is held, so passing here shows that the check let go of the
  // range which a running application would hold.
  EXPECT_NO_THROW(lock->try_lock(0, 1));
}

TEST_F(AssessEligibilityTest, NothingToInspectTouchesNeitherLockNorTemporaryFolder) {
  // A lock "file" that cannot be opened would end the check if it were opened.
  fs::make_directory(fs::join(data_dir_, "vexlo.lock"));
  // The data folder holds no database and no setting is present, so discovery alone decides. With
  // a database present, the same unopenable lock ends in internal_error, as
  // OperatingSystemErrorsHideTheProfile shows.
  const auto result = assess();
  EXPECT_EQ(briefs(result), (std::vector<std::string>{"pristine " + kCatalog + " -", "pristine " + kInventory + " -",
                                                      "pristine " + kArrows + " -"}));
  EXPECT_EQ(result.findings[0].message, "Component Catalog: no existing data; it will be created on first start.");
  EXPECT_EQ(result.findings[0].location, hidden(master(kCatalog)));
  EXPECT_EQ(result.status, EligibilityStatus::ELIGIBLE);
  // Together with the eligible status this shows that the check ended normally without asking for
  // a place to put snapshots.
  EXPECT_EQ(parent_calls_, 0);
}

TEST_F(AssessEligibilityTest, ConfiguredMasterWithUnsavedWorkAndAnUnusedDefault) {
  // This folder lies outside the profile, so its paths are expected in full and not with
  // %USERPROFILE%.
  const std::string folder = scratch_.path("D/Vexlo data");
  fs::make_directories(folder);
  const std::string configured = fs::join(folder, "Inventory.db");
  vxl_test::make_family_database(configured, kInventory, DatabaseState::current);
  // The unsaved-work copy is found by the stem of the configured file: Inventory.db goes with
  // Inventory.work.sqlite in the same folder.
  vxl_test::make_family_database(fs::join(folder, "Inventory.work.sqlite"), kInventory, DatabaseState::current);
  // As a master in use, a future schema would make the result ineligible. Here the setting points
  // elsewhere, so it may only produce advice.
  vxl_test::make_family_database(master(kInventory), kInventory, DatabaseState::future);
  (*settings_)[kInventory] = ss::SettingValue{ss::SettingState::PRESENT, configured, std::nullopt, "user"};
  // Covers the whole scratch folder, because the configured database lies outside the data folder.
  // The temporary folder is inside it as well, so a leftover snapshot would also show.
  const auto before = test_support::file_tree(scratch_.path());

  const auto result = assess();

  // Families without data are reported first, so the arrows line comes before the inventory
  // verdicts although FAMILIES has inventory earlier.
  EXPECT_EQ(briefs(result), (std::vector<std::string>{
                                "pristine " + kCatalog + " -", "pristine " + kArrows + " -",
                                "current " + kInventory + " master", "current " + kInventory + " retained_work",
                                "dormant_default_not_usable " + kInventory + " dormant_default"}));
  EXPECT_EQ(result.findings[2].location, configured);
  EXPECT_EQ(result.findings[3].message, "The Component Inventory unsaved-work copy is compatible with this version.");
  // The code that this database would have had as a master appears in brackets inside the message,
  // while the finding itself carries the dormant code.
  EXPECT_EQ(result.findings[4].message,
            "The Component Inventory unused default database at the default location is not used by your settings and "
            "would not be usable if Vexlo ever fell back to it (future_or_unknown_schema). This does not block "
            "installation.");
  // The advisory finding blocks nothing.
  EXPECT_EQ(result.status, EligibilityStatus::ELIGIBLE);
  EXPECT_EQ(test_support::file_tree(scratch_.path()), before);
}

TEST_F(AssessEligibilityTest, WriterDuringTheCheckGivesSourceChanged) {
  struct Case {
    const char* name;
    std::function<void()> writer;
  };
  // Each writer changes one thing that the check compares. The last one names the default path
  // explicitly: the file stays the same and only the setting changes from absent to present, which
  // still counts as a change.
  const Case cases[] = {
      {"a master's content", [this] { vxl_test::touch_database(master(kCatalog)); }},
      {"a sidecar appears", [this] { fs::write_file(master(kArrows) + "-wal", ""); }},
      {"a setting moves", [this] {
         (*settings_)[kCatalog] = ss::SettingValue{ss::SettingState::PRESENT, master(kCatalog), std::nullopt, "user"};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round starts from three fresh masters. The second writer leaves a "-wal" file, which
    // would otherwise be there before the next check starts and so not count as a change.
    for (const auto& f : ip::FAMILIES) {
      remove_if_exists(master(std::string(f)));
      remove_if_exists(master(std::string(f)) + "-wal");
      vxl_test::make_family_database(master(std::string(f)), f, DatabaseState::current);
    }
    // Clears the same mapping that the sources share, so no configured path is carried into the
    // next round.
    settings_->clear();
    // The writer runs inside the lock, when the temporary folder is asked for.
    on_parent_ = c.writer;
    const auto result = assess();
    // The verdicts reached are kept, and source_changed is added after them.
    EXPECT_EQ(briefs(result), (std::vector<std::string>{"current " + kCatalog + " master",
                                                        "current " + kInventory + " master",
                                                        "current " + kArrows + " master", "source_changed - -"}));
    EXPECT_EQ(result.findings.back().message,
              "Your settings or database files changed during the check. Close Vexlo, then retry.");
    EXPECT_FALSE(result.findings.back().location.has_value());
    // Three current masters would be eligible; the change alone turns the result into unknown.
    EXPECT_EQ(result.status, EligibilityStatus::UNKNOWN);
    EXPECT_EQ(result.exit_code(), 20);
    expect_no_snapshot_folder();
  }
}

TEST_F(AssessEligibilityTest, RunningApplicationEndsTheCheck) {
  vxl_test::make_family_database(master(kCatalog), kCatalog, DatabaseState::current);
  // The journal has no arrows master beside it.
  fs::write_file(master(kArrows) + "-journal", "");  // an orphan: a discovery finding
  const std::string lock_path = fs::join(data_dir_, "vexlo.lock");
  fs::write_file(lock_path, "");
  auto held = core::platform::LockableFile::open_existing(lock_path);
  ASSERT_TRUE(held.has_value());
  // The test plays the running application: it holds the range through its own handle for the
  // whole of assess().
  held->try_lock(0, 1);
  // Changes made meanwhile are not reported: the check ends at once.
  on_parent_ = [this] { vxl_test::touch_database(master(kCatalog)); };
  const auto before = test_support::file_tree(data_dir_);

  const auto result = assess();

  // The catalog has a database but no line, since it was not inspected. What discovery had already
  // found is kept.
  EXPECT_EQ(briefs(result), (std::vector<std::string>{"pristine " + kInventory + " -",
                                                      "orphan_artifact " + kArrows + " master",
                                                      "application_running - -"}));
  // The finding has the master role, yet its location names the journal that was actually found.
  EXPECT_EQ(result.findings[1].location, hidden(master(kArrows) + "-journal"));
  EXPECT_EQ(result.findings.back().message, "Vexlo is running. Save your work, close it, then retry.");
  EXPECT_EQ(result.status, EligibilityStatus::UNKNOWN);
  EXPECT_EQ(parent_calls_, 0);
  EXPECT_EQ(test_support::file_tree(data_dir_), before);
  expect_no_snapshot_folder();
  held->unlock(0, 1);
}

TEST_F(AssessEligibilityTest, NoTemporaryFolderLeavesFamiliesUndecided) {
  vxl_test::make_family_database(master(kCatalog), kCatalog, DatabaseState::current);
  vxl_test::make_family_database(master(kArrows), kArrows, DatabaseState::corrupt);
  // Uses the real lookup on a folder that does not exist, so the error text is the library's own.
  // It also replaces the counting provider, so parent_calls_ says nothing in this test.
  env_.snapshot_parent = [this] { return ip::snapshot::snapshot_parent_in(fs::join(profile_, "NoAppData")); };

  const auto result = assess();

  // The failure is reported once without a family, then each family with a database gets its own
  // undecided line. The corrupt arrows database is among them, because without a snapshot it is
  // not inspected.
  EXPECT_EQ(briefs(result), (std::vector<std::string>{"pristine " + kInventory + " -", "snapshot_failed - -",
                                                      "internal_error " + kCatalog + " -",
                                                      "internal_error " + kArrows + " -"}));
  EXPECT_EQ(result.findings[1].message, "No protected temporary location is available for checking.");
  // The detail is the error's type name, a colon and its text.
  EXPECT_EQ(result.findings[1].detail, "SnapshotError: The user's temporary directory is unavailable.");
  EXPECT_EQ(result.findings[2].message, "Component Catalog: no decision was reached.");
  EXPECT_EQ(result.status, EligibilityStatus::UNKNOWN);
}

// An operating-system error about a path under the profile reaches a detail
// with the profile folder hidden.
TEST_F(AssessEligibilityTest, OperatingSystemErrorsHideTheProfile) {
  const std::string lock_path = fs::join(data_dir_, "vexlo.lock");
  // A copy of the fixture's provider, so that the second case can put it back afterwards.
  const auto default_parent = env_.snapshot_parent;
  struct Case {
    const char* name;
    std::function<void()> arrange, undo;
  };
  // The first case puts a directory where the lock file belongs. The second names a parent folder
  // that does not exist, so nothing can be created in it.
  const Case cases[] = {
      {"the lock file cannot be opened", [&] { fs::make_directory(lock_path); },
       [&] { fs::remove_directory(lock_path); }},
      {"the snapshot folder cannot be made",
       [&] { env_.snapshot_parent = [this] { return fs::join(temp_, "missing"); }; },
       [&] { env_.snapshot_parent = default_parent; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One database is needed in each round: with nothing to inspect, the check opens neither the
    // lock nor the temporary folder, and neither error would occur.
    vxl_test::make_family_database(master(kInventory), kInventory, DatabaseState::current);
    c.arrange();
    const auto result = assess();
    EXPECT_EQ(briefs(result), (std::vector<std::string>{"pristine " + kCatalog + " -",
                                                        "pristine " + kArrows + " -", "internal_error - -"}));
    const auto& last = result.findings.back();
    EXPECT_EQ(last.message, "The compatibility check failed unexpectedly.");
    ASSERT_TRUE(last.detail.has_value());
    // Both halves matter: the placeholder must be there, which shows that a path was reported, and
    // the real folder must not.
    EXPECT_NE(last.detail->find("%USERPROFILE%"), std::string::npos) << *last.detail;
    EXPECT_EQ(last.detail->find(profile_), std::string::npos) << *last.detail;
    EXPECT_EQ(result.status, EligibilityStatus::UNKNOWN);
    expect_no_snapshot_folder();
    // Removed so that the next round can make it again at the same path.
    fs::remove_file(master(kInventory));
    c.undo();
  }
}

// A settings source that fails from its fourth read on: the re-read at the end.
class FailingReread final : public ss::SettingsSource {
 public:
  ss::SettingValue read_db_path(std::string_view) const override {
    // There is one read for each of the three families at the start, so the fourth is the first of
    // the second pass. The earlier reads return a default value, meaning not configured.
    if (++reads_ > 3) throw std::logic_error("settings went away");
    return {};
  }

 private:
  // Counted per object, and mutable because read_db_path is const.
  mutable int reads_ = 0;
};

TEST_F(AssessEligibilityTest, UnexpectedErrorKeepsEarlierFindings) {
  vxl_test::make_family_database(master(kCatalog), kCatalog, DatabaseState::current);
  vxl_test::make_family_database(master(kInventory), kInventory, DatabaseState::unstamped);
  fs::write_file(fs::join(data_dir_, "vexlo.lock"), "");
  env_.settings_source = [](const ip::contracts::UserIdentity&) -> ip::PreflightEnvironment::SettingsSourcePtr {
    // A second call of this provider would give an object whose count starts again at zero and
    // which would not fail. The expected error therefore also shows that one source serves both
    // passes.
    return std::make_shared<FailingReread>();
  };

  const auto result = assess();

  // The verdicts were complete before the failing read, so they stay, with the error added last.
  EXPECT_EQ(briefs(result), (std::vector<std::string>{"pristine " + kArrows + " -", "current " + kCatalog + " master",
                                                      "unstamped_schema " + kInventory + " master",
                                                      "internal_error - -"}));
  ASSERT_TRUE(result.findings.back().detail.has_value());
  EXPECT_NE(result.findings.back().detail->find("settings went away"), std::string::npos);
  // The earlier refusal still decides.
  EXPECT_EQ(result.status, EligibilityStatus::INELIGIBLE);
  // A refusal outweighs the undecided error: 10 and not 20.
  EXPECT_EQ(result.exit_code(), 10);
  expect_no_snapshot_folder();
  // The error arose after the lock was taken, so this shows that the lock is released on that path
  // as well.
  auto lock = core::platform::LockableFile::open_existing(fs::join(data_dir_, "vexlo.lock"));
  ASSERT_TRUE(lock.has_value());
  EXPECT_NO_THROW(lock->try_lock(0, 1));
}

TEST_F(AssessEligibilityTest, UnexpectedErrorInsideTheLockReleasesIt) {
  vxl_test::make_family_database(master(kCatalog), kCatalog, DatabaseState::current);
  const std::string lock_path = fs::join(data_dir_, "vexlo.lock");
  fs::write_file(lock_path, "");
  // The provider is called with the lock held and before any database is inspected, so the catalog
  // gets no line of its own below.
  on_parent_ = [] { throw std::logic_error("no parent today"); };
  const auto result = assess();
  EXPECT_EQ(briefs(result), (std::vector<std::string>{"pristine " + kInventory + " -", "pristine " + kArrows + " -",
                                                      "internal_error - -"}));
  EXPECT_EQ(result.status, EligibilityStatus::UNKNOWN);
  auto lock = core::platform::LockableFile::open_existing(lock_path);
  ASSERT_TRUE(lock.has_value());
  EXPECT_NO_THROW(lock->try_lock(0, 1));
}

TEST_F(AssessEligibilityTest, BindingMismatch) {
  const auto target = ip::target_identity();
  std::string upper = target.policy_fingerprint;
  // The cast to unsigned char is needed because std::toupper is undefined for negative char
  // values.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // This text is fixed: unlike the version message, it shows neither of the two values.
  const std::string fingerprint_differs = "schema policy fingerprint differs from the installer's";
  struct Case {
    // An absent version or fingerprint is not compared. An absent detail marks a row where the
    // binding matches and the check runs on.
    std::optional<std::string> version, fingerprint, detail;
  };
  // Values are compared exactly: an empty version is a mismatch and not a missing one, spaces are
  // not trimmed, and letter case counts. When both differ, the version is the one reported.
  const Case cases[] = {
      {"2.0.0", std::nullopt, "expected target 2.0.0, checker is " + target.version},
      {"2.0.0", "0", "expected target 2.0.0, checker is " + target.version},  // only the version shows
      {"", std::nullopt, "expected target , checker is " + target.version},
      {" " + target.version, target.policy_fingerprint, "expected target  " + target.version + ", checker is " +
                                                            target.version},
      {std::nullopt, upper, fingerprint_differs},
      {target.version, target.policy_fingerprint + " ", fingerprint_differs},
      {target.version, target.policy_fingerprint, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version.value_or("<none>") + " / " + c.fingerprint.value_or("<none>"));
    // The rows share one fixture, so the count is set back before each call.
    identity_calls_ = 0;
    const auto result = assess({"example-session-0001", "D:\\Vexlo", c.version, c.fingerprint});
    EXPECT_EQ(result.target, target);
    if (!c.detail) {
      EXPECT_EQ(identity_calls_, 1);
      EXPECT_EQ(briefs(result), (std::vector<std::string>{"pristine " + kCatalog + " -",
                                                          "pristine " + kInventory + " -",
                                                          "pristine " + kArrows + " -"}));
      continue;
    }
    // A mismatch ends the check before the user is resolved, yet the checker's own target is still
    // reported above.
    EXPECT_EQ(identity_calls_, 0);
    EXPECT_FALSE(result.user.has_value());
    ASSERT_EQ(briefs(result), std::vector<std::string>{"target_binding_mismatch - -"});
    EXPECT_EQ(result.findings[0].message,
              "The compatibility checker does not belong to this installer. Download the installer again.");
    EXPECT_EQ(result.findings[0].detail, c.detail);
    EXPECT_EQ(result.status, EligibilityStatus::UNKNOWN);
    EXPECT_EQ(result.exit_code(), 20);
  }
}

TEST_F(AssessEligibilityTest, EarlyEndsBeforeTheUser) {
  struct Case {
    const char* name;
    std::function<ip::contracts::UserIdentity()> resolve;
    std::string line;
    std::string message;
    std::string detail;
  };
  // The return types are written out because a lambda that only throws would otherwise return void
  // and not fit the resolve field. An IdentityError gives its bare text as the detail, while an
  // unexpected error has its type name in front.
  const Case cases[] = {
      {"identity unresolved", []() -> ip::contracts::UserIdentity { throw ip::identity::IdentityError("No shell."); },
       "identity_unresolved - -",
       "The Windows user who started the installation could not be determined. Start the installer normally from "
       "your own account.",
       "No shell."},
      {"unexpected error", []() -> ip::contracts::UserIdentity { throw core::utils::RuntimeError("token gone"); },
       "internal_error - -", "The compatibility check failed unexpectedly.", "RuntimeError: token gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_calls_ = 0;
    // Replaces the counting provider, so only settings_calls_ is of use in this test.
    env_.resolve_identity = c.resolve;
    const auto result = assess();
    ASSERT_EQ(briefs(result), std::vector<std::string>{c.line});
    EXPECT_EQ(result.findings[0].message, c.message);
    EXPECT_EQ(result.findings[0].detail, c.detail);
    // The target is settled before the user, so it is present even though the check stopped here.
    EXPECT_TRUE(result.target.has_value());
    EXPECT_FALSE(result.user.has_value());
    EXPECT_EQ(settings_calls_, 0);
    EXPECT_EQ(result.status, EligibilityStatus::UNKNOWN);
  }
}

TEST_F(AssessEligibilityTest, InvalidRequestCallsNoProvider) {
  // A bad request is thrown to the caller and not turned into a finding. This one has a space and
  // an exclamation mark in the session id; the next has a destination that is not an absolute
  // path.
  EXPECT_THROW(assess({"bad id!", "D:\\Vexlo"}), ip::PreflightRequestError);
  EXPECT_THROW(assess({"example-session-0001", "Vexlo"}), ip::PreflightRequestError);
  // Not even the start time was read, so the request is checked before anything else.
  EXPECT_EQ(clock_, 0);
  EXPECT_EQ(identity_calls_, 0);
}

TEST(AssessEligibility, InconsistentHistoryOfTheTarget) {
  GTEST_SKIP() << "the shipped histories are consistent and the target identity reads them from beside the "
                  "executable: no seam gives an inconsistent one";
}

}  // namespace
