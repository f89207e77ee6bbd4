// The road of one check as its providers and findings show it: which
// provider is called when, the no-decision rule, the re-read and the guard
// around an early result.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/database/sqlite.hpp"
#include "core/install_preflight/service.hpp"
#include "core/install_preflight/settings_source.hpp"
#include "core/install_preflight/snapshot_workspace.hpp"
#include "core/platform/fs.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = core::platform::fs;
namespace ip = core::install_preflight;
using ip::contracts::FindingCode;
using ip::settings_source::SettingState;
using ip::settings_source::SettingValue;

// Records every read and answers from a table that a test may change.
class LoggingSource final : public ip::settings_source::SettingsSource {
 public:
  // Keeps a reference to the caller's log, so the log must outlive this object.
  explicit LoggingSource(std::vector<std::string>& log) : log_(log) {}
  SettingValue read_db_path(std::string_view family) const override {
    log_.push_back("read " + std::string(family));
    ++reads_;
    // One pass reads three families, so reads 1 to 3 give the first picture and read 4 begins the
    // second. From there on the answer carries another label, which simulates a setting that
    // changed during the check.
    if (reads_ > 3 && relabel_) return SettingValue{SettingState::ABSENT, {}, {}, "machine"};
    return SettingValue{};
  }
  bool relabel_ = false;

 private:
  std::vector<std::string>& log_;
  mutable int reads_ = 0;
};

// The data folder exists but is empty, and the settings name no database, so an unchanged fixture
// describes a user without any data. Providers and source write to one shared log, which makes the
// order of calls across them visible.
class ServiceReview : public ::testing::Test {
 protected:
  void SetUp() override { fs::make_directories(data_dir); }

  // The lambdas capture the fixture, so the environment must not outlive it. A provider logs its
  // name before it answers or throws, which means that failed calls are recorded too.
  ip::PreflightEnvironment environment() {
    ip::PreflightEnvironment env;
    env.resolve_identity = [this] {
      log.push_back("identity");
      return ip::contracts::UserIdentity{"S-1-5-21-1", scratch.path(), false};
    };
    env.settings_source = [this](const ip::contracts::UserIdentity&) {
      log.push_back("settings_source");
      return std::static_pointer_cast<ip::settings_source::SettingsSource>(source);
    };
    env.data_dir = [this] {
      log.push_back("data_dir");
      return data_dir;
    };
    // The return type must be written out: a lambda that only throws would be deduced as returning
    // void and would not fit a provider of a string.
    env.snapshot_parent = [this]() -> std::string {
      log.push_back("snapshot_parent");
      throw ip::snapshot::SnapshotError("The user's temporary directory is unavailable.");
    };
    env.now = [this] {
      log.push_back("now");
      // The last two values are the microseconds and the UTC offset. Zero microseconds are not
      // printed and a zero offset becomes +00:00, as the expected timestamps show.
      return ip::DateTime{2026, 1, 2, 3, 4, 5, 0, 0};
    };
    return env;
  }

  std::vector<FindingCode> codes(const ip::contracts::EligibilityResult& r) {
    std::vector<FindingCode> out;
    for (const auto& f : r.findings) out.push_back(f.code);
    return out;
  }

  test_support::ScratchDir scratch;
  std::string data_dir = scratch.path("data");
  // Must stay above source, whose initializer uses it; members are initialized in the order of
  // their declaration.
  std::vector<std::string> log;
  std::shared_ptr<LoggingSource> source = std::make_shared<LoggingSource>(log);
  const ip::PreflightRequest request{"session-0001", "C:/Vexlo/"};
};

