/*
 * Follows a migration history and a build output folder through to a manifest that load_manifest
 * accepts or refuses. Histories are composed as Json, dumped to text and read back with
 * read_history, so the reader is part of the tested path. BuildTest installs a sample target into
 * one temporary folder; a test changes that folder or the history first and then calls build(),
 * which reads both afresh. Failures are compared by their text through refusal_of, which answers
 * "<no refusal>" when nothing is thrown.
 */
#include "core/install_preflight/resources/build.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/install_preflight/resources/manifest.hpp"
#include "core/install_preflight/resources/seams.hpp"
#include "core/utils/errors.hpp"
#include "resource_fixture.hpp"

namespace resources_test {
namespace {

namespace json = core::utils::json;
using res::build_manifest;
using res::canonical_json;

// A history built here as the history file would hold it.
res::History read(const Json& history) { return res::read_history(history.dump()); }

// The smallest history that validates: both trees must be present, even when they hold no paths.
// Tests start from it and change one thing.
Json empty_history() {
  Json history;
  history["format"] = std::string(res::HISTORY_FORMAT);
  history["format_version"] = res::HISTORY_FORMAT_VERSION;
  history["trees"][kAlembic] = Json::object();
  history["trees"][kCatalog] = Json::object();
  return history;
}

TEST(CanonicalJson, Layout) {
  EXPECT_EQ(canonical_json(json::Object{}), "{}\n");
  json::Value v;
  v["b"] = 1;
  v["a"] = json::Array{"x", json::Object{}, json::Array{}};
  v["c"] = "d\xc3\xa9j\xc3\xa0 \xf0\x9f\x98\x80 \"/\\\n";
  EXPECT_EQ(canonical_json(v),
            "{\n"
            "  \"a\": [\n"
            "    \"x\",\n"
            "    {},\n"
            "    []\n"
            "  ],\n"
            "  \"b\": 1,\n"
            "  \"c\": \"d\\u00e9j\\u00e0 \\ud83d\\ude00 \\\"/\\\\\\n\"\n"
            "}\n");
}

TEST(HistoryEntries, OneDigestPerOwnershipContent) {
  // The three contents of versions/b.py give two digests, because the CRLF and the LF text have
  // the same ownership digest.
  const auto entries = res::history_entries({{"versions/b.py", "x\r\ny\n"}, {"versions/a.py", "1"},
                                             {"versions/b.py", "x\ny\n"}, {"versions/b.py", "other"}});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.begin()->first, "versions/a.py");
  std::vector<std::string> expected{owned("x\ny\n"), owned("other")};
  // The digests are listed in ascending order, which has nothing to do with the order of the
  // contents, so the expected list is sorted too.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries.at("versions/b.py"), expected);
  // The path is quoted in the manner of Python's repr, which doubles the backslash.
  EXPECT_EQ(refusal_of([] { res::history_entries({{"a\\b", "x"}}); }), "Unsafe resource path in manifest: 'a\\\\b'");
}

TEST(ValidateHistory, Refusals) {
  struct Case {
    std::function<void(Json&)> mutate;
    std::string message;
  };
  const std::string format = "Unexpected migration resource history format";
  // The set of trees is exact: one missing or one extra is a format fault, while an extra member
  // at the top level passes. The path "a\b" also has a bad value, yet the path is what gets
  // reported, so it is checked first. A digest must be lowercase hex and stand in a list; a valid
  // digest given as bare text is refused. An empty list passes here.
  const std::vector<Case> cases = {
      {[](Json& h) { h["format_version"] = 2; }, format},
      {[](Json& h) { h.erase("format"); }, format},
      {[](Json& h) { h["trees"].erase(kCatalog); }, format},
      {[](Json& h) { h["trees"]["third"] = Json::object(); }, format},
      {[](Json& h) { h = Json::array(); }, format},
      {[](Json& h) { h["trees"][kCatalog]["a\\b"] = "not an array"; }, "Unsafe resource path in manifest: 'a\\\\b'"},
      {[](Json& h) { h["trees"][kCatalog]["v/x.py"] = Json::array({"ABC"}); },
       std::string("Malformed history for ") + kCatalog + "/v/x.py"},
      {[](Json& h) { h["trees"][kCatalog]["v/x.py"] = sha("x"); },
       std::string("Malformed history for ") + kCatalog + "/v/x.py"},
      {[](Json& h) { h["trees"][kCatalog]["v/x.py"] = Json::array(); }, "<no refusal>"},
      {[](Json& h) { h["other"] = 1; }, "<no refusal>"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A fresh history per case keeps one mutation from leaking into the next.
    Json history = empty_history();
    cases[i].mutate(history);
    EXPECT_EQ(refusal_of([&] { res::validate_history(read(history)); }), cases[i].message) << "case " << i;
    if (cases[i].message != "<no refusal>") {
      // refusal_of gives the text alone, so the exact exception type needs this second run.
      EXPECT_THROW(res::validate_history(read(history)), res::ResourceManifestError);
    }
  }
}

// The history file is read as Python's json module reads it, in document
// order; what it cannot be is refused before its format is looked at.
TEST(ReadHistory, TextsAndTheirReading) {
  struct Case {
    std::string text;
    std::string outcome;  // the refusal, or the members "name=value" in order
  };
  // A repeated name takes the later value but keeps its first place, hence "a=3 b=2". A leading
  // byte order mark is skipped. Positions count bytes from 0: in {"a": NaN} the value starts at
  // byte 6, and the lone surrogate escape fills bytes 7 to 12, so it is reported at byte 13, just
  // behind it.
  const std::vector<Case> cases = {
      {R"({"b": 1, "a": "x"})", "b=1 a=x"},
      {R"({"a": 1, "b": 2, "a": 3})", "a=3 b=2"},
      {"\xEF\xBB\xBF{\"a\": true}", "a=true"},
      {"{\"a\": \"\xFF\"}", "ValueError: invalid UTF-8 byte sequence"},
      {R"({"a": NaN})", "ValueError: Expecting value at byte 6"},
      {R"({"a": "\ud800"})", "ValueError: Lone surrogate escape at byte 13"},
      {R"({"a": 1)", "ValueError: Expecting ',' delimiter at byte 7"},
      {R"({"a": 1.})", "ValueError: Expecting digits after the decimal point at byte 8"},
      {"", "ValueError: Expecting value at byte 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string outcome;
    try {
      const res::History history = res::read_history(c.text);
      // The members are joined in the order the reader holds them, so the comparison covers order
      // as well as values.
      history.root().each([&](const res::History::Ref& member) {
        if (!outcome.empty()) outcome.push_back(' ');
        outcome.append(member.name());
        outcome.push_back('=');
        switch (member.kind()) {
          case res::History::Kind::integer: outcome += std::to_string(member.node().integer); break;
          case res::History::Kind::boolean: outcome += member.node().boolean ? "true" : "false"; break;
          default: outcome += member.text();
        }
      });
    } catch (const core::utils::ValueError& e) {
      // Assigned rather than appended, so a refusal stands alone in the outcome.
      outcome = "ValueError: " + e.message();
    }
    EXPECT_EQ(outcome, c.outcome);
  }
}

// Of two malformed entries, the one the file holds first is refused.
TEST(ValidateHistory, RefusesInTheFilesOrder) {
  // Written as text to fix the order: z/x.py stands before a/x.py, against the order of names. A
  // reader that sorted its members would make the refusal name a/x.py.
  const std::string text = std::string(R"({"format": ")") + std::string(res::HISTORY_FORMAT) +
                           R"(", "format_version": 1, "trees": {")" + kAlembic + R"(": {}, ")" + kCatalog +
                           R"(": {"z/x.py": "no list", "a/x.py": "no list"}}})";
  EXPECT_EQ(refusal_of([&] { res::validate_history(res::read_history(text)); }),
            std::string("Malformed history for ") + kCatalog + "/z/x.py");
}

// A build in its folder plus a history that validates. Tests change either of them before build().
class BuildTest : public ::testing::Test {
 protected:
  TempFolder dist;
  // Kept apart from dist because files written under dist become part of the payload.
  TempFolder tmp;
  Target target;
  Json history = empty_history();

