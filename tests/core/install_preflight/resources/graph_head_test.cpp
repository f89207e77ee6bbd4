// The migration head of a tree, read from its scripts' declarations alone.

#include "core/install_preflight/resources/graph_head.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/install_preflight/resources/declarations.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/pysource/errors.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = core::platform::fs;
using core::install_preflight::resources::graph_head;
using core::install_preflight::resources::ResourceManifestError;
using core::install_preflight::resources::ResourceRefusedError;
using test_support::ScratchDir;

using Files = std::vector<std::pair<std::string, std::string>>;

// Both arguments are Python source, not values: "'a1'" carries its own quotes. That lets a case
// pass None, a name, a call or a tuple in the same place.
std::string script(const std::string& revision, const std::string& down) {
  return "\"\"\"A revision.\"\"\"\nfrom alembic import op\n\nrevision = " + revision + "\ndown_revision = " + down +
         "\nbranch_labels = None\ndepends_on = None\n\n\ndef upgrade():\n    op.execute(\"SELECT 1\")\n";
}

// A tree with a "versions" folder holding the files.
std::string make_tree(const ScratchDir& dir, const Files& files) {
  // The versions folder is made even when no files are given. Without it the empty case would end
  // in a listing refusal instead of "found []".
  const std::string root = dir.path("tree");
  fs::make_directories(fs::join(root, "versions"));
  for (const auto& [name, content] : files) {
    const std::string path = fs::join(fs::join(root, "versions"), name);
    // A name may contain a folder, such as "__pycache__/b2.cpython-311.pyc", so the parent has to
    // exist before the write.
    fs::make_directories(fs::parent_path(path));
    fs::write_file(path, content);
  }
  return root;
}

// The refusal text of graph_head, with "{root}" standing for the tree root.
std::string outcome(const std::string& root) {
  try {
    // The prefix keeps a head apart from a refusal text, so one string comparison covers both
    // results.
    return "head " + graph_head(root);
  } catch (const ResourceRefusedError& e) {
    // Other errors, such as a system error while reading a script, are not caught and fail the
    // calling test.
    return e.message();
  }
}

// Replaces the first placeholder, which is enough because no expected text holds two; 6 is the
// length of "{root}". A text without it is returned unchanged.
std::string with_root(std::string text, const std::string& root) {
  const auto at = text.find("{root}");
  if (at != std::string::npos) text.replace(at, 6, root);
  return text;
}

// One tree and its result. The name appears in the failure text alone.
struct Case {
  const char* name;
  Files files;
  const char* expected;  // "head <id>" or the refusal, "{root}" for the tree root
};

// Ends with a newline, so a case can append further source lines to it.
const std::string kBase = script("'a1'", "None");

