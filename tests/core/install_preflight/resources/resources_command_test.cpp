// The `resources` command of the built program on installation folders made
// by the tests.

#include <gtest/gtest.h>

#include <functional>

#include "core/utils/json.hpp"
#include "core/utils/repr.hpp"
#include "support/child_process.hpp"
#include "support/special_files.hpp"
#include "resource_fixture.hpp"

namespace resources_test {
namespace {

namespace json = core::utils::json;

#ifdef _WIN32
// Reports are compared with the captured output byte for byte, so the expected line end has to
// follow the platform: CR LF on Windows, LF elsewhere.
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

struct ProgramRun {
  unsigned long exit_code = 0;
  std::string out;
  std::string err;
};

// Starts the program at VXL_PROGRAM_PATH as a child process and copies its exit code and both
// streams, so the tests judge only what a caller of the program can observe.
ProgramRun run_program(const TempFolder&, const std::vector<std::string>& args) {
  const vxl_test::ProcessResult result = vxl_test::run_process(VXL_PROGRAM_PATH, args);
  return ProgramRun{result.exit_code, result.out, result.err};
}

// SetUp writes only the manifest. The installation folder starts empty, and a test fills it with
// target.install or install_older_release before it runs the program. The manifest lives in tmp
// and not in dest, so that it never shows up in a snapshot of the installation.
class ResourcesCommandTest : public ::testing::Test {
 protected:
  TempFolder tmp;   // manifest and output capture
  TempFolder dest;  // the installation folder
  Target target;
  std::string manifest_path;
  std::string manifest_sha;

