/*
 * Checks verify_installed inside the test process, against small installations in temporary
 * folders. The fixture turns one Target into both a loaded manifest and the installed files, so
 * the two agree until a test changes one side. Tests then damage files, or change the target and
 * load it again, and compare the refusal text. Together they also fix the order of the checks:
 * payload files by path first, then the trees, with links refused before the file status is read.
 */
#include "core/install_preflight/resources/verify.hpp"

#include <gtest/gtest.h>

#include "core/install_preflight/resources/manifest.hpp"
#include "core/install_preflight/resources/seams.hpp"
#include "core/utils/errors.hpp"
#include "resource_fixture.hpp"

namespace resources_test {
namespace {

using res::verify_installed;
using Point = res::seams::Point;

class VerifyTest : public ::testing::Test {
 protected:
  TempFolder tmp;
  TempFolder dest;
  Target target;
  res::ResourceManifest manifest;

  void SetUp() override {
    load();
    target.install(dest);
  }
  // The manifest is a parsed value of its own, so a change to target has no effect until this runs
  // again. The installed files are left alone, which lets a test make the two sides disagree.
  void load() {
    const auto [path, digest] = write_manifest(tmp, target.document().dump());
    manifest = res::load_manifest(path, digest);
  }
  // Reads the disk anew on each call, so a test can damage, check and repair in turn. Exceptions
  // other than a refusal pass through and fail the test.
  std::string refusal() {
    return refusal_of([&] { verify_installed(dest.path(), manifest); });
  }
};

TEST_F(VerifyTest, TheTargetsInstallationVerifies) {
  // Files outside the trees that the manifest does not list are tolerated, as are compiled caches
  // inside the trees.
  dest.write("uninstall.exe", "not in the payload");
  dest.write(std::string(kAlembic) + "/versions/__pycache__/0001_base.cpython-311.pyc", "cache");
  dest.write(std::string(kCatalog) + "/__pycache__/env.cpython-311.pyc", "cache");
  EXPECT_EQ(refusal(), "<no refusal>");
}

TEST_F(VerifyTest, PayloadFaults) {
  EXPECT_EQ(refusal_of([&] { verify_installed("relative", manifest); }), "Destination must be an absolute path");

  stdfs::remove(dest.path("lib/runtime.dll"));
  EXPECT_EQ(refusal(), "Installed lib/runtime.dll is missing");
  dest.folder("lib/runtime.dll");
  EXPECT_EQ(refusal(), "Installed lib/runtime.dll is not an ordinary file");
  // Clears the empty folder made above, so that a file can take the name again.
  stdfs::remove(dest.path("lib/runtime.dll"));
  dest.write("lib/runtime.dll", "MZ runtime of an older release\n");
  EXPECT_EQ(refusal(), "Installed lib/runtime.dll differs from the target");
  dest.write("lib/runtime.dll", "MZ runtime\n");
  EXPECT_EQ(refusal(), "<no refusal>");
}

TEST_F(VerifyTest, LinkedPayloadFileRefusesBeforeItsStatus) {
  // The linked file holds exactly the expected bytes, so only the link can cause the refusal.
  const std::string real = tmp.write("runtime.dll", "MZ runtime\n");
  stdfs::remove(dest.path("lib/runtime.dll"));
  if (!make_file_link(real, dest.path("lib/runtime.dll"))) GTEST_SKIP() << "no links here";
  EXPECT_EQ(refusal(), "Linked resource folder: " + dest.path("lib/runtime.dll"));
}

TEST_F(VerifyTest, UnreadablePayloadFile) {
  const std::string file = dest.path("lib/runtime.dll");
  for (const Point at : {Point::read_status, Point::read_content}) {
    // The hook fails one operation on one file and lets the rest through. It lives for one round
    // of the loop, so status and content failures are tested separately.
    res::seams::ScopedHook hook([&](Point point, const std::string& path) {
      if (point == at && path == file) core::utils::throw_errno(EACCES, path);
    });
    try {
      verify_installed(dest.path(), manifest);
      FAIL();
    } catch (const res::ResourceRefusedError& e) {
      // Only the start of the message is compared, because the system's error text follows it.
      EXPECT_EQ(e.message().rfind("Installed lib/runtime.dll is unreadable: ", 0), 0u) << e.message();
      EXPECT_TRUE(e.cause());
    }
  }
}

TEST_F(VerifyTest, MissingInstallationFolderReportsTheFirstPayloadPath) {
  TempFolder empty;
  // A missing root gets no message of its own. The first payload path in sorted order starts with
  // "core/", ahead of "lib/" and "vxl", so that file is reported.
  EXPECT_EQ(refusal_of([&] { verify_installed(empty.path("absent"), manifest); }),
            std::string("Installed ") + kAlembic + "/env.py is missing");
}

TEST_F(VerifyTest, SmallestPayloadFaultFirstThenTrees) {
  dest.write("vxl-install-preflight.exe", "changed");
  dest.write("lib/runtime.dll", "changed");
  // Three faults exist at once, but only one is reported: "lib/" sorts before "vxl-", and the
  // stale script does not matter until the payload is right.
  dest.write(std::string(kAlembic) + "/versions/0000_old.py", script("0000", ""));
  EXPECT_EQ(refusal(), "Installed lib/runtime.dll differs from the target");
}

TEST_F(VerifyTest, StaleScriptInATree) {
  // Each payload file is correct here, so the refusal rests on the extra script. Being known from
  // an older release does not excuse it.
  dest.write(std::string(kCatalog) + "/versions/c000_old.py", "# c000\n");
  EXPECT_EQ(refusal(), std::string("Installed ") + kCatalog + " differs from the target");
}

TEST_F(VerifyTest, HeadDiffers) {
  // The installation from SetUp still ends at c001, while the reloaded manifest now claims c999.
  target.heads[kCatalog] = "c999";
  load();
  EXPECT_EQ(refusal(), std::string("Installed ") + kCatalog + " head differs from the target");
}

TEST_F(VerifyTest, InventoryRefusalsPassUnchanged) {
  dest.write(std::string(kAlembic) + "/versions/__pycache__/notes.txt", "x");
  // The text comes through as the inventory words it, without the "Installed ..." form of the
  // other refusals.
  EXPECT_EQ(refusal(), "Unexpected file in cache: " + dest.path(std::string(kAlembic) + "/versions/__pycache__/notes.txt"));
}

}  // namespace
}  // namespace resources_test
