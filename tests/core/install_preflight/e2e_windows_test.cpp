// The Windows program as the installer runs it, under Wine: a user
// environment made by the test in the Wine prefix (settings in the registry,
// databases in the user's data folder, the desktop application's lock held by
// another process, an interactive shell window), and the exact document, its
// digest and the exit code that the program gives for it.

#include <gtest/gtest.h>

#ifndef _WIN32

TEST(WindowsProgramEndToEnd, UnderWine) { GTEST_SKIP() << "the Windows program runs in the Windows leg, under Wine"; }

#else

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/definitions.hpp"
#include "core/install_preflight/contracts.hpp"
#include "core/install_preflight/service.hpp"
#include "core/platform/file_lock.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/known_folders.hpp"
#include "core/platform/process_identity.hpp"
#include "core/utils/file_tools.hpp"
#include "core/utils/json.hpp"
#include "support/child_process.hpp"
#include "support/family_databases.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = core::platform::fs;
namespace ip = core::install_preflight;
namespace pi = core::platform::process_identity;
namespace json = core::utils::json;
using ip::contracts::ArtifactRole;
using ip::contracts::EligibilityResult;
using ip::contracts::EligibilityStatus;
using ip::contracts::Finding;
using ip::contracts::FindingCode;
using vxl_test::DatabaseState;

const std::string kCatalog(core::definitions::COMPONENT_CATALOG);
const std::string kInventory(core::definitions::COMPONENT_INVENTORY);
const std::string kArrows(core::definitions::ARROW_INVENTORY);
const std::string kSettingsKey = "HKCU\\Software\\" + std::string(core::definitions::PROGRAM_COMPANY_NO_COMMA);

bool exists(const std::string& path) { return fs::lstat_if_exists(path).has_value(); }

