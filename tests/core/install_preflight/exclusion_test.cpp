/*
 * Exercises a guard that holds the first byte of a lock file while a scope runs, and the error it
 * raises when another handle already has that byte. The tests use scratch folders, where a
 * LockableFile on the same path either plays the running application or probes whether the byte is
 * free. The two-process test starts this same program with a filter for the disabled helper. The
 * two then signal through marker files in the shared folder, in the order ready, release, done.
 */
#include "core/install_preflight/exclusion.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "core/platform/file_lock.hpp"
#include "core/platform/fs.hpp"
#include "support/scratch_dir.hpp"

namespace ex = core::install_preflight::exclusion;
namespace fs = core::platform::fs;
using core::platform::LockableFile;
using test_support::ScratchDir;

namespace {

// Polls every 25 ms against the steady clock, so a change of the system time cannot stretch or cut
// the wait. With a limit of zero the path is not looked at and the result is false.
bool wait_for(const std::string& path, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::lstat_if_exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Replaces a value that is already set. It has to run before std::system, because the child
// process gets its environment at the start.
void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

}  // namespace

TEST(InitiatingUserExclusion, AbsentLockFileIsNeverCreated) {
  ScratchDir dir;
  // The first path lacks only the file, the second also its folder; both must be accepted without
  // a lock.
  for (const std::string& path : {dir.path("vexlo.lock"), dir.path("missing-folder/vexlo.lock")}) {
    SCOPED_TRACE(path);
    {
      ex::InitiatingUserExclusion window(path);
      EXPECT_EQ(window.state(), (ex::ExclusionState{path, false}));
      window.release();
    }
    EXPECT_FALSE(fs::lstat_if_exists(path));
  }
  // A count of zero also proves that missing-folder was not made along the way.
  EXPECT_EQ(fs::list_directory(dir.path()).size(), 0u);
  EXPECT_EQ(ex::LOCK_FILENAME, "vexlo.lock");
}

TEST(InitiatingUserExclusion, EmptyLockFileIsLockedAndReleased) {
  ScratchDir dir;
  const std::string path = dir.path("vexlo.lock");
  fs::write_file(path, "");
  // Size and time from before the lock; holding it must not write to the file.
  const auto before = fs::lstat(path);
  ex::initiating_user_exclusion(path, [&](const ex::ExclusionState& state) {
    EXPECT_TRUE(state.lock_held);
    // Another handle, even in this process, is refused meanwhile.
    auto other = LockableFile::open_existing(path);
    // Returns from the lambda only, so the checks after the guarded call still run.
    ASSERT_TRUE(other);
    // The arguments are the offset and the length. Byte 0 of an empty file lies past its end and
    // can still be locked.
    EXPECT_THROW(other->try_lock(0, 1), core::utils::OSError);
  });
  const auto after = fs::lstat(path);
  EXPECT_EQ(after.size, 0u);
  EXPECT_EQ(after.mtime_ns, before.mtime_ns);
  // Released: a second entry succeeds.
  const bool held = ex::initiating_user_exclusion(path, [](const ex::ExclusionState& s) { return s.lock_held; });
  EXPECT_TRUE(held);
}

TEST(InitiatingUserExclusion, LockHeldThroughAnotherHandleMeansRunning) {
  ScratchDir dir;
  const std::string path = dir.path("vexlo.lock");
  fs::write_file(path, "pid");
  auto holder = LockableFile::open_existing(path);
  ASSERT_TRUE(holder);
  holder->try_lock(0, 1);
  try {
    ex::InitiatingUserExclusion window(path);
    FAIL() << "entered while the application holds the lock";
  } catch (const ex::ApplicationRunningError& e) {
    EXPECT_STREQ(e.type_name(), "ApplicationRunningError");
    // Must be an ASSERT: rethrowing a null exception_ptr below would be undefined behaviour.
    ASSERT_TRUE(e.cause());
    try {
      std::rethrow_exception(e.cause());
    } catch (const core::utils::OSError& cause) {
      EXPECT_EQ(e.message(), cause.message());
    }
    if (test_support::kWindowsBuild) {
      // rfind with position 0 matches only at the start, so this is a prefix test.
      EXPECT_EQ(e.message().rfind("[WinError 33] ", 0), 0u) << e.message();
    }
  }
  // Has to come before the next entry, which would otherwise be refused by this holder.
  holder->unlock(0, 1);
  // The failed attempt left nothing open or locked behind.
  ex::InitiatingUserExclusion again(path);
  EXPECT_TRUE(again.state().lock_held);
  again.release();
  EXPECT_EQ(fs::read_file(path), "pid");
}

TEST(InitiatingUserExclusion, LockOnAnotherByteDoesNotConflict) {
  ScratchDir dir;
  const std::string path = dir.path("vexlo.lock");
  fs::write_file(path, "");
  auto holder = LockableFile::open_existing(path);
  ASSERT_TRUE(holder);
  // Takes byte 1, while the guard wants byte 0, so both locks can exist side by side.
  holder->try_lock(1, 1);
  ex::InitiatingUserExclusion window(path);
  EXPECT_TRUE(window.state().lock_held);
  window.release();
}

TEST(InitiatingUserExclusion, ErrorInsideTheScopeReleasesFirst) {
  ScratchDir dir;
  const std::string path = dir.path("vexlo.lock");
  fs::write_file(path, "");
  EXPECT_THROW(ex::initiating_user_exclusion(path, [](const ex::ExclusionState&) { throw std::logic_error("x"); }),
               std::logic_error);
  auto other = LockableFile::open_existing(path);
  ASSERT_TRUE(other);
  // Throws if the byte is still taken, which fails the test without an EXPECT.
  other->try_lock(0, 1);  // free again
}

TEST(InitiatingUserExclusion, FolderInPlaceOfTheFileIsNotRunning) {
  ScratchDir dir;
  fs::make_directory(dir.path("vexlo.lock"));
  try {
    ex::InitiatingUserExclusion window(dir.path("vexlo.lock"));
    FAIL() << "a folder was opened as the lock file";
  } catch (const ex::ApplicationRunningError&) {
    FAIL() << "a folder was reported as the running application";
  } catch (const core::utils::OSError& e) {
    // An absent lock file is accepted silently, so a folder must not be reported under the type
    // name of a missing file.
    EXPECT_NE(std::string(e.type_name()), "FileNotFoundError");
  }
}

// The lock held by a second process: this test program itself, running the
// helper below.
TEST(InitiatingUserExclusion, LockHeldBySecondProcess) {
  ScratchDir dir;
  const std::string path = dir.path("vexlo.lock");
  fs::write_file(path, "");
  std::string exe = fs::join(fs::executable_directory(), test_support::kWindowsBuild ? "vxl_tests.exe" : "vxl_tests");
  if (!fs::lstat_if_exists(exe)) GTEST_SKIP() << "the test program is not at " << exe;
  set_env("VXL_LOCK_HELPER_DIR", dir.path());
  const std::string args = " --gtest_also_run_disabled_tests --gtest_filter=LockHelper.DISABLED_HoldLock";
  // The empty quotes after start fill its window title; without them the quoted program path would
  // be taken as the title. Both forms run in the background so that std::system returns while the
  // helper still holds the lock.
  const std::string command = test_support::kWindowsBuild
                                  ? "start \"\" /b \"" + exe + "\"" + args + " >NUL 2>&1"
                                  : "\"" + exe + "\"" + args + " >/dev/null 2>&1 &";
  // Zero says only that the shell launched the command; the ready marker tells when the lock is
  // taken.
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(wait_for(dir.path("ready"), std::chrono::seconds(30))) << "the helper did not take the lock";
  try {
    ex::InitiatingUserExclusion window(path);
    ADD_FAILURE() << "entered while another process holds the lock";
  } catch (const ex::ApplicationRunningError& e) {
    if (test_support::kWindowsBuild) {
      EXPECT_EQ(e.message().rfind("[WinError 33] ", 0), 0u) << e.message();
    }
  }
  fs::write_file(dir.path("release"), "");
  ASSERT_TRUE(wait_for(dir.path("done"), std::chrono::seconds(30)));
  // The helper writes done just before it ends, so the pause gives its process time to exit.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ex::InitiatingUserExclusion after(path);
  EXPECT_TRUE(after.state().lock_held);
  after.release();
}

// Run only by the test above, in a second process.
TEST(LockHelper, DISABLED_HoldLock) {
  const char* dir = std::getenv("VXL_LOCK_HELPER_DIR");
  // Fails here when the disabled tests are run by hand without the variable.
  ASSERT_NE(dir, nullptr);
  const std::string base = dir;
  auto file = LockableFile::open_existing(fs::join(base, "vexlo.lock"));
  ASSERT_TRUE(file);
  file->try_lock(0, 1);
  // Written only after the lock succeeded, since the parent tries its own entry as soon as it sees
  // this.
  fs::write_file(fs::join(base, "ready"), "");
  // The result is ignored on purpose: after 30 seconds the lock is given up even if the parent
  // never answered.
  wait_for(fs::join(base, "release"), std::chrono::seconds(30));
  file->unlock(0, 1);
  file->close();
  fs::write_file(fs::join(base, "done"), "");
}
