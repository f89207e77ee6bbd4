// The migration tool's view of a packaged history.

#include "core/database/migrations/script_directory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/database/migrations/config.hpp"
#include "core/platform/fs.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = core::platform::fs;
using core::database::migrations::Config;
using core::database::migrations::MigrationHistoryError;
using core::database::migrations::Revision;
using core::database::migrations::ScriptDirectory;
using test_support::ScratchDir;

using Files = std::vector<std::pair<std::string, std::string>>;

// Pastes the arguments in as Python source, so the caller supplies the quoting: "'a1'" becomes a
// string literal, "None" the bare name, "['b2']" a list. The extra text follows the four header
// assignments, starting on its own line, so it can hold further top-level statements or a whole
// function.
std::string script(const std::string& revision, const std::string& down, const std::string& extra = "") {
  return "revision = " + revision + "\ndown_revision = " + down + "\nbranch_labels = None\ndepends_on = None\n" + extra;
}

// Builds the tree under the scratch directory and returns its root, which is usable only while
// that directory exists. File names are relative to the versions folder and may contain a
// subfolder.
std::string make_tree(const ScratchDir& dir, const Files& files, bool with_versions = true) {
  const std::string root = dir.path("alembic");
  fs::make_directories(root);
  // A script that raises when run: if opening a directory executed env.py instead of leaving it
  // alone, the tests would show it.
  fs::write_file(fs::join(root, "env.py"), "raise RuntimeError('never run')\n");
  // The flag matters only for an empty file list, because the loop below creates the versions
  // folder as the parent of the first file it writes.
  if (with_versions) fs::make_directories(fs::join(root, "versions"));
  for (const auto& [name, content] : files) {
    const std::string path = fs::join(fs::join(root, "versions"), name);
    // Needed for names such as "__pycache__/b.cpython-311.pyc", whose folder does not exist yet.
    fs::make_directories(fs::parent_path(path));
    fs::write_file(path, content);
  }
  return root;
}

// Keeps the order of the walk, so an expectation on the result checks both which revisions appear
// and their sequence.
std::vector<std::string> walk_ids(const ScriptDirectory& d) {
  std::vector<std::string> ids;
  for (const Revision* r : d.walk_revisions()) ids.push_back(r->revision);
  return ids;
}

// The error text of opening the directory, or "" when it opens.
std::string open_error(const std::string& root, bool sourceless) {
  // Only history errors are turned into text; an exception of another type escapes and fails the
  // calling test. An error with an empty message would look like success here.
  try {
    ScriptDirectory d(root, sourceless);
    return "";
  } catch (const MigrationHistoryError& e) {
    return e.message();
  }
}

// The parent is written in three forms, None, a string and a list, and each is read back as a
// vector: empty for a1, {"a1"} for b2 and {"b2"} for c3.
TEST(ScriptDirectory, LinearHistory) {
  ScratchDir dir;
  const std::string root = make_tree(dir, {{"1_base.py", script("'a1'", "None")},
                                           {"2_next.py", script("'b2'", "'a1'")},
                                           {"3_last.py", script("'c3'", "['b2']")}});
  const ScriptDirectory d(root, false);
  EXPECT_EQ(d.script_location(), root);
  EXPECT_EQ(d.get_heads(), std::vector<std::string>({"c3"}));
  // The walk runs from the head down to the base, the reverse of the order in which the files are
  // named.
  EXPECT_EQ(walk_ids(d), std::vector<std::string>({"c3", "b2", "a1"}));
  ASSERT_NE(d.get_revision("b2"), nullptr);
  EXPECT_EQ(d.get_revision("b2")->down_revision, std::vector<std::string>({"a1"}));
  EXPECT_EQ(d.get_revision("c3")->down_revision, std::vector<std::string>({"b2"}));
  EXPECT_TRUE(d.get_revision("a1")->down_revision.empty());
  EXPECT_EQ(d.get_revision("a1")->path, fs::join(fs::join(root, "versions"), "1_base.py"));
  // Lookup wants the whole id: "a" is a prefix of "a1" but finds nothing, and the answer is null,
  // not an exception.
  EXPECT_EQ(d.get_revision("a"), nullptr);
}

// The graph has three children of a; two of them, b and c, meet again in m, while x stays apart.
// No revision names m or x as a parent, so these two are the heads.
TEST(ScriptDirectory, MergesBranchesAndHeads) {
  ScratchDir dir;
  const std::string root = make_tree(dir, {{"a.py", script("'a'", "None")},
                                           {"b.py", script("'b'", "'a'")},
                                           {"c.py", script("'c'", "'a'")},
                                           {"m.py", script("'m'", "('b', 'c')")},
                                           {"x.py", script("'x'", "'a'")}});
  const ScriptDirectory d(root, false);
  EXPECT_EQ(d.get_heads(), std::vector<std::string>({"m", "x"}));
  // The parents of a merge keep the order of the tuple in the script.
  EXPECT_EQ(d.get_revision("m")->down_revision, std::vector<std::string>({"b", "c"}));
  // Every revision after all that name it as a parent.
  EXPECT_EQ(walk_ids(d), std::vector<std::string>({"m", "b", "c", "x", "a"}));
}