// A head is a revision that no other script names as its down_revision: in a1, b2, c3 that is c3.
// Two chains leave b and d, so two heads are found. A parent without a script makes the graph
// incomplete, and an empty text counts as such a parent, unlike None. With x and y pointing at
// each other neither is a head; b2 is then the single head, but walking down from it reaches b2
// and a1 and leaves two scripts over, hence "Disconnected".
std::vector<Case> cases() {
  // Scripts are parsed whole but not run: 1 / 0 in a function does no harm, while a syntax error
  // there refuses the file. A repeat is reported before its second value is evaluated, so
  // "revision = f()" after kBase is a repeat, not a non-literal. Sets and mapping keys follow
  // Python's hashing, so a list inside a set is non-literal. Labels must be None itself; (),
  // though just as false in Python, is unsupported. The NUL row passes its length of 4 because a
  // plain literal would end at that byte. In the last row byte order would read B.py first.
  return {
      {"single root revision", {{"a1.py", kBase}}, "head a1"},
      {"linear chain",
       {{"a1.py", kBase}, {"b2.py", script("'b2'", "'a1'")}, {"c3.py", script("'c3'", "'b2'")}},
       "head c3"},
      {"annotated declarations read as plain ones",
       {{"a1.py", "revision: str = 'a1'\ndown_revision: str | None = None\nbranch_labels: tuple[str, ...] | None = None\n"
                  "depends_on: str | None = None\n"},
        {"b2.py", script("'b2'", "'a1'")}},
       "head b2"},
      {"parenthesised names are names", {{"a1.py", "(revision) = 'a1'\n(down_revision): object = None\n"
                                                   "branch_labels = None; depends_on = None\n"}},
       "head a1"},
      {"adjacent text literals are one literal", {{"a1.py", script("'a' \"1\"", "None")}}, "head a1"},
      {"a script whose functions would fail still reads",
       {{"a1.py", kBase + "\ndef downgrade():\n    1 / 0\n    undefined_name()\n"}},
       "head a1"},
      {"ignored entries",
       {{"a1.py", kBase},
        {"__init__.py", "raise SystemExit\n"},
        {"b2.pyc", "\x00\x01binary"},
        {"notes.txt", "revision = 'x'\n"},
        {"C3.PY", script("'c3'", "'a1'")},
        {".py", script("'d4'", "'a1'")},
        {"__pycache__/b2.cpython-311.pyc", "\x00\x00"}},
       "head a1"},
      {"annotated down_revision without value",
       {{"a1.py", "revision = 'a1'\ndown_revision: str\nbranch_labels = None\ndepends_on = None\n"}},
       "Missing down_revision value in a1.py"},
      {"revision only inside a block",
       {{"a1.py", "if True:\n    revision = 'a1'\ndown_revision = None\nbranch_labels = None\ndepends_on = None\n"}},
       "Indeterminate migration declarations: a1.py"},
      {"chained assignment does not declare",
       {{"a1.py", "revision = other = 'a1'\ndown_revision = None\nbranch_labels = None\ndepends_on = None\n"}},
       "Indeterminate migration declarations: a1.py"},
      {"tuple target does not declare",
       {{"a1.py", "revision, = 'a1',\ndown_revision = None\nbranch_labels = None\ndepends_on = None\n"}},
       "Indeterminate migration declarations: a1.py"},
      {"repeated revision, same text", {{"a1.py", kBase + "revision = 'a1'\n"}}, "Repeated revision in a1.py"},
      {"repeated before the second value is read", {{"a1.py", kBase + "revision = f()\n"}},
       "Repeated revision in a1.py"},
      {"concatenation with +", {{"a1.py", script("'a' + '1'", "None")}}, "Non-literal revision in a1.py"},
      {"a name", {{"a1.py", script("'a1'", "PARENT")}}, "Non-literal down_revision in a1.py"},
      {"a call", {{"a1.py", script("str('a1')", "None")}}, "Non-literal revision in a1.py"},
      {"a formatted text", {{"a1.py", script("f'a1'", "None")}}, "Non-literal revision in a1.py"},
      {"repeated with an unhashable second value", {{"a1.py", script("'a1'", "None") + "depends_on = {[1]}\n"}},
       "Repeated depends_on in a1.py"},
      {"an unhashable set element", {{"a1.py", "revision = 'a1'\ndown_revision = None\nbranch_labels = {[1], 2}\n"
                                               "depends_on = None\n"}},
       "Non-literal branch_labels in a1.py"},
      {"an unhashable mapping key", {{"a1.py", "revision = 'a1'\ndown_revision = None\nbranch_labels = {(1, {}): 2}\n"
                                               "depends_on = None\n"}},
       "Non-literal branch_labels in a1.py"},
      {"merge revision",
       {{"a1.py", kBase}, {"b2.py", script("'b2'", "('a1', 'x')")}},
       "Unsupported migration graph in {root}"},
      {"empty branch_labels sequence",
       {{"a1.py", "revision = 'a1'\ndown_revision = None\nbranch_labels = ()\ndepends_on = None\n"}},
       "Unsupported migration graph in {root}"},
      {"numeric revision", {{"a1.py", script("1", "None")}}, "Unsupported migration graph in {root}"},
      {"branch_labels a float with a zero mantissa",
       {{"a1.py", "revision = 'a1'\ndown_revision = None\nbranch_labels = 0e99\ndepends_on = None\n"}},
       "Unsupported migration graph in {root}"},
      {"empty revision", {{"a1.py", script("''", "None")}}, "Unsupported migration graph in {root}"},
      {"depends_on set", {{"a1.py", "revision = 'a1'\ndown_revision = None\nbranch_labels = None\ndepends_on = 'z'\n"}},
       "Unsupported migration graph in {root}"},
      {"revision declared twice in the history",
       {{"a1.py", kBase}, {"b2.py", script("'a1'", "None")}},
       "Unsupported migration graph in {root}"},
      {"empty versions", {}, "Expected one migration head in {root}, found []"},
      {"two chains",
       {{"a.py", script("'a'", "None")}, {"b.py", script("'b'", "'a'")}, {"c.py", script("'c'", "None")},
        {"d.py", script("'d'", "'c'")}},
       "Expected one migration head in {root}, found ['b', 'd']"},
      {"missing parent", {{"b2.py", script("'b2'", "'a1'")}}, "Incomplete migration graph in {root}"},
      {"empty-text parent", {{"a1.py", script("'a1'", "''")}}, "Incomplete migration graph in {root}"},
      {"chain plus a separate cycle",
       {{"a1.py", kBase}, {"b2.py", script("'b2'", "'a1'")}, {"x.py", script("'x'", "'y'")},
        {"y.py", script("'y'", "'x'")}},
       "Disconnected migration graph in {root}"},
      {"NUL byte", {{"a1.py", kBase + std::string("# \0\n", 4)}}, "Unparseable migration a1.py"},
      {"invalid UTF-8 in a text", {{"a1.py", kBase + "x = '\xff'\n"}}, "Unparseable migration a1.py"},
      {"not ASCII under an ASCII declaration", {{"a1.py", "# coding: ascii\n" + kBase + "# \xc3\xa9\n"}},
       "Unparseable migration a1.py"},
      {"a syntax error inside a function", {{"a1.py", kBase + "\ndef f():\n    return 1 +\n"}},
       "Unparseable migration a1.py"},
      {"bad indentation", {{"a1.py", kBase + "\ndef f():\n        x = 1\n    y = 2\n"}}, "Unparseable migration a1.py"},
      {"first fault by case-insensitive name order",
       {{"B.py", "revision = (\n"}, {"a.py", kBase + "revision = 'a1'\n"}},
       "Repeated revision in a.py"},
  };
}