  void SetUp() override { target.install(dist); }
  // Nothing is cached between calls, so a test can change dist and build again.
  json::Value build() { return build_manifest(dist.path(), read(history), target.target_version); }
};

TEST_F(BuildTest, BuildsTheManifestThatLoads) {
  // One path is no longer shipped; the next is still shipped but with newer content. They take
  // different ways through the manifest below.
  history["trees"][kAlembic]["versions/zz_old.py"] = Json::array({owned("# zz\n")});
  history["trees"][kAlembic]["env.py"] = Json::array({owned("# older env\n")});
  // A cache outside the two migration trees counts as ordinary payload; inside them it is refused,
  // as TreeFaults shows.
  dist.write("share/__pycache__/x.pyc", "cache outside the trees");
  const std::string bytes = canonical_json(build());
  // Deterministic, ASCII, and what the loader accepts.
  EXPECT_EQ(canonical_json(build()), bytes);
  // The manifest goes into tmp, and its digest is handed to the loader together with the path.
  const auto [path, digest] = write_manifest(tmp, bytes);
  const res::ResourceManifest manifest = res::load_manifest(path, digest);
  EXPECT_EQ(manifest.target_version, "2.1.0");
  EXPECT_EQ(manifest.trees.at(kAlembic).head, "0002");
  EXPECT_EQ(manifest.trees.at(kCatalog).head, "c001");
  // The known digests are the union of those in the history and that of the shipped file.
  EXPECT_EQ(manifest.trees.at(kAlembic).known.at("env.py"),
            (std::set<std::string>{owned("# older env\n"), owned("# alembic env\n")}));
  EXPECT_EQ(manifest.trees.at(kAlembic).known.at("versions/zz_old.py"), std::set<std::string>{owned("# zz\n")});
  // A path that exists in the history alone is known but is not among the files to install.
  EXPECT_FALSE(manifest.trees.at(kAlembic).files.contains("versions/zz_old.py"));
  EXPECT_EQ(manifest.payload.at("share/__pycache__/x.pyc"), sha("cache outside the trees"));
  EXPECT_EQ(manifest.payload.at(std::string(kCatalog) + "/env.py"), sha("# catalog env\n"));
  // Eight installed files plus the cache file written above.
  EXPECT_EQ(manifest.payload.size(), 9u);
}

TEST_F(BuildTest, HistoryDigestAlreadyKnownIsNotRepeated) {
  // The history already holds the digest of the shipped content, so the union must stay at one
  // entry.
  history["trees"][kCatalog]["env.py"] = Json::array({owned("# catalog env\n")});
  const json::Value manifest = build();
  EXPECT_EQ(manifest.find("trees")->find(kCatalog)->find("known")->find("env.py")->as_array().size(), 1u);
}

TEST_F(BuildTest, EmptyHistoryListForAnUnshippedPathGivesAManifestThatRefuses) {
  // validate_history accepts an empty list, so the build succeeds. The path is not shipped either,
  // which leaves it without a single digest, and the loader refuses that.
  history["trees"][kCatalog]["versions/gone.py"] = Json::array();
  const auto [path, digest] = write_manifest(tmp, canonical_json(build()));
  EXPECT_EQ(refusal_of([&] { res::load_manifest(path, digest); }),
            std::string("Malformed ownership for ") + kCatalog + "/versions/gone.py");
}

TEST_F(BuildTest, TreeFaults) {
  dist.write(std::string(kCatalog) + "/versions/__pycache__/c001.pyc", "cache");
  EXPECT_EQ(refusal_of([&] { build(); }), std::string("Build output contains caches: ") + kCatalog);
  // The cache from the step above is still in the other tree, yet the missing env.py is what gets
  // reported.
  stdfs::remove_all(dist.path(kAlembic));
  EXPECT_EQ(refusal_of([&] { build(); }), std::string("Build output lacks ") + kAlembic + "/env.py");
  // A file of that name in a subfolder does not count; env.py must lie directly in the tree.
  dist.write(std::string(kAlembic) + "/sub/env.py", "x");
  EXPECT_EQ(refusal_of([&] { build(); }), std::string("Build output lacks ") + kAlembic + "/env.py");
  Json bad = empty_history();
  bad["format_version"] = 2;
  // The output folder still has its faults, so this text shows that the history is validated
  // before the trees are looked at.
  EXPECT_EQ(refusal_of([&] { build_manifest(dist.path(), read(bad), "x"); }),
            "Unexpected migration resource history format");
}

TEST_F(BuildTest, PayloadFaults) {
  const std::string file = tmp.write("plain-file", "x");
  // A missing path and a path that is a file get the same refusal.
  for (const std::string& not_dist : {tmp.path("absent"), file}) {
    EXPECT_EQ(refusal_of([&] { res::payload_digests(not_dist); }), "Not a build output folder: " + not_dist);
  }
  const std::string locked = dist.folder("locked");
  {
    // The hook raises the error for this one folder, which makes it unreadable without depending
    // on the permissions of the account that runs the test.
    res::seams::ScopedHook hook([&](res::seams::Point point, const std::string& path) {
      if (point == res::seams::Point::list_folder && path == locked) core::utils::throw_errno(EACCES, path);
    });
    const std::string message = refusal_of([&] { res::payload_digests(dist.path()); });
    // rfind with position 0 tests for a prefix. The rest is the system's own text, which differs
    // between platforms.
    EXPECT_EQ(message.rfind("Cannot completely read " + dist.path() + ": ", 0), 0u) << message;
  }
}

TEST_F(BuildTest, LinksInThePayload) {
  const std::string file = tmp.write("plain-file", "x");
  // Creating links can be forbidden on a system; the test is then skipped, not failed.
  if (!make_folder_link(dist.path(), tmp.path("linked-dist"))) GTEST_SKIP() << "no folder links here";
  EXPECT_EQ(refusal_of([&] { res::payload_digests(tmp.path("linked-dist")); }),
            "Not a build output folder: " + tmp.path("linked-dist"));
  // The target is an ordinary file, and the link is refused all the same.
  ASSERT_TRUE(make_file_link(file, dist.path("lib/link.dll")));
  EXPECT_EQ(refusal_of([&] { build(); }), "Not an ordinary file: " + dist.path("lib/link.dll"));
  // Removed so that the next refusal can come from the folder link alone.
  stdfs::remove(dist.path("lib/link.dll"));
  tmp.folder("elsewhere");
  ASSERT_TRUE(make_folder_link(tmp.path("elsewhere"), dist.path("plugins")));
  EXPECT_EQ(refusal_of([&] { build(); }), "Linked folder in build: " + dist.path("plugins"));
}

}  // namespace
}  // namespace resources_test
