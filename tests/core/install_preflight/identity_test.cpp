/*
 * Tests how the initiating user is found by comparing the process's own token with that of the
 * interactive shell. A table of cases feeds the resolver fake system calls and covers its answers
 * and refusals on any platform. Further tests use the real system: outside Windows a refusal is
 * expected, and on Windows the desktop's shell window is used or, if there is none, one hosted by
 * a second copy of this program. That helper and its parent coordinate through marker files in a
 * scratch folder.
 */
#include "core/install_preflight/identity.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <thread>

#include "core/platform/fs.hpp"
#include "support/scratch_dir.hpp"

namespace id = core::install_preflight::identity;
namespace pi = core::platform::process_identity;
namespace fs = core::platform::fs;

namespace {

// SID, profile folder and elevation, the baseline that the cases below vary one field at a time or
// replace.
const pi::TokenIdentity kUser{"S-1-5-21-1-2-3-1001", "C:\\Users\\ada", false};

// Being noreturn lets the lambdas below end in this call although they declare a return type.
[[noreturn]] void denied() { core::utils::throw_winerror(5); }

// Waits until one of the paths exists; false after `limit`.
[[maybe_unused]]
bool wait_for(std::initializer_list<std::string> paths, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& p : paths) {
      // The caller is not told which path appeared and has to look again itself.
      if (fs::lstat_if_exists(p)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

}  // namespace

TEST(ResolveInitiatingUser, Procedure) {
  // The system's wording for error 5 is taken from a live exception, since it can vary between
  // machines. The prefix is cut off and put back, which gives "Windows identity query failed:
  // [WinError 5] " plus that wording.
  const std::string denied_text = "Windows identity query failed: [WinError 5] " + [] {
    try {
      denied();
    } catch (const core::utils::OSError& e) {
      return e.message().substr(std::string("[WinError 5] ").size());
    }
  }();
  const std::string differs =
      "Checker token differs from the interactive shell user; it must run as the initiating (pre-elevation) user.";
  struct Case {
    const char* name;
    id::IdentitySystem system;
    // Empty when the resolver must refuse; then error holds the exact message.
    std::optional<id::UserIdentity> expected;
    std::string error;
  };
  const auto own = [](pi::TokenIdentity t) { return [t] { return t; }; };
  const auto shell_pid = [] { return std::optional<std::uint32_t>(4242); };
  const auto shell_is = [](pi::TokenIdentity t) {
    return [t](std::uint32_t pid) -> std::optional<pi::TokenIdentity> {
      // Proves that the process id from the shell query is the one passed on to the token query.
      EXPECT_EQ(pid, 4242u);
      return t;
    };
  };
  pi::TokenIdentity elevated_shell = kUser;
  elevated_shell.elevated = true;
  pi::TokenIdentity unknown_elevation = kUser;
  // Elevation has a third state, unknown, which must reach the result as unknown and not as false.
  unknown_elevation.elevated.reset();
  pi::TokenIdentity other_user{"S-1-5-21-1-2-3-500", "C:\\Users\\admin", true};
  pi::TokenIdentity other_case = kUser;
  // Differs only in Users against users; the comparison is exact, so this counts as another user.
  other_case.profile = "C:\\users\\ada";

  // Each system lists three calls in order: own token, shell process id, token of that process. An
  // elevated shell beside a plain own token still resolves, with elevation false, because only SID
  // and profile are compared and the flag comes from the own token.
  const std::vector<Case> cases = {
      {"same user", {own(kUser), shell_pid, shell_is(kUser)}, id::UserIdentity{kUser.sid, kUser.profile, false}, ""},
      {"only the own elevation counts", {own(kUser), shell_pid, shell_is(elevated_shell)},
       id::UserIdentity{kUser.sid, kUser.profile, false}, ""},
      {"elevation unknown", {own(unknown_elevation), shell_pid, shell_is(kUser)},
       id::UserIdentity{kUser.sid, kUser.profile, std::nullopt}, ""},
      {"another administrator's token", {own(other_user), shell_pid, shell_is(kUser)}, std::nullopt, differs},
      {"profile differing in letter case", {own(kUser), shell_pid, shell_is(other_case)}, std::nullopt, differs},
      {"no shell window", {own(kUser), [] { return std::optional<std::uint32_t>(); }, shell_is(kUser)},
       std::nullopt, "No interactive shell found for this session."},
      {"shell process cannot be opened",
       {own(kUser), shell_pid, [](std::uint32_t) { return std::optional<pi::TokenIdentity>(); }}, std::nullopt,
       "Cannot inspect the interactive shell identity."},
      {"own token query fails", {[]() -> pi::TokenIdentity { denied(); }, shell_pid, shell_is(kUser)}, std::nullopt,
       denied_text},
      {"shell token query fails",
       {own(kUser), shell_pid, [](std::uint32_t) -> std::optional<pi::TokenIdentity> { denied(); }}, std::nullopt,
       denied_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const auto user = id::resolve_initiating_user(c.system);
      ASSERT_TRUE(c.expected) << "resolved where it should refuse";
      EXPECT_EQ(user, *c.expected);
    } catch (const id::IdentityError& e) {
      // Reached with an expected identity, this reports a refusal that should not have happened.
      EXPECT_FALSE(c.expected) << e.what();
      EXPECT_EQ(e.message(), c.error);
      EXPECT_STREQ(e.type_name(), "IdentityError");
      // A system error is kept as the cause.
      EXPECT_EQ(static_cast<bool>(e.cause()), c.error == denied_text);
    }
  }
}

TEST(ResolveInitiatingUser, RefusesOutsideWindows) {
  if (test_support::kWindowsBuild) GTEST_SKIP() << "this is Windows";
  try {
    // Without an argument the resolver uses the real system instead of fakes.
    id::resolve_initiating_user();
    FAIL() << "resolved outside Windows";
  } catch (const id::IdentityError& e) {
    EXPECT_EQ(e.message(), "The initiating Windows user can only be resolved on Windows.");
  }
}

TEST(ResolveInitiatingUser, OwnTokenOnWindows) {
  if (!test_support::kWindowsBuild) GTEST_SKIP() << "process tokens are Windows's";
  const auto own = pi::own_identity();
  EXPECT_EQ(own.sid.rfind("S-1-5-", 0), 0u) << own.sid;
  EXPECT_TRUE(fs::is_absolute(own.profile)) << own.profile;
  EXPECT_TRUE(own.elevated.has_value());
  EXPECT_EQ(pi::own_identity(), own);
}

// Against the desktop's shell window. Without one the resolver refuses; a
// helper process (this program) that makes its window the shell window gives
// one owned by the same user, when there is a display.
TEST(ResolveInitiatingUser, AgainstTheShellWindow) {
#ifndef _WIN32
  GTEST_SKIP() << "shell windows are Windows's";
#else
  // With no shell window the refusal is checked first, before a helper changes that state.
  if (!pi::shell_owner_process_id()) {
    try {
      id::resolve_initiating_user();
      FAIL() << "resolved without a shell window";
    } catch (const id::IdentityError& e) {
      EXPECT_EQ(e.message(), "No interactive shell found for this session.");
    }
  }
  test_support::ScratchDir dir;
  // Stays false when the desktop has its own shell, so no helper is signalled at the end.
  bool hosted = false;
  if (!pi::shell_owner_process_id()) {
    const std::string exe = fs::join(fs::executable_directory(), "vxl_tests.exe");
    // Set before the start command, because the helper reads its folder from the inherited
    // environment.
    _putenv_s("VXL_SHELL_HELPER_DIR", dir.path().c_str());
    const std::string command = "start \"\" /b \"" + exe +
                                "\" --gtest_also_run_disabled_tests --gtest_filter=ShellHelper.DISABLED_HostShellWindow"
                                " >NUL 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const bool answered = wait_for({dir.path("ready"), dir.path("failed")}, std::chrono::seconds(20));
    // A timeout and a failed marker both count as not hosted; waiting on failed as well avoids
    // sitting out the full 20 seconds.
    hosted = answered && !fs::lstat_if_exists(dir.path("failed"));
    if (!hosted) {
      // Left even when skipping, so a helper that comes up late finds its release marker.
      fs::write_file(dir.path("release"), "");
      GTEST_SKIP() << "no shell window can be made here (no display?)";
    }
  }
  const auto user = id::resolve_initiating_user();
  const auto own = pi::own_identity();
  EXPECT_EQ(user, (id::UserIdentity{own.sid, own.profile, own.elevated}));
  if (hosted) {
    fs::write_file(dir.path("release"), "");
    // Keeps the test from ending while the helper still uses the folder.
    wait_for({dir.path("done")}, std::chrono::seconds(20));
  }
#endif
}

// Run only by the test above, in a second process.
TEST(ShellHelper, DISABLED_HostShellWindow) {
  const char* dir = std::getenv("VXL_SHELL_HELPER_DIR");
  ASSERT_NE(dir, nullptr);
  const std::string base = dir;
  // Ready is not written in this function: its path is handed over together with that of release.
  // A false result becomes the failed marker, and done follows only after a successful call
  // returns.
  if (!pi::host_shell_window(fs::join(base, "ready"), fs::join(base, "release"))) {
    fs::write_file(fs::join(base, "failed"), "");
    return;
  }
  fs::write_file(fs::join(base, "done"), "");
}
