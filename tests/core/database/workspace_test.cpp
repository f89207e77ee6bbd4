/*
 * Checks how the path of a working copy follows from its master's path: the last extension gives
 * way to ".work.sqlite", and the folder is made absolute with links resolved.
 */
#include "core/database/workspace.hpp"

#include <gtest/gtest.h>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "support/scratch_dir.hpp"

namespace fs = core::platform::fs;
using core::database::workspace::workspace_work_path;

TEST(WorkspaceWorkPath, NameRule) {
  test_support::ScratchDir dir;
  // Only the last extension goes, so "set.old.sqlite" keeps ".old". A leading dot starts no
  // extension, and a trailing dot stays, which gives two dots in a row.
  const std::pair<const char*, const char*> cases[] = {
      {"catalog.db", "catalog.work.sqlite"},       {"main.sqlite", "main.work.sqlite"},
      {"archive", "archive.work.sqlite"},          {"set.old.sqlite", "set.old.work.sqlite"},
      {"main.work.sqlite", "main.work.work.sqlite"}, {".hidden", ".hidden.work.sqlite"},
      {"trailing.", "trailing..work.sqlite"},
  };
  for (const auto& [master, work] : cases) {
    // Windows drops a name's trailing dots when it makes a path absolute.
    if (test_support::kWindowsBuild && std::string_view(master) == "trailing.") continue;
    EXPECT_EQ(workspace_work_path(dir.path(master)), dir.path(work)) << master;
  }
  // Absolute, and the same for the same master.
  const std::string relative = workspace_work_path("ArrowInventory.db");
  EXPECT_TRUE(fs::is_absolute(relative));
  EXPECT_EQ(fs::file_name(relative), "ArrowInventory.work.sqlite");
  EXPECT_EQ(workspace_work_path("ArrowInventory.db"), relative);
  // A root has no file name to derive from.
  EXPECT_THROW(workspace_work_path(test_support::kWindowsBuild ? "C:\\" : "/"), core::utils::ValueError);
}

TEST(WorkspaceWorkPath, LiesInTheResolvedFolder) {
  test_support::ScratchDir dir;
  fs::make_directory(dir.path("real"));
  try {
    fs::create_symlink(dir.path("real"), dir.path("linked"), true);
  } catch (const core::utils::OSError& e) {
    GTEST_SKIP() << "symbolic links cannot be created here: " << e.what();
  }
  // A master reached through a link and directly gets the same working copy, so the two routes
  // cannot end up with separate edits.
  EXPECT_EQ(workspace_work_path(dir.path("linked/ArrowInventory.db")), dir.path("real/ArrowInventory.work.sqlite"));
}