  void SetUp() override { bind(target.document().dump_indented() + "\n"); }
  // Replaces path and digest together, because they are only valid as a pair. The digest covers
  // the exact bytes written, so a test that changes the manifest text must bind again; otherwise
  // the program stops at the binding check and never reaches the fault under test.
  void bind(const std::string& text) {
    std::tie(manifest_path, manifest_sha) = write_manifest(tmp, text);
  }
  ProgramRun resources(const std::string& action, const std::string& destination) {
    return resources(action, destination, manifest_path, manifest_sha);
  }
  // The long form takes a manifest and a digest of the caller's choice, for cases where the two
  // disagree or where the bound manifest must stay as it is.
  ProgramRun resources(const std::string& action, const std::string& destination, const std::string& manifest,
                const std::string& digest) {
    return run_program(tmp, {"resources", action, "--destination", destination, "--manifest", manifest,
                             "--expected-manifest-sha256", digest});
  }
  // Comparing all of stdout with this value also proves that nothing else was printed. Members may
  // be assigned in a different order from the printed one: a refusal comes out as action, detail,
  // status, as NonAsciiRefusalTextIsEscaped spells out.
  static std::string line(const json::Value& report) { return json::dump_one_line(report) + kLineEnd; }
  static json::Value report(const std::string& action, const std::string& status) {
    json::Value r;
    r["action"] = action;
    r["status"] = status;
    return r;
  }
  static json::Value refused(const std::string& action, const std::string& detail) {
    json::Value r = report(action, "refused");
    r["detail"] = detail;
    return r;
  }
  // Lays older scripts over a complete target installation, as an update without cleanup would
  // leave them. Each added script is listed in target.history, so the manifest knows its content
  // and the plan may call it obsolete.
  void install_older_release() {
    target.install(dest);
    dest.write(std::string(kAlembic) + "/versions/0000_old.py", script("0000", ""));
    // The history holds this script with LF, while here it is written with CR LF. It must still
    // count as obsolete, which works because known digests are taken over normalized content and
    // not over the raw bytes.
    dest.write(std::string(kAlembic) + "/versions/zz_old.py", "# zz\r\n");
    dest.write(std::string(kAlembic) + "/versions/__pycache__/zz_old.cpython-311.pyc", "cache");
    dest.write(std::string(kCatalog) + "/versions/c000_old.py", "# c000\n");
    dest.write(std::string(kCatalog) + "/versions/__pycache__/c000_old.cpython-311.pyc", "cache");
  }
  // The one plan that fits install_older_release; change both together. Paths under obsolete and
  // ignored_caches start at the destination and carry the tree name, while those under present
  // start at their own tree. The lists are ordered by path, with the alembic tree before the
  // catalog tree.
  json::Value expected_plan() const {
    json::Value plan;
    plan["destination"] = dest.path();
    plan["obsolete"] = json::Array{std::string(kAlembic) + "/versions/0000_old.py",
                                   std::string(kAlembic) + "/versions/zz_old.py",
                                   std::string(kCatalog) + "/versions/c000_old.py"};
    plan["ignored_caches"] = json::Array{std::string(kAlembic) + "/versions/__pycache__/zz_old.cpython-311.pyc",
                                         std::string(kCatalog) + "/versions/__pycache__/c000_old.cpython-311.pyc"};
    // The list shows the tree before any deletion, so obsolete scripts appear in it, also in the
    // report of reconcile. Cache files are left out here because they have their own list.
    plan["present"][kAlembic] = json::Array{"env.py",
                                            "script.py.mako",
                                            "versions/0000_old.py",
                                            "versions/0001_base.py",
                                            "versions/0002_next.py",
                                            "versions/zz_old.py"};
    plan["present"][kCatalog] = json::Array{"env.py", "versions/c000_old.py", "versions/c001_base.py"};
    return plan;
  }
};

TEST_F(ResourcesCommandTest, PlanNamesObsoleteScriptsAndCaches) {
  install_older_release();
  const auto before = dest.snapshot();
  const ProgramRun run = resources("plan", dest.path());
  json::Value expected = report("plan", "ok");
  expected["plan"] = expected_plan();
  EXPECT_EQ(run.out, line(expected));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Planning must not write: the same paths with the same bytes are there afterwards.
  EXPECT_EQ(dest.snapshot(), before);
}

TEST_F(ResourcesCommandTest, ReconcileDeletesExactlyTheObsoleteScripts) {
  install_older_release();
  // Starts as the state before the run and is then reduced to the state wanted after it. Comparing
  // whole snapshots catches a deletion too many as well as one too few, and shows that the caches
  // stay.
  auto expected_files = dest.snapshot();
  const ProgramRun run = resources("reconcile", dest.path());
  json::Value expected = report("reconcile", "ok");
  expected["plan"] = expected_plan();
  EXPECT_EQ(run.out, line(expected));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const json::Value plan = expected_plan();
  // The deletions come from the expected plan and not from the program's output, so a wrong report
  // cannot excuse a wrong deletion.
  for (const auto& obsolete : plan.find("obsolete")->as_array()) {
    expected_files.erase(obsolete.as_string());
  }
  EXPECT_EQ(dest.snapshot(), expected_files);
  // Nothing is left to do.
  const ProgramRun again = resources("plan", dest.path());
  // Only this member is looked for, since the second plan differs elsewhere too: the deleted
  // scripts are gone from present.
  EXPECT_NE(again.out.find("\"obsolete\": []"), std::string::npos) << again.out;
}

TEST_F(ResourcesCommandTest, VerifyOk) {
  target.install(dest);
  const ProgramRun run = resources("verify", dest.path());
  // Written out as a literal, this pins spacing and member order without the serializer that
  // line() relies on.
  EXPECT_EQ(run.out, std::string("{\"action\": \"verify\", \"status\": \"ok\"}") + kLineEnd);
  EXPECT_EQ(run.exit_code, 0) << run.err;
}

TEST_F(ResourcesCommandTest, VerifyRefusals) {
  struct Case {
    std::function<void(const TempFolder&)> damage;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {[](const TempFolder& d) { stdfs::remove(d.path("lib/runtime.dll")); }, "Installed lib/runtime.dll is missing"},
      {[](const TempFolder& d) {
         // The file has to go first, since a folder cannot be created under a name that a file
         // still holds.
         stdfs::remove(d.path("lib/runtime.dll"));
         d.folder("lib/runtime.dll");
       },
       "Installed lib/runtime.dll is not an ordinary file"},
      {[](const TempFolder& d) { d.write("vxl-install-preflight.exe", "older"); },
       "Installed vxl-install-preflight.exe differs from the target"},
      {[](const TempFolder& d) { d.write(std::string(kAlembic) + "/versions/0000_old.py", script("0000", "")); },
       std::string("Installed ") + kAlembic + " differs from the target"},
  };
  for (const auto& c : cases) {
    // A new installation for each case keeps the damage of one from hiding the fault of the next.
    TempFolder d;
    target.install(d);
    c.damage(d);
    const ProgramRun run = resources("verify", d.path());
    EXPECT_EQ(run.out, line(refused("verify", c.detail)));
    EXPECT_EQ(run.exit_code, 10);
  }
  // A manifest whose head is not the installed one.
  Target other = target;
  // Only the manifest's head changes; the scripts and their digests still match the installation,
  // whose newest catalog script is c001. The check therefore gets past the file comparison and
  // fails on the head alone.
  other.heads[kCatalog] = "c999";
  bind(other.document().dump());
  target.install(dest);
  const ProgramRun run = resources("verify", dest.path());
  EXPECT_EQ(run.out, line(refused("verify", std::string("Installed ") + kCatalog + " head differs from the target")));
  EXPECT_EQ(run.exit_code, 10);
}

TEST_F(ResourcesCommandTest, RefusedManifests) {
  target.install(dest);
  const std::string text = target.document().dump();
  std::string upper = manifest_sha;
  // Upper case hex stands for the same digest but is refused for its form. The cast to unsigned
  // char is needed because std::toupper is undefined for negative values.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string manifest;
    std::string digest;
    std::string detail;
  };
  std::vector<Case> cases = {
      {manifest_path, upper, "Expected manifest digest is malformed"},
      {manifest_path, sha("something else"), "Manifest is not bound to this installer"},
  };
  {
    // The digest is taken with the byte order mark included, so the binding check passes and the
    // refusal comes from parsing. A separate file name keeps manifest.json intact for the other
    // cases.
    const auto [path, digest] = write_manifest(tmp, "\xEF\xBB\xBF" + text, "bom.json");
    cases.push_back({path, digest, "Manifest is not valid JSON"});
  }
  {
    Json doc = target.document();
    doc["format_version"] = 1;
    const auto [path, digest] = write_manifest(tmp, doc.dump(), "scope.json");
    cases.push_back({path, digest, "Unexpected manifest format or scope"});
  }
  // The link leads to the right manifest and comes with the right digest, which leaves the link
  // itself as the only reason to refuse. Where links cannot be made, this case drops out and the
  // others still run.
  if (make_file_link(manifest_path, tmp.path("link.json"))) {
    cases.push_back({tmp.path("link.json"), manifest_sha, "Linked manifest"});
  }
  for (const std::string action : {"plan", "verify"}) {
    for (const auto& c : cases) {
      const ProgramRun run = resources(action, dest.path(), c.manifest, c.digest);
      EXPECT_EQ(run.out, line(refused(action, c.detail)));
      EXPECT_EQ(run.exit_code, 10);
    }
  }
}

// A path text holding U+0000 names, for every file API, the text before it:
// "lib/runtime.dll\0.bak" would verify lib/runtime.dll, and a known path
// "versions/zz_old.py\0x" would let reconcile act on versions/zz_old.py. The
// manifest is refused before anything of the installation folder is read.
TEST_F(ResourcesCommandTest, PathHoldingNulIsRefusedBeforeAnythingIsOpened) {
  install_older_release();
  // The length is given because construction from a plain literal would stop at the zero byte: 15
  // characters of path, the zero byte and 4 more make 20.
  const std::string nul_payload("lib/runtime.dll\0.bak", 20);
  const std::string nul_known("versions/zz_old.py\0x", 20);
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    std::string detail;
  };
  // The digests belong to the real files: cut off at the zero byte, each path would name an
  // installed file with matching content. The refusal must therefore come from the path text.
  const std::vector<Case> cases = {
      {"payload member",
       [&](Json& doc) { doc["payload"][nul_payload] = sha("MZ runtime\n"); },
       "Unsafe resource path in manifest: 'lib/runtime.dll\\x00.bak'"},
      {"known member",
       [&](Json& doc) { doc["trees"][kAlembic]["known"][nul_known] = Json::array({owned("# zz\n")}); },
       "Unsafe resource path in manifest: 'versions/zz_old.py\\x00x'"},
      {"files member",
       [&](Json& doc) {
         doc["trees"][kAlembic]["files"][std::string("env.py\0", 7)] = sha("# alembic env\n");
       },
       "Unsafe resource path in manifest: 'env.py\\x00'"},
  };
  const auto before = dest.snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json doc = target.document();
    c.edit(doc);
    const std::string text = doc.dump_indented() + "\n";
    // Makes sure the zero byte reached the manifest as an escape. Had it been lost on the way, the
    // cases would test an ordinary path.
    ASSERT_NE(text.find("\\u0000"), std::string::npos);
    const auto [path, digest] = write_manifest(tmp, text, "zero-byte-path.json");
    for (const std::string action : {"plan", "reconcile", "verify"}) {
      const ProgramRun run = resources(action, dest.path(), path, digest);
      EXPECT_EQ(run.out, line(refused(action, c.detail))) << action;
      EXPECT_EQ(run.exit_code, 10) << action;
    }
  }
  EXPECT_EQ(dest.snapshot(), before);
}

