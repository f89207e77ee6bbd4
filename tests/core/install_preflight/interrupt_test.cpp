// An interrupt ends the check through every guard, but only after the
// snapshot folder is removed and the instance lock released.

#include <gtest/gtest.h>

#include "core/database/sqlite.hpp"
#include "core/install_preflight/exclusion.hpp"
#include "core/install_preflight/service.hpp"
#include "core/install_preflight/settings_source.hpp"
#include "core/install_preflight/snapshot_workspace.hpp"
#include "core/platform/file_lock.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/interrupt.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = core::platform::fs;
namespace ip = core::install_preflight;
using core::database::sqlite::Connection;
using core::database::sqlite::OpenMode;

// Creates a database with one table and one row and sets no schema stamp. The last test counts on
// this, since both masters made here must come out as unstamped_schema.
void make_database(const std::string& path) {
  Connection db(path, OpenMode::read_write_create);
  db.execute("CREATE TABLE t(x); INSERT INTO t VALUES (1);");
}

// The interrupt request is shared by the whole process, so it is cleared before and after each
// test. Otherwise a request raised in one test would end the check in the next.
class InterruptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::platform::clear_interrupt();
    fs::make_directories(data_dir);
    fs::make_directories(parent);
    // The first test opens this file again through the literal name vexlo.lock, so the constant
    // and that literal must agree.
    fs::write_file(fs::join(data_dir, ip::exclusion::LOCK_FILENAME), "");
    make_database(fs::join(data_dir, "ComponentCatalog.db"));
    make_database(fs::join(data_dir, "ArrowInventory.db"));
  }
  void TearDown() override { core::platform::clear_interrupt(); }

  // Builds a check environment that touches only the scratch folders. The lambdas keep a pointer
  // to the fixture, so the environment must not outlive it.
  ip::PreflightEnvironment environment(std::function<void()> on_parent) {
    ip::PreflightEnvironment env = ip::PreflightEnvironment::defaults();
    env.resolve_identity = [this] {
      return core::install_preflight::contracts::UserIdentity{"S-1-5-21-1", scratch.path(), false};
    };
    env.settings_source = [](const auto&) -> ip::PreflightEnvironment::SettingsSourcePtr {
      return std::make_shared<ip::settings_source::MappingSettingsSource>(
          ip::settings_source::MappingSettingsSource::Mapping{});
    };
    env.data_dir = [this] { return data_dir; };
    // The hook runs before the path is returned, so a request raised in it is already pending when
    // the check receives the folder.
    env.snapshot_parent = [this, on_parent] {
      on_parent();
      return parent;
    };
    return env;
  }

  // Must stay declared before data_dir and parent, whose initialisers call it.
  test_support::ScratchDir scratch;
  std::string data_dir = scratch.path("data");
  std::string parent = scratch.path("tmp");
  const ip::PreflightRequest request{"session-0001", "C:\\Vexlo"};
};

TEST_F(InterruptTest, PassesEveryGuardAndLeavesNothingBehind) {
  const auto env = environment([] { core::platform::request_interrupt(); });
  EXPECT_THROW(ip::assess_eligibility(request, &env), core::platform::Interrupted);
  EXPECT_TRUE(fs::list_directory(parent).empty());
  // The lock is free again.
  auto lock = core::platform::LockableFile::open_existing(fs::join(data_dir, "vexlo.lock"));
  ASSERT_TRUE(lock.has_value());
  // Opening the file says nothing about the lock, so the test takes it.
  EXPECT_NO_THROW(lock->try_lock(0, 1));
}

TEST_F(InterruptTest, DuringACopyTheFolderIsStillRemoved) {
  ip::snapshot::SnapshotWorkspace workspace(parent);
  // This capture runs without a request, so the folder exists before the second capture is
  // interrupted.
  workspace.capture(fs::join(data_dir, "ComponentCatalog.db"), "ComponentCatalog-master");
  ASSERT_TRUE(workspace.directory().has_value());
  // Copied by value because the path is still needed after close().
  const std::string folder = *workspace.directory();
  core::platform::request_interrupt();
  EXPECT_THROW(workspace.capture(fs::join(data_dir, "ArrowInventory.db"), "ArrowInventory-master"),
               core::platform::Interrupted);
  core::platform::clear_interrupt();
  workspace.close();
  EXPECT_FALSE(fs::lstat_if_exists(folder).has_value());
}

// The control for the first test: the same environment with a hook that does nothing gets through
// to findings, so the exception there comes from the request and not from the setup.
TEST_F(InterruptTest, WithoutInterruptTheSameCheckDecidesEveryFamily) {
  const auto env = environment([] {});
  const auto result = ip::assess_eligibility(request, &env);
  std::vector<std::string> codes;
  for (const auto& f : result.findings) {
    codes.push_back(std::string(core::install_preflight::contracts::value_of(f.code)));
  }
  // Two unstamped masters refuse; the component inventory has no data yet.
  EXPECT_EQ(codes, (std::vector<std::string>{"pristine", "unstamped_schema", "unstamped_schema"}))
      << result.to_json();
  EXPECT_EQ(result.exit_code(), 10);
  EXPECT_TRUE(fs::list_directory(parent).empty());
}

}  // namespace
