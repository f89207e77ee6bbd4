/*
 * Checks exclusive folder creation, deletion of a whole tree, refusal to delete through a link,
 * and random text drawn from a given alphabet. Each file system case works in its own TempDir, so
 * the cases don't depend on one another.
 */
#include "core/platform/private_folder.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/install_preflight/snapshot_test_support.hpp"
#include "core/utils/errors.hpp"

namespace fs = core::platform::fs;
namespace pf = core::platform::private_folder;
using namespace snapshot_test;

namespace {

TEST(PrivateFolder, CreationIsExclusive) {
  TempDir tmp;
  const std::string path = tmp / "mine";
  pf::create_private_directory(path);
  EXPECT_TRUE(fs::lstat(path).is_directory());
  // An existing folder is an error here, so a call that returns normally tells the caller that it
  // made the folder itself.
  EXPECT_THROW(pf::create_private_directory(path), core::utils::FileExistsError);
}

TEST(PrivateFolder, RemoveTreeRemovesNestedContent) {
  TempDir tmp;
  const std::string root = tmp / "tree";
  fs::make_directory(root);
  fs::make_directories(fs::join(fs::join(root, "a"), "b"));
  fs::make_directory(fs::join(root, "empty"));
  write_bytes(fs::join(root, "top.txt"), "1");
  write_bytes(fs::join(fs::join(fs::join(root, "a"), "b"), "deep.txt"), "2");
  pf::remove_tree(root);
  EXPECT_FALSE(exists(root));
  EXPECT_THROW(pf::remove_tree(root), core::utils::FileNotFoundError);
}

TEST(PrivateFolder, RemoveTreeRefusesALinkAsTheFolder) {
  TempDir tmp;
  const std::string target = tmp / "target";
  fs::make_directory(target);
  write_bytes(fs::join(target, "keep.txt"), "keep");
  try {
    fs::create_symlink(target, tmp / "link", true);
  } catch (const core::utils::OSError& e) {
    // A platform or account may not permit links, which says nothing about remove_tree, so the
    // case is skipped.
    GTEST_SKIP() << "no symbolic links here: " << e.message();
  }
  EXPECT_THROW(pf::remove_tree(tmp / "link"), core::utils::OSError);
  // The refusal must come before any deletion, so the file behind the link has to survive.
  EXPECT_EQ(read_bytes(fs::join(target, "keep.txt")), "keep");
}

TEST(PrivateFolder, RandomCharactersComeFromTheAlphabet) {
  const std::string alphabet = "abc_";
  std::set<char> seen;
  const std::string text = pf::random_characters(400, alphabet);
  ASSERT_EQ(text.size(), 400u);
  for (char c : text) {
    EXPECT_NE(alphabet.find(c), std::string::npos);
    seen.insert(c);
  }
  // With 400 draws over four characters, missing one of them is practically impossible.
  EXPECT_EQ(seen.size(), alphabet.size());
  EXPECT_NE(pf::random_characters(8, "abcdefghijklmnopqrstuvwxyz0123456789_"),
            pf::random_characters(8, "abcdefghijklmnopqrstuvwxyz0123456789_"));
}

}  // namespace
