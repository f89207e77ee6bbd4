/*
 * Runs planning and removal of obsolete installer-owned files against real temporary folders.
 * plan_reconciliation compares an installation with a loaded manifest and reports what is present,
 * obsolete or cache; reconcile plans, deletes the obsolete files and returns its plan. A hook on
 * the seams lets a test change the disk at a chosen point between planning and deletion, which is
 * how the later checks are reached. Snapshots taken before and after show what a refusal left in
 * place.
 */
#include "core/install_preflight/resources/plan.hpp"

#include <gtest/gtest.h>

#include "core/install_preflight/resources/manifest.hpp"
#include "core/install_preflight/resources/seams.hpp"
#include "core/utils/json.hpp"
#include "core/utils/text.hpp"
#include "resource_fixture.hpp"

namespace resources_test {
namespace {

using res::plan_reconciliation;
using res::reconcile;
using res::ResourcePlan;
using Point = res::seams::Point;

// Keeps the installation in dest and everything else in tmp, so that snapshots of dest contain
// installed files only.
class PlanTest : public ::testing::Test {
 protected:
  TempFolder tmp;   // manifests and things outside the installation
  TempFolder dest;  // the installation folder
  Target target;
  res::ResourceManifest manifest;

  void SetUp() override { load(); }
  // Rebuilds manifest from the present state of target. A test that changes target after SetUp
  // must call this again, or it works with the old manifest.
  void load() {
    const auto [path, digest] = write_manifest(tmp, target.document().dump());
    manifest = res::load_manifest(path, digest);
  }
  std::string plan_refusal(const std::string& destination) {
    return refusal_of([&] { plan_reconciliation(destination, manifest); });
  }
  // An installation of an older release: the target's files, plus obsolete
  // scripts that only the history knows, with caches.
  void install_older_release() {
    target.install(dest);
    // The CRLF text is still recognized by the digest of its LF form, because ownership digests
    // disregard this difference in line endings.
    dest.write(std::string(kAlembic) + "/versions/0000_old.py",
               core::utils::replace_all(script("0000", ""), "\n", "\r\n"));  // CRLF checkout
    dest.write(std::string(kAlembic) + "/versions/zz_old.py", "# zz\n");
    // No manifest entry covers this content: a cache is recognized by where it lies and what it is
    // called, not by its bytes.
    dest.write(std::string(kAlembic) + "/versions/__pycache__/zz_old.cpython-311.pyc", "cache");
    dest.write(std::string(kCatalog) + "/versions/c000_old.py", "# c000\n");
    dest.write(std::string(kCatalog) + "/__pycache__/env.cpython-311.pyc", "cache");
  }
};

TEST_F(PlanTest, RelativeDestinationRefusesFirst) {
  EXPECT_EQ(plan_refusal("relative/folder"), "Destination must be an absolute path");
  // reconcile must refuse in the same way, before it touches anything relative to the current
  // folder.
  EXPECT_EQ(refusal_of([&] { reconcile("relative", manifest); }), "Destination must be an absolute path");
}

TEST_F(PlanTest, MissingDestinationPlansEmpty) {
  const std::string missing = dest.path("not-installed");
  // The trailing slash is dropped: the plan below names the destination without it.
  const ResourcePlan plan = plan_reconciliation(missing + "/", manifest);
  // The whole text is compared, which fixes the member names and their order. Both trees are
  // listed even when nothing was found in them.
  EXPECT_EQ(core::utils::json::dump_compact(plan.to_dict()),
            "{\"destination\":" + core::utils::json::quote(missing) +
                ",\"ignored_caches\":[],\"obsolete\":[],\"present\":{\"core/database/alembic\":[],"
                "\"vxl_shared/component_catalog/migrations\":[]}}");
  // A missing installation is not an error for reconcile either; it has nothing to delete and
  // returns the same empty plan.
  EXPECT_EQ(reconcile(missing, manifest), plan);
}

TEST_F(PlanTest, DestinationThatIsAFileOrALink) {
  const std::string file = tmp.write("a-file", "x");
  EXPECT_EQ(plan_refusal(file), "Installation folder is not a directory: " + file);
  // The link leads to a real folder, so it is the link itself that is refused, not what lies
  // behind it.
  if (!make_folder_link(dest.path(), tmp.path("linked"))) GTEST_SKIP() << "no folder links here";
  EXPECT_EQ(plan_refusal(tmp.path("linked")), "Linked installation folder: " + tmp.path("linked"));
}

// Only a missing entry is absent: a destination below a regular file cannot
// be inspected, and plans neither as empty nor reconciles as done.
TEST_F(PlanTest, DestinationBelowARegularFileCannotBeInspected) {
  const std::string file = tmp.write("a-file", "x");
  const std::string below = core::platform::fs::join(file, "Vexlo");
  const std::string prefix = "Cannot inspect " + below + ": ";
  const std::string planned = plan_refusal(below);
  EXPECT_EQ(planned.rfind(prefix, 0), 0u) << planned;
  // Some reason must follow the prefix; its wording is left open because it comes from the system.
  EXPECT_GT(planned.size(), prefix.size());
  const std::string reconciled = refusal_of([&] { reconcile(below, manifest); });
  EXPECT_EQ(reconciled, planned);
  EXPECT_EQ(tmp.read("a-file"), "x");
}

TEST_F(PlanTest, LinkedFolderOnTheWayToATree) {
  target.install(dest);
  tmp.folder("elsewhere");
  // The folder is moved out and linked back, so every file is still reachable under its old path
  // with the same content. Only a check of each folder on the way, here the parent of the tree,
  // notices the difference.
  stdfs::rename(dest.path("core/database"), tmp.path("elsewhere/database"));
  if (!make_folder_link(tmp.path("elsewhere/database"), dest.path("core/database"))) GTEST_SKIP() << "no links here";
  EXPECT_EQ(plan_refusal(dest.path()), "Linked resource folder: " + dest.path("core/database"));
}

TEST_F(PlanTest, PlansObsoleteScriptsAndCaches) {
  install_older_release();
  const ResourcePlan plan = plan_reconciliation(dest.path(), manifest);
  // Trees come in a fixed order and paths within a tree are sorted, so removals later follow a
  // predictable sequence. The two zz_old and 0000_old scripts therefore precede the one from the
  // second tree.
  EXPECT_EQ(plan.obsolete, (std::vector<std::pair<std::string, std::string>>{
                               {kAlembic, "versions/0000_old.py"},
                               {kAlembic, "versions/zz_old.py"},
                               {kCatalog, "versions/c000_old.py"}}));
  EXPECT_EQ(plan.caches, (std::vector<std::string>{
                             std::string(kAlembic) + "/versions/__pycache__/zz_old.cpython-311.pyc",
                             std::string(kCatalog) + "/__pycache__/env.cpython-311.pyc"}));
  // before records the plain digest of the bytes found on disk, not the ownership digest.
  EXPECT_EQ(plan.before.at(kAlembic).at("versions/zz_old.py"), sha("# zz\n"));
  const auto dict = plan.to_dict();
  EXPECT_EQ(dict.find("destination")->as_string(), dest.path());
  const auto& present = dict.find("present")->as_object();
  ASSERT_EQ(present.size(), 2u);
  // present lists shipped and obsolete files alike but leaves out caches: env.cpython-311.pyc was
  // installed in this tree and is missing here.
  EXPECT_EQ(present.at(kCatalog).as_array(),
            (core::utils::json::Array{"env.py", "versions/c000_old.py", "versions/c001_base.py"}));
  // The plan keeps tree and relative path as a pair; to_dict joins them into one path.
  EXPECT_EQ(dict.find("obsolete")->as_array().front().as_string(),
            std::string(kAlembic) + "/versions/0000_old.py");
  EXPECT_EQ(dict.as_object().size(), 4u);
}

TEST_F(PlanTest, RecognitionRules) {
  target.install(dest);
  // A shipped path whose bytes equal the target's is recognized even when no
  // known digest covers it.
  Target t2 = target;
  Json doc = t2.document();
  // The only known digest for env.py now belongs to another text, so the file on disk can be
  // recognized solely through the target's own digest.
  doc["trees"][kAlembic]["known"]["env.py"] = Json::array({owned("something else")});
  const auto [path, digest] = write_manifest(tmp, doc.dump(), "m2.json");
  EXPECT_TRUE(plan_reconciliation(dest.path(), res::load_manifest(path, digest)).obsolete.empty());
  // An older, known content at a shipped path is recognized and not obsolete.
  dest.write(std::string(kAlembic) + "/versions/0001_base.py", "# older 0001\r\n");
  EXPECT_TRUE(plan_reconciliation(dest.path(), manifest).obsolete.empty());
}

TEST_F(PlanTest, UnrecognizedFilesRefuseTheWholePlan) {
  // One case for each way to be unrecognized: a name the manifest does not have, a shipped file
  // edited locally, and an obsolete script edited locally.
  for (const auto& [relative, bytes] : std::vector<std::pair<std::string, std::string>>{
           {std::string(kAlembic) + "/versions/notes.txt", "mine\n"},
           {std::string(kCatalog) + "/env.py", "# locally edited\n"},
           {std::string(kAlembic) + "/versions/zz_old.py", "# zz edited\n"}}) {
    TempFolder d;
    target.install(d);
    // A file that could rightly be deleted is present in each case. The unchanged snapshot proves
    // that one unrecognized file stops this deletion too.
    d.write(std::string(kAlembic) + "/versions/0000_old.py", script("0000", ""));
    d.write(relative, bytes);
    const auto before = d.snapshot();
    EXPECT_EQ(refusal_of([&] { reconcile(d.path(), manifest); }),
              "Unrecognized file in installer-owned folder: " + relative);
    EXPECT_EQ(d.snapshot(), before);
  }
}

TEST_F(PlanTest, ReconcileDeletesExactlyTheObsoleteScripts) {
  install_older_release();
  // Lies outside both trees, so it must neither be refused as unrecognized nor removed.
  dest.write("uninstall.exe", "MZ uninstaller");
  auto expected = dest.snapshot();
  const ResourcePlan planned = plan_reconciliation(dest.path(), manifest);
  std::vector<std::string> deleted_order;
  // The hook runs just before each removal and records the paths, which gives the order of
  // deletion.
  res::seams::ScopedHook hook([&](Point point, const std::string& path) {
    if (point == Point::before_removal) deleted_order.push_back(path);
  });
  const ResourcePlan done = reconcile(dest.path(), manifest);
  // The returned plan describes the state before the deletions, so it equals the one made
  // beforehand.
  EXPECT_EQ(done, planned);
  EXPECT_EQ(deleted_order, (std::vector<std::string>{dest.path(std::string(kAlembic) + "/versions/0000_old.py"),
                                                     dest.path(std::string(kAlembic) + "/versions/zz_old.py"),
                                                     dest.path(std::string(kCatalog) + "/versions/c000_old.py")}));
  for (const auto& [tree, relative] : planned.obsolete) expected.erase(tree + "/" + relative);
  EXPECT_EQ(dest.snapshot(), expected);  // caches and every other file untouched
  // Planning again finds nothing left to do, so a repeated run is harmless to the result.
  EXPECT_TRUE(plan_reconciliation(dest.path(), manifest).obsolete.empty());
}

TEST_F(PlanTest, FolderEmptiedByDeletionStays) {
  target.install(dest);
  dest.write(std::string(kCatalog) + "/old/only.py", "# only\n");
  // Enters the script into the history and so into the known contents. Without this and the load()
  // below, the file would be refused as unrecognized.
  target.history[kCatalog]["old/only.py"] = {"# only\n"};
  load();
  reconcile(dest.path(), manifest);
  EXPECT_FALSE(dest.exists(std::string(kCatalog) + "/old/only.py"));
  // Only files are deleted; the folder stays even when its last file is gone.
  EXPECT_TRUE(dest.exists(std::string(kCatalog) + "/old"));
}

TEST_F(PlanTest, ChangeBetweenPlansRefusesBeforeAnyDeletion) {
  install_older_release();
  const std::string root = dest.path(kAlembic);
  int visits = 0;
  res::seams::ScopedHook hook([&](Point point, const std::string& path) {
    // reconcile plans twice before deleting, and each plan lists this tree's root once, so the
    // second visit marks the start of the second plan. The second tree has not been listed again
    // by then, and the two plans come out different.
    if (point == Point::list_folder && path == root && ++visits == 2) {
      stdfs::remove(dest.path(std::string(kCatalog) + "/versions/c000_old.py"));
    }
  });
  const auto before = dest.snapshot();
  EXPECT_EQ(refusal_of([&] { reconcile(dest.path(), manifest); }), "Installer-owned resources changed during planning");
  auto expected = before;
  // The one file missing is the one the hook removed. The obsolete scripts of the first tree are
  // still there, so the comparison of plans comes before any deletion.
  expected.erase(std::string(kCatalog) + "/versions/c000_old.py");
  EXPECT_EQ(dest.snapshot(), expected);
}

TEST_F(PlanTest, FileChangedBeforeItsRemovalStopsThere) {
  install_older_release();
  const std::string first = dest.path(std::string(kAlembic) + "/versions/0000_old.py");
  const std::string second = std::string(kAlembic) + "/versions/zz_old.py";
  res::seams::ScopedHook hook([&](Point point, const std::string& path) {
    // The first file has passed planning and is about to go when the second one changes. Its
    // recorded digest no longer fits when its own turn comes.
    if (point == Point::before_removal && path == first) dest.write(second, "# zz changed\n");
  });
  EXPECT_EQ(refusal_of([&] { reconcile(dest.path(), manifest); }), "Resource changed before removal: " + second);
  // Removal stops midway and is not rolled back: the file before the changed one is gone, the
  // changed one and those after it remain.
  EXPECT_FALSE(dest.exists(std::string(kAlembic) + "/versions/0000_old.py"));
  EXPECT_EQ(dest.read(second), "# zz changed\n");
  EXPECT_TRUE(dest.exists(std::string(kCatalog) + "/versions/c000_old.py"));
}

TEST_F(PlanTest, ObsoleteFileAppearingDuringTheCleanupIsReported) {
  install_older_release();
  const std::string last = dest.path(std::string(kCatalog) + "/versions/c000_old.py");
  res::seams::ScopedHook hook([&](Point point, const std::string& path) {
    if (point == Point::before_removal && path == last) {
      // zz_old.py was deleted earlier in this run and is put back just before the last removal. No
      // check of a single file can notice that, only a fresh look at the trees after the
      // deletions.
      dest.write(std::string(kAlembic) + "/versions/zz_old.py", "# zz\n");
    }
  });
  EXPECT_EQ(refusal_of([&] { reconcile(dest.path(), manifest); }), "Obsolete resources remain after reconciliation");
  // The last removal was still carried out; the refusal reports what remains and undoes nothing.
  EXPECT_FALSE(dest.exists(std::string(kCatalog) + "/versions/c000_old.py"));
}

TEST_F(PlanTest, LinkInsideATreeRefusesWithoutDeleting) {
  install_older_release();
  // The content is that of a known obsolete script, so following the link would make this file
  // look like something to delete.
  const std::string outside = tmp.write("outside/zz_old.py", "# zz\n");
  if (!make_folder_link(tmp.path("outside"), dest.path(std::string(kCatalog) + "/linked"))) GTEST_SKIP() << "no links here";
  // Taken after the link was made, so the comparison also shows that the link itself was left in
  // place.
  const auto before = dest.snapshot();
  EXPECT_EQ(refusal_of([&] { reconcile(dest.path(), manifest); }),
            "Linked resource folder: " + dest.path(std::string(kCatalog) + "/linked"));
  EXPECT_EQ(dest.snapshot(), before);
  EXPECT_EQ(tmp.read("outside/zz_old.py"), "# zz\n");
}

// A folder on the way to an obsolete file is exchanged for a link to a copy
// outside the installation after the file was checked: nothing outside the
// installation may be deleted.
class SwappedFolderTest : public PlanTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SwappedFolderTest, RefusesWithoutDeletingOutside) {
  // Asked up front, because inside the hook a failed link would leave the folder already moved
  // away.
  if (!folder_links_supported()) GTEST_SKIP() << "no folder links here";
  install_older_release();
  const std::string swapped = GetParam();  // relative to the installation folder
  const std::string file = dest.path(std::string(kAlembic) + "/versions/0000_old.py");
  // Set by the hook: it keeps the swap from running twice and later proves that it took place.
  bool linked = false;
  res::seams::ScopedHook hook([&](Point point, const std::string& path) {
    if (point != Point::before_removal || path != file || linked) return;
    // The copy outside, then the swap.
    stdfs::copy(dest.path(swapped), tmp.path("copy"), stdfs::copy_options::recursive);
    // The original is moved aside and not deleted, so the test can check afterwards that neither
    // it nor the copy lost the file.
    stdfs::rename(dest.path(swapped), tmp.path("moved-away"));
    linked = make_folder_link(tmp.path("copy"), dest.path(swapped));
  });
  const std::string message = refusal_of([&] { reconcile(dest.path(), manifest); });
  // If the hook had not run or the link had failed, the checks below would say nothing about the
  // swap.
  ASSERT_TRUE(linked);
  EXPECT_EQ(message, "Linked resource folder: " + dest.path(swapped));
  // The path of the script as seen from the swapped folder: for "core" it is
  // database/alembic/versions/0000_old.py, for the versions folder just the file name.
  const std::string inside_copy = swapped == "core" ? "database/alembic/versions/0000_old.py"
                                  : swapped == std::string(kAlembic) ? "versions/0000_old.py"
                                                                     : "0000_old.py";
  // The path to delete now leads into this copy. The file still being here shows that the removal
  // did not follow the link.
  EXPECT_TRUE(stdfs::exists(tmp.path("copy/" + inside_copy)));
  EXPECT_TRUE(stdfs::exists(tmp.path("moved-away/" + inside_copy)));
}

// Covers a folder above the tree, the root of the tree and the direct parent of the file, so each
// depth on the way has to be checked at removal time.
INSTANTIATE_TEST_SUITE_P(Folders, SwappedFolderTest,
                         ::testing::Values(std::string("core"), std::string(kAlembic),
                                           std::string(kAlembic) + "/versions"));

}  // namespace
}  // namespace resources_test