TEST(GraphHead, Table) {
  for (const Case& c : cases()) {
    // A new folder per case, so scripts of an earlier tree cannot add revisions.
    ScratchDir dir;
    const std::string root = make_tree(dir, c.files);
    // The root differs on each run, so it is filled into the expected text here.
    EXPECT_EQ(outcome(root), with_root(c.expected, root)) << c.name;
  }
}

TEST(GraphHead, FullWidthNameIsNormalised) {
  ScratchDir dir;
  // "ｒevision" (U+FF52 first) is NFKC-normalised to "revision", as Python does.
  const std::string root = make_tree(
      dir, {{"a1.py", "\xef\xbd\x92" "evision = 'a1'\ndown_revision = None\nbranch_labels = None\ndepends_on = None\n"},
            {"b2.py", "\xef\xbd\x92" "evision = 'b2'\nrevision = 'b2'\ndown_revision = 'a1'\nbranch_labels = None\n"
                      "depends_on = None\n"}});
  // a1.py comes first and has to pass with the wide name as its sole revision. b2.py then declares
  // it in both spellings, which counts as a repeat. Without normalisation a1.py would be refused
  // for lacking a revision.
  EXPECT_EQ(outcome(root), "Repeated revision in b2.py");
}

TEST(GraphHead, MissingVersionsIsAListingRefusalWithCause) {
  ScratchDir dir;
  const std::string root = dir.path("tree");
  // The root exists but has no versions folder, so it is the listing of that folder that fails.
  fs::make_directories(root);
  try {
    graph_head(root);
    FAIL() << "no refusal";
  } catch (const ResourceRefusedError& e) {
    EXPECT_EQ(std::string(e.type_name()), "ResourceRefusedError");
    // The prefix is compared up to the bracket; what follows is the system's error, whose wording
    // depends on the platform.
    EXPECT_EQ(e.message().rfind("Cannot list migrations in " + root + ": [", 0), 0u) << e.message();
    // Must be an ASSERT: rethrowing a null exception pointer is undefined behaviour.
    ASSERT_TRUE(e.cause());
    try {
      // This line throws in any case. A cause of another type is not caught below, so it escapes
      // and fails the test.
      std::rethrow_exception(e.cause());
    } catch (const core::utils::FileNotFoundError&) {
    }
  }
}