// Neither a missing versions folder nor an empty one is an error, even with the sourceless check
// switched on.
TEST(ScriptDirectory, MissingOrEmptyVersionsIsAnEmptyHistory) {
  for (const bool with_versions : {false, true}) {
    ScratchDir dir;
    const ScriptDirectory d(make_tree(dir, {}, with_versions), true);
    EXPECT_TRUE(d.get_heads().empty());
    EXPECT_TRUE(d.walk_revisions().empty());
  }
}

// The files to be ignored mostly hold "(", which cannot be parsed, so reading one of them would
// make the constructor throw. That the directory opens with a alone shows that the "__init__"
// prefix, the ".#" prefix, a suffix after ".py" and a subfolder each keep a file out.
TEST(ScriptDirectory, ListingRule) {
  ScratchDir dir;
  const std::string root = make_tree(dir, {{"a.py", script("'a'", "None")},
                                           {"__init__.py", "raise SystemExit\n"},
                                           {"__init__extra.py", "(\n"},
                                           {".#a.py", "(\n"},
                                           {"b.py.txt", "(\n"},
                                           {"sub/c.py", "(\n"}});
  // A folder whose name ends in ".py" must be passed over too; the name alone does not make a
  // script.
  fs::make_directories(fs::join(fs::join(root, "versions"), "folder.py"));
  const ScriptDirectory d(root, false);
  EXPECT_EQ(walk_ids(d), std::vector<std::string>({"a"}));
}

// Top-level assignments of literal values are collected without running the script. The last
// assignment to a name decides: NOTE ends as "second", and GONE disappears because its second
// value is a call. A bare annotation and a function's local variable leave no entry.
TEST(ScriptDirectory, Declarations) {
  ScratchDir dir;
  const std::string root = make_tree(
      dir, {{"a.py", script("'a'", "None",
                            "UPGRADE_SQL = {'ComponentInventory': ['CREATE TABLE t (x)'], 'ArrowInventory': ()}\n"
                            "NOTE: str = 'first'\nNOTE = 'second'\nGONE = 'x'\nGONE = compute()\nBARE: int\n"
                            "def upgrade():\n    LOCAL = 'not top level'\n")}});
  const ScriptDirectory d(root, false);
  const Revision* r = d.get_revision("a");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->declarations.count("UPGRADE_SQL"), 1u);
  const auto& sql = r->declarations.at("UPGRADE_SQL");
  // A dictionary is flattened to alternating keys and values, so two entries give four items: the
  // first key at 0, its list at 1, the second key at 2 and its empty tuple at 3.
  ASSERT_EQ(sql.items.size(), 4u);
  EXPECT_EQ(sql.items[0].text, "ComponentInventory");
  EXPECT_EQ(sql.items[1].items.at(0).text, "CREATE TABLE t (x)");
  EXPECT_EQ(r->texts.at("NOTE"), "second");
  EXPECT_EQ(r->declarations.count("GONE"), 0u);
  EXPECT_EQ(r->declarations.count("BARE"), 0u);
  EXPECT_EQ(r->declarations.count("LOCAL"), 0u);
  // The header names that describe the revision itself are kept out of the declarations.
  EXPECT_EQ(r->declarations.count("revision"), 0u);
}

// One broken tree and the fragments its error message must contain; the wording between the
// fragments is left free.
struct ErrorCase {
  const char* name;
  Files files;
  bool sourceless;
  std::vector<std::string> mentions;  // "{root}" for the tree root
};

TEST(ScriptDirectory, Errors) {
  const std::vector<ErrorCase> cases = {
      {"duplicate id", {{"a.py", script("'a'", "None")}, {"b.py", script("'a'", "None")}}, false,
       {"'a'", "a.py", "b.py", "more than once"}},
      {"cycle", {{"a.py", script("'a'", "'b'")}, {"b.py", script("'b'", "'a'")}}, false, {"Cycle", "{root}", "'a'"}},
      {"self parent", {{"a.py", script("'a'", "'a'")}}, false, {"Cycle", "'a'"}},
      {"missing parent", {{"b.py", script("'b'", "'a'")}}, false, {"'a'", "'b'", "{root}", "not present"}},
      {"parent of another shape", {{"b.py", script("'b'", "1")}}, false, {"'b'", "b.py", "down_revision"}},
      {"parent list with a number", {{"b.py", script("'b'", "['a', 2]")}}, false, {"'b'", "down_revision"}},
      {"no revision id", {{"b.py", script("None", "None")}}, false, {"b.py", "revision"}},
      {"unparseable script", {{"b.py", "revision = (\n"}}, false, {"Unparseable migration b.py", "b.py"}},
      {"compiled only, in versions", {{"a.py", script("'a'", "None")}, {"b.pyc", "\x0d\x0d"}}, true,
       {"b.pyc", "{root}"}},
      {"compiled only, in the cache",
       {{"a.py", script("'a'", "None")}, {"__pycache__/b.cpython-311.pyc", "\x0d"}}, true,
       {"b.cpython-311.pyc", "{root}"}},
  };
  // A fresh scratch directory for each case keeps the files of one broken history out of the next.
  for (const ErrorCase& c : cases) {
    ScratchDir dir;
    const std::string root = make_tree(dir, c.files);
    const std::string error = open_error(root, c.sourceless);
    // An empty text means the directory opened; stopping here avoids a string of misleading
    // failures about absent fragments.
    ASSERT_FALSE(error.empty()) << c.name;
    for (std::string m : c.mentions) {
      // The root is known only at run time, so the table holds a placeholder. The loop variable is
      // a copy, which leaves the table itself unchanged.
      if (m == "{root}") m = root;
      EXPECT_NE(error.find(m), std::string::npos) << c.name << ": " << error << " lacks " << m;
    }
  }
}

