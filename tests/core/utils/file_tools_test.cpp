/*
 * The tests pin where the application's data, config and cache folders lie, when they are created,
 * and how the files of a folder are listed. app_data_dir is called directly under changed
 * environment variables. The three folders are fixed once per process, so folders_child starts the
 * test program again and parses the paths that the disabled AppFoldersChild test prints after a
 * marker line. Variables must therefore be set before the child starts.
 */
#include "core/utils/file_tools.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/platform/fs.hpp"
#include "core/platform/known_folders.hpp"
#include "support/scratch_dir.hpp"

namespace fs = core::platform::fs;
using core::utils::app_data_dir;

namespace {

#ifndef _WIN32
// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the environment changes, since the pointer from getenv may
    // not survive setenv or unsetenv. A variable that was unset leaves old_ empty, which the
    // destructor tells apart from one set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value removes the variable for the life of the object.
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // The pointer is kept without a copy, so the name must outlive the object; a string literal
  // does.
  const char* name_;
  std::optional<std::string> old_;
};
#endif

}  // namespace

TEST(AppDataDir, WindowsLayout) {
  if (!test_support::kWindowsBuild) GTEST_SKIP() << "the Local AppData layout is Windows's";
  const std::string dir = app_data_dir(false);
  EXPECT_TRUE(fs::is_absolute(dir)) << dir;
  EXPECT_EQ(fs::file_name(dir), "Vexlo");
  EXPECT_EQ(fs::file_name(fs::parent_path(dir)), "VexloSoftwareLLC");
  EXPECT_EQ(fs::parent_path(fs::parent_path(dir)), fs::normalize_text(core::platform::known_folders::local_app_data()));
  EXPECT_EQ(app_data_dir(false), dir);
}

#ifndef _WIN32
TEST(AppDataDir, XdgDataHomeAndCreationOnRequest) {
  test_support::ScratchDir dir;
  const std::string xdg = dir.path("xdg");
  {
    ScopedEnv env("XDG_DATA_HOME", xdg.c_str());
    // Passing false computes the path and leaves the disk alone.
    EXPECT_EQ(app_data_dir(false), fs::join(xdg, "Vexlo"));
    EXPECT_FALSE(fs::lstat_if_exists(xdg));  // nothing created
    // Without an argument the folder is created together with its parent, since xdg did not exist
    // a moment ago.
    EXPECT_EQ(app_data_dir(), fs::join(xdg, "Vexlo"));
    EXPECT_TRUE(fs::stat(fs::join(xdg, "Vexlo")).is_directory());
    EXPECT_EQ(app_data_dir(true), fs::join(xdg, "Vexlo"));  // present is fine
  }
  {
    // A value of blanks counts as unset, so the path falls back to .local/share under HOME.
    ScopedEnv env("XDG_DATA_HOME", "  ");
    // setenv copies the text, so the temporary string has to last only through the constructor
    // call.
    ScopedEnv home("HOME", dir.path("home").c_str());
    EXPECT_EQ(app_data_dir(false), dir.path("home/.local/share/Vexlo"));
    EXPECT_FALSE(fs::lstat_if_exists(dir.path("home")));
  }
}
#endif

// ---------------------------------------------------------------------------
// The three folders, computed once per process: read in child processes.

#include <algorithm>

#include "core/utils/errors.hpp"
#include "core/utils/file_tools.hpp"
#include "support/child_process.hpp"

namespace file_tools = core::utils::file_tools;

