/*
 * Checks the digests and the path rule for resource files, then inventory_tree, which walks a
 * folder and records two digests per file while listing cache files apart. A missing tree counts
 * as empty, but a link, a stray file in a cache or a read error refuses the whole tree, so a
 * partial inventory is not returned. The tests lay out a small tree in a temporary folder and
 * compare the result or the refusal text. Read errors are raised through a scoped hook on the
 * listing and reading steps.
 */
#include "core/install_preflight/resources/inventory.hpp"

#include <gtest/gtest.h>

#include "core/install_preflight/resources/seams.hpp"
#include "core/utils/errors.hpp"
#include "resource_fixture.hpp"

namespace resources_test {
namespace {

using res::inventory_tree;
using res::TreeInventory;

// The ownership digest is taken after CRLF and lone CR have become LF, so a file keeps it when its
// line endings change. The exact digest sees the bytes as they are.
TEST(ResourceDigests, OwnershipDigestFoldsLineEndings) {
  const std::string crlf = "a\r\nb\n";
  const std::string lf = "a\nb\n";
  const std::string cr = "a\rb\r";
  EXPECT_EQ(owned(crlf), owned(lf));
  EXPECT_EQ(owned(cr), owned(lf));
  EXPECT_NE(sha(crlf), sha(lf));
  EXPECT_NE(sha(cr), sha(lf));
  // The first CR stands alone and the second belongs to the CRLF, which makes two line ends, not
  // one or three.
  EXPECT_EQ(owned("\r\r\n"), sha("\n\n"));
  EXPECT_EQ(owned(lf), sha(lf));
  EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ResourceDigests, DigestPattern) {
  const std::string good(64, 'a');
  EXPECT_TRUE(res::is_sha256_text(good));
  EXPECT_TRUE(res::is_sha256_text("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(res::is_sha256_text(std::string(64, 'A')));
  EXPECT_FALSE(res::is_sha256_text(std::string(63, 'a')));
  EXPECT_FALSE(res::is_sha256_text(std::string(65, 'a')));
  // 65 characters, the last a newline; a pattern whose end anchor tolerates a final line end would
  // let it through.
  EXPECT_FALSE(res::is_sha256_text(good + "\n"));
  EXPECT_FALSE(res::is_sha256_text(std::string(63, 'a') + "g"));
}

TEST(ResourcePathRule, AcceptsAndRefuses) {
  // Names are judged part by part: "." and ".." are refused, but "..." and ".hidden" are ordinary
  // names. Spaces and letters outside ASCII are allowed.
  for (const char* name : {"a/b.txt", "env.py", "a b/c", "d\xc3\xa9j\xc3\xa0/x", ".../x", ".hidden"}) {
    EXPECT_EQ(res::safe_relative(name), name);
  }
  // The second text is the name as Python's repr would quote it: backslash and tab are escaped,
  // and a name with an apostrophe gets double quotes. "it's/" and the tab row are refused for
  // their trailing slash; they are here for the quoting.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "''"},          {"/a", "'/a'"},     {"a\\b", "'a\\\\b'"}, {"D:/a", "'D:/a'"},
      {"a//b", "'a//b'"},  {"a/", "'a/'"},     {"./a", "'./a'"},     {"../a", "'../a'"},
      {"a/../b", "'a/../b'"}, {"it's/", "\"it's/\""}, {"a\tb/", "'a\\tb/'"},
  };
  for (const auto& [name, quoted] : refused) {
    try {
      res::safe_relative(name);
      // Does not end the test, so the remaining names are still tried.
      ADD_FAILURE() << "accepted " << name;
    } catch (const res::ResourceManifestError& e) {
      EXPECT_EQ(e.message(), "Unsafe resource path in manifest: " + quoted);
    }
  }
}

class InventoryTest : public ::testing::Test {
 protected:
  TempFolder tmp;
};

TEST_F(InventoryTest, MissingRootOrParentIsEmpty) {
  EXPECT_EQ(inventory_tree(tmp.path("absent")), TreeInventory{});
  // A missing parent is treated like a missing root, not as a read error.
  EXPECT_EQ(inventory_tree(tmp.path("absent/deeper/tree")), TreeInventory{});
}

TEST_F(InventoryTest, RootThatIsAFileRefuses) {
  const std::string root = tmp.write("tree", "x");
  EXPECT_EQ(refusal_of([&] { inventory_tree(root); }), "Resource folder is not a directory: " + root);
}

// Folders leave no trace in an inventory, so a tree of empty folders equals an absent one.
TEST_F(InventoryTest, EmptyFoldersAddNothing) {
  tmp.folder("tree/a/b");
  tmp.folder("tree/c");
  EXPECT_EQ(inventory_tree(tmp.path("tree")), TreeInventory{});
}

TEST_F(InventoryTest, RecordsFilesAndSetsCachesApart) {
  tmp.write("tree/env.py", "a\r\nb\n");
  tmp.write("tree/versions/1.py", "one\n");
  tmp.write("tree/loose.pyc", "compiled outside a cache\n");
  tmp.write("tree/b/__pycache__/z.pyc", "z");
  tmp.write("tree/a/__pycache__/y.pyc", "y");
  // What counts is the folder that directly holds the file, so this one is recorded as an ordinary
  // file even below a cache.
  tmp.write("tree/a/__pycache__/deeper/w.pyc", "w");  // not itself a cache folder
  tmp.write("tree/__PYCACHE__/v.txt", "v");           // case-sensitive name
  const TreeInventory inv = inventory_tree(tmp.path("tree"));
  // b was written before a, yet the list comes out sorted.
  EXPECT_EQ(inv.caches, (std::vector<std::string>{"a/__pycache__/y.pyc", "b/__pycache__/z.pyc"}));
  ASSERT_EQ(inv.files.size(), 5u);
  // The exact digest comes first and keeps the CRLF; the ownership digest equals that of the LF
  // text.
  EXPECT_EQ(inv.files.at("env.py"), (res::DigestPair{sha("a\r\nb\n"), owned("a\nb\n")}));
  EXPECT_TRUE(inv.files.contains("loose.pyc"));
  EXPECT_TRUE(inv.files.contains("a/__pycache__/deeper/w.pyc"));
  EXPECT_TRUE(inv.files.contains("__PYCACHE__/v.txt"));
  EXPECT_EQ(inv.exact().at("versions/1.py"), sha("one\n"));
}

// The cache rule looks at folders below the root. If it applied to the root as well, x.txt would
// be refused as an unexpected file in a cache.
TEST_F(InventoryTest, RootNamedLikeACacheIsNoCache) {
  tmp.write("__pycache__/x.txt", "x");
  const TreeInventory inv = inventory_tree(tmp.path("__pycache__"));
  EXPECT_TRUE(inv.caches.empty());
  EXPECT_TRUE(inv.files.contains("x.txt"));
}

TEST_F(InventoryTest, UnexpectedFilesInCacheRefuse) {
  // The extension is compared with its case, so "m.PYC" is as unexpected as a text file.
  for (const char* name : {"notes.txt", "m.PYC"}) {
    // A new folder per name, so the file of the first round cannot cause the second refusal.
    TempFolder t;
    const std::string file = t.write(std::string("tree/versions/__pycache__/") + name, "x");
    EXPECT_EQ(refusal_of([&] { inventory_tree(t.path("tree")); }), "Unexpected file in cache: " + file);
  }
}

TEST_F(InventoryTest, LinksRefuse) {
  const std::string outside = tmp.write("outside/f.py", "x");
  tmp.write("tree/env.py", "x");
  if (!make_folder_link(tmp.path("outside"), tmp.path("tree/sub"))) GTEST_SKIP() << "no folder links here";
  EXPECT_EQ(refusal_of([&] { inventory_tree(tmp.path("tree")); }),
            "Linked resource folder: " + tmp.path("tree/sub"));
  // A link into the same tree refuses too.
  stdfs::remove(tmp.path("tree/sub"));
  // Following this link would record the same files under two paths.
  tmp.folder("tree/real");
  ASSERT_TRUE(make_folder_link(tmp.path("tree/real"), tmp.path("tree/again")));
  EXPECT_EQ(refusal_of([&] { inventory_tree(tmp.path("tree")); }),
            "Linked resource folder: " + tmp.path("tree/again"));
  // The root itself.
  ASSERT_TRUE(make_folder_link(tmp.path("tree"), tmp.path("linked-root")));
  // The tree still contains the refused link "again", but the message names the root, so the root
  // is checked before its content.
  EXPECT_EQ(refusal_of([&] { inventory_tree(tmp.path("linked-root")); }),
            "Linked resource folder: " + tmp.path("linked-root"));
}

TEST_F(InventoryTest, FileLinksAndBrokenLinksAreNoOrdinaryFiles) {
  const std::string outside = tmp.write("outside.py", "x");
  tmp.folder("tree");
  if (!make_file_link(outside, tmp.path("tree/link.py"))) GTEST_SKIP() << "no file links here";
  EXPECT_EQ(refusal_of([&] { inventory_tree(tmp.path("tree")); }), "Not an ordinary file: " + tmp.path("tree/link.py"));
  stdfs::remove(tmp.path("tree/link.py"));
  // A link to nothing is refused and not passed over as a missing file.
  ASSERT_TRUE(make_file_link(tmp.path("nowhere"), tmp.path("tree/broken")));
  EXPECT_EQ(refusal_of([&] { inventory_tree(tmp.path("tree")); }), "Not an ordinary file: " + tmp.path("tree/broken"));
}

TEST_F(InventoryTest, FolderThatCannotBeListedRefusesEverything) {
  tmp.write("tree/env.py", "x");
  tmp.write("tree/locked/a.py", "a");
  const std::string locked = tmp.path("tree/locked");
  res::seams::ScopedHook hook([&](res::seams::Point point, const std::string& path) {
    // Listing fails for this folder alone. env.py stays readable, and still no inventory comes
    // back.
    if (point == res::seams::Point::list_folder && path == locked) {
      core::utils::throw_errno(EACCES, path);
    }
  });
  const std::string message = refusal_of([&] { inventory_tree(tmp.path("tree")); });
  // The message opens with the root of the tree; the folder that failed is named in the system's
  // text after it.
  EXPECT_EQ(message.rfind("Cannot completely read installer-owned folder " + tmp.path("tree") + ": ", 0), 0u)
      << message;
  EXPECT_NE(message.find(locked), std::string::npos);
}

TEST_F(InventoryTest, FileThatCannotBeReadRefusesWithCause) {
  tmp.write("tree/env.py", "x");
  res::seams::ScopedHook hook([&](res::seams::Point point, const std::string& path) {
    // The hook ignores the path, so the first file whose content is read fails.
    if (point == res::seams::Point::read_content) core::utils::throw_errno(EACCES, path);
  });
  try {
    inventory_tree(tmp.path("tree"));
    FAIL();
  } catch (const res::ResourceRefusedError& e) {
    EXPECT_EQ(e.message().rfind("Cannot completely read installer-owned folder ", 0), 0u);
    // The system error stays attached to the refusal, so a caller can still find out why the read
    // failed.
    EXPECT_TRUE(e.cause());
  }
}

}  // namespace
}  // namespace resources_test