bool wait_for(const std::vector<std::string>& paths, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& p : paths) {
      if (exists(p)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}


std::vector<std::string> snapshot_folders(const std::string& temp) {
  std::vector<std::string> out;
  if (!exists(temp)) return out;
  for (const auto& name : fs::list_directory(temp)) {
    if (name.rfind("vxl-preflight-", 0) == 0) out.push_back(name);
  }
  return out;
}

// Starts this test program again, in the background, to run one disabled
// helper test; `dir` receives its "ready", "failed" and "done" marks.
void start_helper(const std::string& filter, const std::string& dir) {
  _putenv_s("VXL_E2E_HELPER_DIR", dir.c_str());
  _putenv_s("VXL_SHELL_HELPER_DIR", dir.c_str());
  const std::string exe = fs::join(fs::executable_directory(), "vxl_tests.exe");
  const std::string command =
      "start \"\" /b \"" + exe + "\" --gtest_also_run_disabled_tests --gtest_filter=" + filter + " >NUL 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// A helper process that holds (or, for a shell, owns) something until the
// test writes its "release" mark.
class Helper {
 public:
  Helper(const std::string& filter) {
    start_helper(filter, dir_.path());
    started_ = wait_for({dir_.path("ready"), dir_.path("failed")}, std::chrono::seconds(30)) &&
               !exists(dir_.path("failed"));
  }
  ~Helper() {
    fs::write_file(dir_.path("release"), "");
    if (started_) wait_for({dir_.path("done")}, std::chrono::seconds(30));
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  bool started() const { return started_; }

 private:
  test_support::ScratchDir dir_;
  bool started_ = false;
};

vxl_test::ProcessResult reg(const std::vector<std::string>& args) {
  const char* root = std::getenv("SystemRoot");
  const std::string exe = fs::join(fs::join(root ? root : "C:\\windows", "system32"), "reg.exe");
  return vxl_test::run_process(exe, args);
}

// What the program writes for one scenario, with its parsed document.
struct CheckRun {
  vxl_test::ProcessResult process;
  json::Value document;
};

class WindowsProgramEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !pi::shell_owner_process_id()) {
      GTEST_SKIP() << "no display: no shell window can be made";
    }
    const auto own = pi::own_identity();
    user_ = ip::contracts::UserIdentity{own.sid, own.profile, own.elevated};
    data_dir_ = core::utils::app_data_dir(false);
    temp_ = fs::join(core::platform::known_folders::local_app_data(), "Temp");
    // The prefix's own Vexlo data and settings are never touched.
    if (exists(data_dir_) && !fs::list_directory(data_dir_).empty()) {
      GTEST_SKIP() << "the Wine prefix holds Vexlo data of its own: " << data_dir_;
    }
    if (reg({"query", kSettingsKey}).exit_code == 0) {
      GTEST_SKIP() << "the Wine prefix holds Vexlo settings of its own";
    }
    // The topmost folder that the test makes, removed at the end.
    made_root_ = data_dir_;
    while (!exists(fs::parent_path(made_root_))) made_root_ = fs::parent_path(made_root_);
    if (exists(made_root_)) made_root_.clear();
    fs::make_directories(data_dir_);
    settings_made_ = true;
    // A fresh prefix may lack the temporary folder that a user's profile has;
    // the program never creates it.
    if (!exists(temp_)) {
      fs::make_directories(temp_);
      temp_made_ = true;
    }
    std::random_device random;
    configured_dir_ = fs::join(user_.profile, "vxl-e2e-" + std::to_string(random()));
    fs::make_directory(configured_dir_);

    if (!pi::shell_owner_process_id()) {
      shell_.emplace("ShellHelper.DISABLED_HostShellWindow");
      if (!shell_->started()) GTEST_SKIP() << "no shell window can be made here";
    }
  }

  void TearDown() override {
    shell_.reset();
    if (settings_made_) reg({"delete", kSettingsKey, "/f"});
    if (!configured_dir_.empty()) test_support::remove_tree(configured_dir_);
    if (temp_made_) {
      try {
        fs::remove_directory(temp_);
      } catch (...) {
        // Something else uses it by now: it stays.
      }
    }
    if (!made_root_.empty()) {
      test_support::remove_tree(made_root_);
    } else if (settings_made_) {
      for (const auto& name : fs::list_directory(data_dir_)) fs::remove_file(fs::join(data_dir_, name));
    }
  }

  std::string master(const std::string& family) const { return fs::join(data_dir_, family + ".db"); }
  std::string configured_catalog() const { return fs::join(configured_dir_, "Catalog.db"); }

  std::string hidden(const std::string& path) const {
    EXPECT_EQ(path.rfind(user_.profile, 0), 0u) << path;
    return "%USERPROFILE%" + path.substr(user_.profile.size());
  }

  // The user's files: the data folder and the configured catalog's folder.
  std::map<std::string, std::string> user_files() const {
    auto out = test_support::file_tree(data_dir_);
    for (const auto& [name, bytes] : test_support::file_tree(configured_dir_)) out["configured\\" + name] = bytes;
    return out;
  }

  // Runs the program on the environment as it stands. Another test's program
  // may take the desktop's lock for a moment (the prefix and its shell are
  // shared): an unexpected "Vexlo is running" is tried again.
  CheckRun check(bool lock_expected = false) {
    const std::vector<std::string> args = {"--session-id", "e2e-session-0001", "--destination",
                                           "C:/Program Files//Vexlo/"};
    for (int attempt = 0;; ++attempt) {
      auto process = vxl_test::run_process(VXL_PROGRAM_PATH, args);
      json::Value document;
      try {
        document = json::parse(process.out);
      } catch (...) {
        ADD_FAILURE() << "not a document: " << process.out << process.err;
        return {process, {}};
      }
      const bool running = process.out.find("\"application_running\"") != std::string::npos;
      if (running && !lock_expected && attempt < 3) continue;
      return {process, document};
    }
  }

  // The document the program must have written: the findings given, this
  // release's target, this user, and the time stamps that the run gave.
  void expect_document(const CheckRun& run, const std::vector<Finding>& findings) {
    ASSERT_TRUE(run.document.is_object()) << run.process.out << run.process.err;
    const EligibilityResult expected{ip::contracts::aggregate_status(findings),
                                     "e2e-session-0001",
                                     "C:\\Program Files\\Vexlo",
                                     ip::target_identity(),
                                     user_,
                                     findings,
                                     run.document.find("started_at")->as_string(),
                                     run.document.find("finished_at")->as_string()};
    EXPECT_EQ(run.process.out, with_crlf(expected.to_json() + "\n"));
    EXPECT_EQ(run.process.err, "");
    EXPECT_EQ(run.process.exit_code, static_cast<unsigned long>(expected.exit_code()));
    // The digest, computed again from what was printed.
    EXPECT_EQ(run.document.find("binding_digest")->as_string(), ip::contracts::binding_digest(run.document));
  }

  Finding verdict(FindingCode code, const std::string& family, const std::string& path, const std::string& message,
                  std::vector<std::string> revisions, std::optional<std::string> detail = std::nullopt) const {
    return Finding{code, message, family, ArtifactRole::MASTER, hidden(path), std::move(revisions), std::move(detail)};
  }

  // Makes the three masters, the catalog's at the configured location.
  void make_databases(DatabaseState catalog, DatabaseState inventory, DatabaseState arrows) {
    for (const auto& path : {configured_catalog(), master(kInventory), master(kArrows)}) {
      if (exists(path)) fs::remove_file(path);
    }
    vxl_test::make_family_database(configured_catalog(), kCatalog, catalog);
    vxl_test::make_family_database(master(kInventory), kInventory, inventory);
    vxl_test::make_family_database(master(kArrows), kArrows, arrows);
  }

  ip::contracts::UserIdentity user_;
  std::string data_dir_, temp_, made_root_, configured_dir_;
  bool settings_made_ = false, temp_made_ = false;
  std::optional<Helper> shell_;
};

