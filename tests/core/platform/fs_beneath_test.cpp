/*
 * Checks the removal of a file named by a root and a list of path parts, where no folder on the
 * way may be a link. Two kinds of outcome are told apart: a missing entry throws, while a link is
 * reported in the result's status and leaves everything in place. The tests build real folders and
 * links in a temporary folder, and skip where links cannot be made.
 */
#include "core/platform/fs_beneath.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/install_preflight/resources/resource_fixture.hpp"

namespace {

namespace fs = core::platform::fs;
using Status = fs::RemoveBeneathResult::Status;
using resources_test::TempFolder;

TEST(RemoveFileBeneath, RemovesOnlyTheFile) {
  TempFolder tmp;
  tmp.write("root/a/b/file.txt", "x");
  tmp.write("root/a/b/other.txt", "y");
  const auto result = fs::remove_file_beneath(tmp.path("root"), {"a", "b", "file.txt"});
  EXPECT_EQ(result.status, Status::removed);
  EXPECT_FALSE(tmp.exists("root/a/b/file.txt"));
  EXPECT_TRUE(tmp.exists("root/a/b/other.txt"));
}

TEST(RemoveFileBeneath, MissingFileIsAnOsError) {
  TempFolder tmp;
  tmp.folder("root/a");
  EXPECT_THROW(fs::remove_file_beneath(tmp.path("root"), {"a", "gone.txt"}), core::utils::FileNotFoundError);
  EXPECT_THROW(fs::remove_file_beneath(tmp.path("root"), {"nope", "gone.txt"}), core::utils::FileNotFoundError);
}

TEST(RemoveFileBeneath, ReportsLinksOnTheWayWithoutEnteringThem) {
  TempFolder tmp;
  tmp.write("outside/b/file.txt", "x");
  tmp.folder("root");
  if (!resources_test::make_folder_link(tmp.path("outside"), tmp.path("root/a"))) GTEST_SKIP() << "no links";
  auto result = fs::remove_file_beneath(tmp.path("root"), {"a", "b", "file.txt"});
  EXPECT_EQ(result.status, Status::linked_folder);
  // Depth counts from the root: 0 is the root itself and 1 the first part, here "a".
  EXPECT_EQ(result.depth, 1u);
  // Making a link has already worked above, so a failure now is an error and no reason to skip.
  ASSERT_TRUE(resources_test::make_folder_link(tmp.path("root"), tmp.path("linked-root")));
  result = fs::remove_file_beneath(tmp.path("linked-root"), {"a", "b", "file.txt"});
  EXPECT_EQ(result.status, Status::linked_folder);
  EXPECT_EQ(result.depth, 0u);
  EXPECT_TRUE(tmp.exists("outside/b/file.txt"));
}

TEST(RemoveFileBeneath, FileThatIsALinkIsLeft) {
  TempFolder tmp;
  tmp.write("outside.txt", "x");
  tmp.folder("root");
  if (!resources_test::make_file_link(tmp.path("outside.txt"), tmp.path("root/file.txt"))) GTEST_SKIP() << "no links here";
  // A link in the last position gets a status of its own, and neither the link nor its target is
  // removed.
  EXPECT_EQ(fs::remove_file_beneath(tmp.path("root"), {"file.txt"}).status, Status::changed_file);
  EXPECT_TRUE(tmp.exists("root/file.txt"));
  EXPECT_TRUE(tmp.exists("outside.txt"));
}

}  // namespace