TEST(GraphHead, NonLiteralCarriesTheEvaluationError) {
  ScratchDir dir;
  // The sum is valid Python but not a literal, so the script parses and the refusal arises when
  // the value is evaluated.
  const std::string root = make_tree(dir, {{"a1.py", script("'a' + '1'", "None")}});
  try {
    graph_head(root);
    FAIL() << "no refusal";
  } catch (const ResourceRefusedError& e) {
    ASSERT_TRUE(e.cause());
    // The message names the field and the script; the reason for the failure is reachable through
    // the cause alone.
    EXPECT_THROW(std::rethrow_exception(e.cause()), core::utils::pysource::NonLiteralError);
  }
}

TEST(GraphHead, UnparseableCarriesNoDetailInItsMessage) {
  ScratchDir dir;
  const std::string root = make_tree(dir, {{"a1.py", "revision = = 1\n"}});
  // The comparison is for equality, so a position or parser text added to the message would fail
  // here.
  EXPECT_EQ(outcome(root), "Unparseable migration a1.py");
}

TEST(GraphHead, UnreadableScriptPassesTheSystemError) {
  ScratchDir dir;
  const std::string root = make_tree(dir, {{"a1.py", kBase}});
  // A folder whose name ends in .py passes the name filter and then fails when it is read as a
  // file.
  fs::make_directories(fs::join(fs::join(root, "versions"), "folder.py"));
  // The error of a single script reaches the caller as a system error, unlike a failed listing of
  // the versions folder, which becomes a refusal.
  EXPECT_THROW(
      {
        try {
          graph_head(root);
        } catch (const ResourceRefusedError& e) {
          // Without this inner catch a wrapped error would be reported just as a wrong exception
          // type, without its message.
          FAIL() << "refused: " << e.message();
        }
      },
      core::utils::OSError);
}

TEST(GraphHead, ManifestErrorIsARefusal) {
  try {
    throw ResourceManifestError("bad");
  } catch (const ResourceRefusedError& e) {
    // Caught through the base type, yet the name is that of the derived class, so type_name is
    // resolved on the real object.
    EXPECT_STREQ(e.type_name(), "ResourceManifestError");
  }
  EXPECT_STREQ(ResourceRefusedError("x").type_name(), "ResourceRefusedError");
  // The object is first viewed as an Error. From there dynamic_cast has to inspect the real type
  // at run time, which shows that a refusal is also a RuntimeError.
  EXPECT_NE(dynamic_cast<const core::utils::RuntimeError*>(static_cast<const core::utils::Error*>(
                &static_cast<const ResourceRefusedError&>(ResourceRefusedError("x")))),
            nullptr);
}

TEST(Declarations, ReturnsTheFourValues) {
  ScratchDir dir;
  const std::string path = dir.path("s.py");
  // The parentheses around 'p' do not make a tuple, so the value is plain text. The extra name x
  // must not appear in the result.
  fs::write_file(path, "revision = 'r'\ndown_revision: str = ('p')\nbranch_labels = None\ndepends_on = None\nx = 1\n");
  const auto d = core::install_preflight::resources::detail::declarations(path);
  // Stops the test on a wrong count, before the lookups below could throw for a missing name.
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d.at("revision").text, "r");
  EXPECT_EQ(d.at("down_revision").text, "p");
  EXPECT_TRUE(d.at("branch_labels").is_none());
}

}  // namespace