TEST_F(WindowsProgramEndToEnd, EligibleIneligibleAndUnknown) {
  // The catalog lives where the user's settings say, in Qt's string form.
  const auto added = reg({"add", kSettingsKey + "\\" + std::string(core::definitions::PROGRAM_NAME) + "\\" + kCatalog,
                          "/v", "db_path", "/t", "REG_SZ", "/d", configured_catalog(), "/f"});
  ASSERT_EQ(added.exit_code, 0u) << added.out << added.err;
  fs::write_file(fs::join(data_dir_, "vexlo.lock"), "");
  const auto folders_before = snapshot_folders(temp_);
  const std::string inventory_head = vxl_test::head_revision(kInventory);
  const std::string catalog_head = vxl_test::head_revision(kCatalog);

  const auto compatible = [&](const std::string& family, const std::string& path, const std::string& name) {
    return verdict(FindingCode::CURRENT, family, path, "The " + name + " database is compatible with this version.",
                   {family == kCatalog ? catalog_head : inventory_head});
  };
  const auto after_run = [&](const std::map<std::string, std::string>& before) {
    EXPECT_EQ(user_files(), before);
    // The check configures no logging: no log folder appears.
    EXPECT_FALSE(fs::lstat_if_exists(fs::join(data_dir_, "logs")));
    // Another test's run may still be removing its own folder.
    for (int i = 0; i < 40 && snapshot_folders(temp_) != folders_before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(snapshot_folders(temp_), folders_before);
  };

  {
    SCOPED_TRACE("eligible");
    make_databases(DatabaseState::current, DatabaseState::current, DatabaseState::current);
    const auto before = user_files();
    const CheckRun run = check();
    expect_document(run, {compatible(kCatalog, configured_catalog(), "Component Catalog"),
                          compatible(kInventory, master(kInventory), "Component Inventory"),
                          compatible(kArrows, master(kArrows), "Arrow Inventory")});
    EXPECT_EQ(run.process.exit_code, 0u);
    after_run(before);
  }
  {
    SCOPED_TRACE("ineligible");
    make_databases(DatabaseState::current, DatabaseState::future, DatabaseState::wrong_domain);
    const auto before = user_files();
    const CheckRun run = check();
    expect_document(
        run, {compatible(kCatalog, configured_catalog(), "Component Catalog"),
              verdict(FindingCode::FUTURE_OR_UNKNOWN_SCHEMA, kInventory, master(kInventory),
                      "The Component Inventory database was created or upgraded by a newer release. Installing this "
                      "older version would require a database downgrade, which is not supported.",
                      {"ffffffffffff"}),
              verdict(FindingCode::WRONG_DOMAIN_DATABASE, kArrows, master(kArrows),
                      "The Arrow Inventory database is not a valid database of this kind. Check the configured "
                      "location.",
                      {catalog_head}, "Revision belongs to a different database family.")});
    EXPECT_EQ(run.process.exit_code, 10u);
    after_run(before);
  }
  {
    SCOPED_TRACE("unknown: an empty database");
    make_databases(DatabaseState::current, DatabaseState::current, DatabaseState::empty);
    const auto before = user_files();
    const CheckRun run = check();
    expect_document(run, {compatible(kCatalog, configured_catalog(), "Component Catalog"),
                          compatible(kInventory, master(kInventory), "Component Inventory"),
                          verdict(FindingCode::EMPTY_DATABASE, kArrows, master(kArrows),
                                  "The Arrow Inventory database is empty. Restore your data or move the empty file "
                                  "aside, then retry.",
                                  {}, "Database file contains no tables.")});
    EXPECT_EQ(run.process.exit_code, 20u);
    after_run(before);
  }
  {
    SCOPED_TRACE("unknown: Vexlo is running");
    make_databases(DatabaseState::current, DatabaseState::current, DatabaseState::current);
    const auto before = user_files();
    Helper lock("WindowsProgramHelper.DISABLED_HoldDesktopLock");
    ASSERT_TRUE(lock.started()) << "the lock helper did not start";
    const CheckRun run = check(true);
    expect_document(run, {Finding{FindingCode::APPLICATION_RUNNING,
                                  "Vexlo is running. Save your work, close it, then retry.",
                                  std::nullopt,
                                  std::nullopt,
                                  std::nullopt,
                                  {},
                                  std::nullopt}});
    EXPECT_EQ(run.process.exit_code, 20u);
    after_run(before);
  }
}

// Run only by the test above, in a second process: holds the desktop
// application's lock on its lock file as the application does.
TEST(WindowsProgramHelper, DISABLED_HoldDesktopLock) {
  const char* dir = std::getenv("VXL_E2E_HELPER_DIR");
  ASSERT_NE(dir, nullptr);
  const std::string base = dir;
  const std::string lock_path = fs::join(core::utils::app_data_dir(false), "vexlo.lock");
  auto file = core::platform::LockableFile::open_existing(lock_path);
  if (!file) {
    fs::write_file(fs::join(base, "failed"), "");
    return;
  }
  try {
    file->try_lock(0, 1);
  } catch (...) {
    fs::write_file(fs::join(base, "failed"), "");
    return;
  }
  fs::write_file(fs::join(base, "ready"), "");
  wait_for({fs::join(base, "release")}, std::chrono::seconds(60));
  file->unlock(0, 1);
  file->close();
  fs::write_file(fs::join(base, "done"), "");
}

}  // namespace

#endif