namespace {

// The child is the test program itself, looked up beside the running executable.
std::string test_executable() {
  return fs::join(fs::executable_directory(), test_support::kWindowsBuild ? "vxl_tests.exe" : "vxl_tests");
}

// The child's lines: the three folders, then app_data_dir(false).
std::vector<std::string> folders_child(const std::string& mode) {
  // The mode reaches the child through its environment, as do the folder variables that a caller
  // has set before this call.
  vxl_test::ScopedEnvironment what("VXL_TEST_FOLDERS_MODE", mode);
  // The filter picks the one printing test, and the extra flag is needed because its name starts
  // with DISABLED_.
  const auto r = vxl_test::run_process(test_executable(), {"--gtest_also_run_disabled_tests",
                                                           "--gtest_filter=AppFoldersChild.DISABLED_Print"});
  EXPECT_EQ(r.exit_code, 0u) << r.out << r.err;
  std::vector<std::string> lines;
  // The test framework prints lines of its own first, so the paths are looked for after the
  // marker.
  std::size_t start = r.out.find("FOLDERS\n");
  // Without the marker the result is empty, which the callers that read the lines catch by
  // requiring four.
  if (start == std::string::npos) return lines;
  // The marker is seven letters and a newline, eight characters in all.
  start += 8;
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = r.out.find('\n', start);
    if (end == std::string::npos) break;
    std::string line = r.out.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

TEST(AppFoldersChild, DISABLED_Print) {
  const char* mode = std::getenv("VXL_TEST_FOLDERS_MODE");
  // The variable is set by folders_child; a run of this test without it stops here.
  ASSERT_TRUE(mode);
  // In any other mode the folders are read without being created, which is what lets the parent
  // check that reading leaves no trace.
  if (std::string(mode) == "ensure") file_tools::ensure_app_dirs();
  std::printf("FOLDERS\n%s\n%s\n%s\n%s\n", file_tools::APP_LOCAL_DATA_DIR().c_str(), file_tools::APP_CONFIG_DIR().c_str(),
              file_tools::APP_CACHE_DIR().c_str(), core::utils::app_data_dir(false).c_str());
}

TEST(AppFolders, WindowsLayoutReadsWithoutCreating) {
  if (!test_support::kWindowsBuild) GTEST_SKIP() << "the Local AppData layout is Windows's";
  const std::string data = app_data_dir(false);
  // This is the user's real folder and may exist already, so the test compares its presence before
  // and after instead of requiring it to be absent.
  const bool existed = fs::lstat_if_exists(data).has_value();
  const auto lines = folders_child("read");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], data);
  EXPECT_EQ(lines[1], data);
  EXPECT_EQ(lines[2], fs::join(data, "Cache"));
  EXPECT_EQ(lines[3], data);
  // The suffix is 17 + 6 + 6 = 29 characters, separators included. The length is tested first
  // because size() - 29 would wrap around on a shorter string.
  EXPECT_TRUE(lines[2].size() > 30 && lines[2].substr(lines[2].size() - 29) == "\\VexloSoftwareLLC\\Vexlo\\Cache")
      << lines[2];
  EXPECT_EQ(fs::lstat_if_exists(data).has_value(), existed);  // reading created nothing
}