// A manifest path that is no regular file is refused at once: reading a
// device or a pipe could take all memory or never end.
// On Windows the null device stands for "NUL", also as "nul.json" in a folder.
TEST_F(ResourcesCommandTest, ManifestThatIsNoRegularFile) {
  target.install(dest);
  std::vector<std::string> manifests;
  if (vxl_test::running_on_windows()) {
    manifests = {"NUL", tmp.path("nul.json")};
  } else {
    // Nobody writes to this pipe, so a program that tried to read it would hang instead of failing
    // an expectation.
    const std::string fifo = tmp.path("pipe.json");
    ASSERT_TRUE(test_support::make_fifo(fifo));
    manifests = {"/dev/zero", fifo};
  }
  for (const std::string& manifest : manifests) {
    SCOPED_TRACE(manifest);
    const ProgramRun run = resources("verify", dest.path(), manifest, manifest_sha);
    EXPECT_EQ(run.out, line(refused("verify", "Manifest unreadable: Not a regular file: " +
                                                  core::utils::py_repr(manifest))));
    EXPECT_EQ(run.exit_code, 10);
  }
}

TEST_F(ResourcesCommandTest, NonAsciiRefusalTextIsEscaped) {
  Json doc = target.document();
  doc["payload"]["caf\xc3\xa9.txt"] = "not a digest";
  bind(doc.dump());
  const ProgramRun run = resources("plan", dest.path());
  EXPECT_EQ(run.out, "{\"action\": \"plan\", \"detail\": \"Malformed payload digest for caf\\u00e9.txt\", "
                     "\"status\": \"refused\"}" + std::string(kLineEnd));
  EXPECT_EQ(run.exit_code, 10);
}

