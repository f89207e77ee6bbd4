// The build tool that writes the installer's migration resource manifest.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/install_preflight/resources/manifest.hpp"
#include "core/install_preflight/resources/resource_fixture.hpp"

namespace resources_test {
namespace {

#ifdef VXL_RESOURCE_MANIFEST_TOOL

// Runs the tool through the shell and leaves its two output streams in scratch files, which the
// next run overwrites.
int run_tool(const TempFolder& scratch, const std::string& args) {
  const std::string command = std::string("\"") + VXL_RESOURCE_MANIFEST_TOOL + "\" " + args + " > \"" +
                              scratch.path("tool-out.txt") + "\" 2> \"" + scratch.path("tool-err.txt") + "\"";
  // On POSIX, std::system() returns a wait status with the exit code in its second byte: a status
  // of 256 gives 1.
  return (std::system(command.c_str()) >> 8) & 0xFF;
}

// Builds twice from unchanged input, then records the release, changes one file and builds again.
TEST(ResourceManifestTool, BuildsTheSameManifestOutsideThePayloadEveryTime) {
  TempFolder dist;
  TempFolder work;
  Target target;
  target.install(dist);
  // A history in the expected format but with no known files yet for either tree.
  const std::string history = work.write("history.json", "{\"format\": \"vxl-installer-migration-resource-history\", "
                                                         "\"format_version\": 1, \"trees\": {\"" +
                                                             std::string(kAlembic) + "\": {}, \"" + kCatalog + "\": {}}}");
  // Taken after the payload is installed and before the first run, so the comparison below shows
  // that the tool adds or changes nothing there.
  const auto payload_before = dist.snapshot();
  const std::string args = "build --dist \"" + dist.path() + "\" --history \"" + history +
                           "\" --target-version 2.1.0 --output \"" + work.path("manifest.json") + "\"";
  ASSERT_EQ(run_tool(work, args), 0) << work.read("tool-err.txt");
  const std::string first = work.read("manifest.json");
  // Has to be read before the second run, which replaces tool-out.txt.
  const std::string digest = work.read("tool-out.txt");
  const auto time_before = stdfs::last_write_time(work.path("manifest.json"));
  ASSERT_EQ(run_tool(work, args), 0);
  EXPECT_EQ(work.read("manifest.json"), first);
  EXPECT_EQ(stdfs::last_write_time(work.path("manifest.json")), time_before);  // not even rewritten
  EXPECT_EQ(dist.snapshot(), payload_before);
  // The tool prints the hash of the manifest it wrote, followed by a line end.
  EXPECT_EQ(digest, sha(first) + "\n");
  const auto manifest = res::load_manifest(work.path("manifest.json"), sha(first));
  EXPECT_EQ(manifest.trees.at(kAlembic).head, "0002");
  EXPECT_EQ(manifest.payload.size(), payload_before.size());

  // Recording this release makes its files known to the next one.
  ASSERT_EQ(run_tool(work, "record --dist \"" + dist.path() + "\" --history \"" + history + "\""), 0)
      << work.read("tool-err.txt");
  // The file now differs from the recorded one, so the next manifest should know two hashes for
  // it: the one from the history and the current one.
  dist.write(std::string(kCatalog) + "/versions/c001_base.py", script("c001", "") + "# changed\n");
  ASSERT_EQ(run_tool(work, args), 0) << work.read("tool-err.txt");
  // The manifest has changed, so the hash that load_manifest() is given is computed anew from the
  // file.
  const auto next = res::load_manifest(work.path("manifest.json"), sha(work.read("manifest.json")));
  EXPECT_EQ(next.trees.at(kCatalog).known.at("versions/c001_base.py"),
            (std::set<std::string>{owned(script("c001", "")), owned(script("c001", "") + "# changed\n")}));
}

// Both inputs are bad here: the history lacks its format and the dist folder is absent. The
// expected message is the history's, so that is the one reported, and no manifest may be left
// behind.
TEST(ResourceManifestTool, RefusalsFailTheBuild) {
  TempFolder work;
  const std::string history = work.write("history.json", "{}");
  EXPECT_EQ(run_tool(work, "build --dist \"" + work.path("absent") + "\" --history \"" + history +
                               "\" --target-version 1 --output \"" + work.path("m.json") + "\""),
            1);
  EXPECT_EQ(work.read("tool-err.txt"), "refused: Unexpected migration resource history format\n");
  EXPECT_FALSE(work.exists("m.json"));
}

#else

// Keeps the suite in the test listing, as skipped, when no tool path is defined.
TEST(ResourceManifestTool, HostBuildOnly) { GTEST_SKIP() << "the manifest tool is built for the host only"; }

#endif

}  // namespace
}  // namespace resources_test