TEST_F(ServiceReview, PristineRunCallsEachProviderAtItsPlace) {
  const auto env = environment();
  const auto result = ip::assess_eligibility(request, &env);
  EXPECT_EQ(codes(result), (std::vector<FindingCode>{FindingCode::PRISTINE, FindingCode::PRISTINE,
                                                     FindingCode::PRISTINE}));
  // The second group of three reads is the re-read that looks for changes before the result is
  // closed. The provider snapshot_parent does not appear, since without a database there is
  // nothing to copy and the throwing provider does no harm.
  const std::vector<std::string> expected{"now",
                                          "identity",
                                          "settings_source",
                                          "data_dir",
                                          "read ComponentCatalog",
                                          "read ComponentInventory",
                                          "read ArrowInventory",
                                          "read ComponentCatalog",
                                          "read ComponentInventory",
                                          "read ArrowInventory",
                                          "now"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(result.started_at, "2026-01-02T03:04:05+00:00");
  EXPECT_EQ(result.finished_at, "2026-01-02T03:04:05+00:00");
}

TEST_F(ServiceReview, ASettingThatOnlyChangesItsLabelIsAChange) {
  source->relabel_ = true;
  const auto env = environment();
  const auto result = ip::assess_eligibility(request, &env);
  // The three family findings remain, and the change is added after them as the fourth.
  ASSERT_EQ(result.findings.size(), 4u);
  EXPECT_EQ(result.findings.back().code, FindingCode::SOURCE_CHANGED);
  EXPECT_EQ(result.findings.back().message,
            "Your settings or database files changed during the check. Close Vexlo, then retry.");
}

TEST_F(ServiceReview, NoSnapshotParentLeavesTheFamilyWithTargetsUndecided) {
  {
    // The inner block closes the connection before the check starts. The table matters too,
    // because SQLite writes the file only when there is something to store.
    core::database::sqlite::Connection db(fs::join(data_dir, "ComponentInventory.db"),
                                          core::database::sqlite::OpenMode::read_write_create);
    db.execute("CREATE TABLE t(x);");
  }
  const auto env = environment();
  const auto result = ip::assess_eligibility(request, &env);
  EXPECT_EQ(codes(result),
            (std::vector<FindingCode>{FindingCode::PRISTINE, FindingCode::PRISTINE,
                                      FindingCode::SNAPSHOT_FAILED, FindingCode::INTERNAL_ERROR}));
  // The failure concerns the shared workspace, so it names neither family nor location. The family
  // left without a result gets its own finding after it, while the two without files keep their
  // PRISTINE.
  const auto& failed = result.findings[2];
  EXPECT_FALSE(failed.family);
  EXPECT_FALSE(failed.location);
  EXPECT_EQ(failed.detail, "SnapshotError: The user's temporary directory is unavailable.");
  EXPECT_EQ(result.findings[3].family, "ComponentInventory");
  EXPECT_EQ(result.findings[3].message, "Component Inventory: no decision was reached.");
  // The failed provider is asked once and not tried again.
  EXPECT_EQ(std::count(log.begin(), log.end(), "snapshot_parent"), 1);
}

TEST_F(ServiceReview, AFailureWhileBuildingAnEarlyResultIsAFindingAndTheResultIsBuiltAgain) {
  auto env = environment();
  int reads = 0;
  env.now = [&reads] {
    // The first reading gives the start time. The second, taken for the end of the early result,
    // fails; the third serves the result that is built again with the failure added.
    if (++reads == 2) throw core::utils::RuntimeError("clock stopped");
    return ip::DateTime{2026, 1, 2, 3, 4, 5, 7, std::nullopt};
  };
  ip::PreflightRequest mismatched = request;
  mismatched.expected_target_version = "";
  const auto result = ip::assess_eligibility(mismatched, &env);
  EXPECT_EQ(codes(result), (std::vector<FindingCode>{FindingCode::TARGET_BINDING_MISMATCH,
                                                     FindingCode::INTERNAL_ERROR}));
  EXPECT_EQ(result.findings[1].detail, "RuntimeError: clock stopped");
  // With 7 microseconds and no offset, the text gains six decimal digits and loses the +00:00 seen
  // in the pristine run.
  EXPECT_EQ(result.finished_at, "2026-01-02T03:04:05.000007");
  // The request said "C:/Vexlo/": the result shows backslashes and no closing separator.
  EXPECT_EQ(result.destination, "C:\\Vexlo");
  // Exactly one rebuild took place; a further attempt would have read the clock a fourth time.
  EXPECT_EQ(reads, 3);
}

}  // namespace
