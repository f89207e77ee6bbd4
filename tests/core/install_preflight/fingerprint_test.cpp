/*
 * Checks the record taken of a path before and after changes, and the names built for a database's
 * companion files. Fingerprints are compared as whole values, so equal means unchanged and a
 * default one means absent. Links are described as themselves, and errors other than absence must
 * come through as exceptions.
 */
#include <gtest/gtest.h>

#include "core/install_preflight/snapshot.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "support/scratch_dir.hpp"

namespace snap = core::install_preflight::snapshot;
namespace fs = core::platform::fs;

TEST(Fingerprint, OfPathsOfEveryKind) {
  test_support::ScratchDir dir;
  EXPECT_EQ(snap::fingerprint(dir.path("absent.db")), snap::Fingerprint{});
  EXPECT_EQ(snap::fingerprint(dir.path("no-folder/absent.db")), snap::Fingerprint{});

  fs::write_file(dir.path("a.db"), "12345");
  const auto file = snap::fingerprint(dir.path("a.db"));
  EXPECT_TRUE(file.exists);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.is_regular, true);
  EXPECT_TRUE(file.mtime_ns.has_value());
  // An unset inode passes; a stored zero does not.
  EXPECT_NE(file.inode, std::optional<std::uint64_t>(0));
  EXPECT_EQ(snap::fingerprint(dir.path("a.db")), file);  // unchanged

  // The size grows from 5 to 6, so the difference does not depend on how fine the file times are.
  fs::write_file(dir.path("a.db"), "123456");
  EXPECT_NE(snap::fingerprint(dir.path("a.db")), file);

  fs::make_directory(dir.path("folder"));
  const auto folder = snap::fingerprint(dir.path("folder"));
  EXPECT_TRUE(folder.exists);
  EXPECT_EQ(folder.is_regular, false);
}

TEST(Fingerprint, LinksAreNotFollowed) {
  test_support::ScratchDir dir;
  fs::write_file(dir.path("a.db"), "12345");
  // Creating links may need a privilege, so a refusal skips the test instead of failing it.
  try {
    fs::create_symlink(dir.path("a.db"), dir.path("link.db"));
  } catch (const core::utils::OSError& e) {
    GTEST_SKIP() << "symbolic links cannot be created here: " << e.what();
  }
  const auto link = snap::fingerprint(dir.path("link.db"));
  EXPECT_TRUE(link.exists);
  // The target is a regular file, so false shows that the link itself was examined.
  EXPECT_EQ(link.is_regular, false);
  fs::create_symlink(dir.path("gone.db"), dir.path("dangling.db"));
  EXPECT_TRUE(snap::fingerprint(dir.path("dangling.db")).exists);
}

TEST(Sidecar, NamesAndRoots) {
  const std::string sep(1, fs::preferred_separator());
  EXPECT_EQ(snap::sidecar("data.sqlite", "-wal"), "data.sqlite-wal");
  EXPECT_EQ(snap::sidecar("a" + sep + "b.db", "-journal"), "a" + sep + "b.db-journal");
  EXPECT_EQ(snap::ALL_SIDECARS[0], "-wal");
  EXPECT_EQ(snap::ALL_SIDECARS[1], "-shm");
  EXPECT_EQ(snap::ALL_SIDECARS[2], "-journal");
  // A root has no file name to which the suffix could be added.
  EXPECT_THROW(snap::sidecar(test_support::kWindowsBuild ? "D:\\" : "/", "-wal"), core::utils::ValueError);
}

TEST(Fingerprint, FileInPlaceOfAFolderIsNoAbsence) {
  if (test_support::kWindowsBuild) GTEST_SKIP() << "Windows reports such a path as not found";
  test_support::ScratchDir dir;
  fs::write_file(dir.path("plain"), "");
  // The lookup fails because plain is not a folder; treating that as an absent database would hide
  // a real error.
  EXPECT_THROW(snap::fingerprint(dir.path("plain/x.db")), core::utils::OSError);
}