// Compiled files count only in sourceless mode, and then only those without a source beside them.
// In the first tree b and c have no script, so the same files open in one mode and are refused in
// the other.
TEST(ScriptDirectory, CompiledFilesWithSourcesOrNotSourceless) {
  const Files files = {{"a.py", script("'a'", "None")},
                       {"a.pyc", "\x0d"},
                       {"__pycache__/a.cpython-311.pyc", "\x0d"},
                       {"__pycache__/b.cpython-311.pyc", "\x0d"},
                       {"c.pyc", "\x0d"}};
  ScratchDir dir;
  const std::string root = make_tree(dir, files);
  EXPECT_EQ(open_error(root, false), "");
  EXPECT_NE(open_error(root, true), "");
  ScratchDir dir2;
  // The first three files leave a.py with its two compiled forms, one next to it and one in the
  // cache, and both are accepted.
  const std::string root2 = make_tree(dir2, {files[0], files[1], files[2]});
  EXPECT_EQ(open_error(root2, true), "");
}

// The same tree is opened with changing options: b.pyc lacks a source, so only the text of the
// sourceless option decides between success and an error.
TEST(ScriptDirectory, FromConfig) {
  ScratchDir dir;
  const std::string root = make_tree(dir, {{"a.py", script("'a'", "None")}, {"b.pyc", "\x0d"}});
  Config config;
  // Without a script location there is nothing to open, and this is reported as a history error.
  EXPECT_THROW(ScriptDirectory::from_config(config), MigrationHistoryError);
  config.set_main_option("script_location", root);
  config.set_main_option("sourceless", "false");
  EXPECT_EQ(ScriptDirectory::from_config(config).get_heads(), std::vector<std::string>({"a"}));
  config.set_main_option("sourceless", "true");
  EXPECT_THROW(ScriptDirectory::from_config(config), MigrationHistoryError);
  // A root that does not exist is an error, unlike an existing root without a versions folder.
  config.set_main_option("script_location", dir.path("absent"));
  EXPECT_THROW(ScriptDirectory::from_config(config), MigrationHistoryError);
}

// Main options are the options of the section named "alembic", so both getters see the same value,
// backslashes unchanged. An option never set gives nullopt, also when its whole section was never
// written.
TEST(MigrationConfig, OptionsAndSections) {
  Config config;
  config.set_main_option("script_location", "C:\\Program Files\\Vexlo\\core\\database\\alembic");
  config.set_section_option("ComponentInventory", "sqlalchemy.url", "sqlite:///x.db");
  EXPECT_EQ(config.get_main_option("script_location"), "C:\\Program Files\\Vexlo\\core\\database\\alembic");
  EXPECT_EQ(config.get_section_option("alembic", "script_location"), config.get_main_option("script_location"));
  EXPECT_EQ(config.get_section_option("ComponentInventory", "sqlalchemy.url"), "sqlite:///x.db");
  EXPECT_EQ(config.get_main_option("databases"), std::nullopt);
  EXPECT_EQ(config.get_section_option("ArrowInventory", "sqlalchemy.url"), std::nullopt);
}

// Each percent sign here is refused, including the doubled and the named forms that Python's
// configuration parser would accept. The message doubles the backslashes of the value, but the
// position counts in the value as given: in D:\data\50% the sign is at 10.
TEST(MigrationConfig, PercentIsRefused) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"D:\\data\\50%\\inventory.db", "invalid interpolation syntax in 'D:\\\\data\\\\50%\\\\inventory.db' at position 10"},
      {"50%%", "invalid interpolation syntax in '50%%' at position 2"},
      {"%(here)s/x", "invalid interpolation syntax in '%(here)s/x' at position 0"},
      {"\xc3\xa9t\xc3\xa9%", "invalid interpolation syntax in '\xc3\xa9t\xc3\xa9%' at position 3"},
  };
  for (const auto& [value, message] : cases) {
    Config config;
    try {
      config.set_main_option("sqlalchemy.url", value);
      ADD_FAILURE() << value << " accepted";
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), message);
      EXPECT_STREQ(e.type_name(), "ValueError");
    }
    EXPECT_THROW(config.set_section_option("s", "o", value), core::utils::ValueError);
    // A refused value must not be stored, so the option still reads as never set.
    EXPECT_EQ(config.get_main_option("sqlalchemy.url"), std::nullopt);
  }
}

}  // namespace