TEST_F(ResourcesCommandTest, LinkInsideATreeRefusesAndDeletesNothing) {
  install_older_release();
  // The file behind the link has the name and content of an obsolete script, so it would be at
  // risk if the walk went through the link.
  tmp.write("outside/zz_old.py", "# zz\r\n");
  if (!make_folder_link(tmp.path("outside"), dest.path(std::string(kAlembic) + "/versions/linked"))) {
    GTEST_SKIP() << "no folder links here";
  }
  const auto before = dest.snapshot();
  const ProgramRun run = resources("reconcile", dest.path());
  EXPECT_EQ(run.out, line(refused("reconcile", "Linked resource folder: " +
                                                   dest.path(std::string(kAlembic) + "/versions/linked"))));
  EXPECT_EQ(run.exit_code, 10);
  // The real obsolete scripts are still there as well, so the refusal came before the first
  // deletion and not halfway through.
  EXPECT_EQ(dest.snapshot(), before);
  // Needs its own check, because a snapshot records a link without looking behind it.
  EXPECT_EQ(tmp.read("outside/zz_old.py"), "# zz\r\n");
}

// The exit code tells the kinds of outcome apart: 0 for success, 10 for a refusal, 30 for an error
// and 2 for wrong usage. The first three come with a report on stdout.
TEST_F(ResourcesCommandTest, ExitCodes) {
  target.install(dest);
  EXPECT_EQ(resources("verify", dest.path()).exit_code, 0);
  EXPECT_EQ(resources("plan", "relative/folder").out, line(refused("plan", "Destination must be an absolute path")));
  EXPECT_EQ(resources("plan", "relative/folder").exit_code, 10);
  // A script name that is a folder: the history cannot be read, which is an
  // error, not a refusal.
  dest.folder(std::string(kCatalog) + "/versions/c002_dir.py");
  const ProgramRun error = resources("verify", dest.path());
  EXPECT_EQ(error.exit_code, 30) << error.out;
  EXPECT_NE(error.out.find("\"status\": \"error\""), std::string::npos) << error.out;
  // A usage error writes no report.
  const ProgramRun usage = run_program(tmp, {"resources", "plan"});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_NE(usage.err.find("usage error: "), std::string::npos);
}

}  // namespace
}  // namespace resources_test