#ifndef _WIN32
TEST(AppFolders, XdgRulesAndExactCreation) {
  struct Case {
    const char* data;
    const char* config;
    const char* cache;
    std::vector<std::string> expected;  // relative to the scratch home
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, {".local/share/Vexlo", ".config/Vexlo", ".cache/Vexlo"}},
      {"xdg/data", "xdg/config", "xdg/cache", {"xdg/data/Vexlo", "xdg/config/Vexlo", "xdg/cache/Vexlo"}},
      // Blank by Python's str.strip: U+00A0, U+2003 and U+001F count as white space.
      {" \xC2\xA0", "\xE2\x80\x83", "\x1F\t", {".local/share/Vexlo", ".config/Vexlo", ".cache/Vexlo"}},
      {"", "", "", {".local/share/Vexlo", ".config/Vexlo", ".cache/Vexlo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data ? c.data : "<unset>");
    test_support::ScratchDir home;
    // Turns a table entry into the variable's value: null becomes no value, "xdg/data" becomes a
    // path inside the scratch home, and blanks pass through unchanged.
    const auto at = [&](const char* v) -> std::optional<std::string> {
      if (v == nullptr) return std::nullopt;
      const std::string s = v;
      return s.rfind("xdg/", 0) == 0 ? home.path(s) : s;
    };
    vxl_test::ScopedEnvironment h("HOME", home.path());
    vxl_test::ScopedEnvironment d("XDG_DATA_HOME", at(c.data));
    vxl_test::ScopedEnvironment g("XDG_CONFIG_HOME", at(c.config));
    vxl_test::ScopedEnvironment k("XDG_CACHE_HOME", at(c.cache));
    const auto read = folders_child("read");
    ASSERT_EQ(read.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read[i], home.path(c.expected[i]));
    // The fourth line is app_data_dir(false), which must agree with the data folder.
    EXPECT_EQ(read[3], read[0]);
    EXPECT_TRUE(fs::list_directory(home.path()).empty());  // nothing created by reading them
    folders_child("ensure");
    std::vector<std::string> created;
    for (const auto& [name, bytes] : test_support::file_tree(home.path())) created.push_back(name);
    std::vector<std::string> expected;
    // Creating a folder also creates its parents, so ".local/share/Vexlo" adds ".local/",
    // ".local/share/" and ".local/share/Vexlo/" to the expected tree.
    for (const auto& e : c.expected) {
      std::string prefix;
      std::size_t pos = 0;
      while ((pos = e.find('/', pos)) != std::string::npos) expected.push_back(e.substr(0, pos++) + "/");
      expected.push_back(e + "/");
    }
    // Paths can share parents: the second row yields "xdg/" three times. Sorting brings the
    // repeats together, which std::unique needs in order to drop them.
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(created, expected);
    folders_child("ensure");  // present is fine
  }
}
#endif

TEST(ListFiles, NamesDirectlyInTheFolder) {
  test_support::ScratchDir dir;
  for (const char* f : {"a.txt", "b.TXT", "notatxt", ".hidden.txt", "c.log", "[x].txt"}) fs::write_file(dir.path(f), "");
  // Both names are directories: d.txt must be listed like a file of that name, while inner.txt
  // lies one level too deep.
  fs::make_directories(dir.path("d.txt/inner.txt"));
  // Reduces the listing to sorted names, so the comparison does not rest on the order in which the
  // folder is read, and checks that each path sits directly in the folder.
  const auto names = [&](const std::optional<std::string>& ext) {
    std::vector<std::string> out;
    for (const auto& p : file_tools::list_files(dir.path(), ext)) {
      EXPECT_EQ(fs::parent_path(p), fs::normalize_text(dir.path()));
      out.push_back(fs::file_name(p));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  using V = std::vector<std::string>;
  const V all{".hidden.txt", "[x].txt", "a.txt", "b.TXT", "c.log", "d.txt", "notatxt"};
  EXPECT_EQ(names(std::nullopt), all);
  EXPECT_EQ(names(""), all);
  if (test_support::kWindowsBuild) {
    EXPECT_EQ(names(".txt"), (V{".hidden.txt", "[x].txt", "a.txt", "b.TXT", "d.txt"}));
    EXPECT_EQ(names(".TXT"), (V{".hidden.txt", "[x].txt", "a.txt", "b.TXT", "d.txt"}));
    // The extension is a plain ending with no dot implied, so "txt" also takes in "notatxt".
    EXPECT_EQ(names("txt"), (V{".hidden.txt", "[x].txt", "a.txt", "b.TXT", "d.txt", "notatxt"}));
  } else {
    EXPECT_EQ(names(".txt"), (V{".hidden.txt", "[x].txt", "a.txt", "d.txt"}));
    EXPECT_EQ(names(".TXT"), (V{"b.TXT"}));
    EXPECT_EQ(names("txt"), (V{".hidden.txt", "[x].txt", "a.txt", "d.txt", "notatxt"}));
  }
  // The ending works as a wildcard pattern: the character before ".txt" must not be "a". That
  // drops a.txt but keeps "[x].txt", where the character is "]".
  EXPECT_EQ(names("[!a].txt"), test_support::kWindowsBuild ? (V{".hidden.txt", "[x].txt", "b.TXT", "d.txt"})
                                                            : (V{".hidden.txt", "[x].txt", "d.txt"}));
  EXPECT_EQ(names("?.log"), (V{"c.log"}));
  EXPECT_EQ(names("[x].txt"), (V{}));  // a set, not the literal name
  EXPECT_EQ(names(".l?g"), (V{"c.log"}));
  EXPECT_EQ(names("/inner.txt"), (V{}));  // never descends

  test_support::ScratchDir empty;
  EXPECT_TRUE(file_tools::list_files(empty.path()).empty());
  for (const std::string& bad : {dir.path("a.txt"), dir.path("missing")}) {
    try {
      file_tools::list_files(bad);
      // Records the failure without leaving the test, so the other bad path is still tried.
      ADD_FAILURE() << bad;
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), fs::normalize_text(bad) + " is not a valid directory.");
    }
  }
}
