/*
 * Checks the path functions and file system calls of fs, first on plain text and then on real
 * entries. The path text tests run tables chosen per platform and need no files. The FsTest cases
 * create what they need below a scratch folder of their own and compare results with paths built
 * by path(). Tests that need links skip where Windows refuses to create them. The last test passes
 * texts with an embedded NUL and checks that they are refused before any entry is touched.
 */
#include "core/platform/fs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "core/platform/file_digest.hpp"
#include "core/utils/errors.hpp"
#include "support/scratch_dir.hpp"

namespace fs = core::platform::fs;
using core::utils::OSError;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

class FsTest : public ::testing::Test {
 protected:
  // The scratch folder's path is resolved, so links compare against resolved forms.
  std::string path(std::string_view name) const { return fs::join(root_, name); }

  // Creates a symbolic link, or explains why the system cannot.
  bool try_symlink(const std::string& target, const std::string& link, bool directory = false) {
    // Only on Windows does a refusal return false, with the reason kept for GTEST_SKIP. On other
    // systems the error is thrown on, so a broken create_symlink fails the test there and cannot
    // hide as a skip.
    try {
      fs::create_symlink(target, link, directory);
      return true;
    } catch (const OSError& e) {
      if (!kWindows) throw;
      skip_reason_ = std::string("symbolic links cannot be created here: ") + e.what();
      return false;
    }
  }

  test_support::ScratchDir scratch_;
  // Initialized from scratch_, so it must stay declared after it.
  std::string root_ = scratch_.path();
  std::string skip_reason_;
};

// Returns what() of the expected exception type E. Another exception or none gives a text that no
// caller expects, so the caller's comparison fails and shows what happened.
template <typename E, typename F>
std::string error_text(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("wrong kind: ") + core::utils::describe(e);
  }
  return "no error";
}

bool ends_with(const std::string& text, const std::string& tail) {
  // The size check comes first because the subtraction would wrap around for a text shorter than
  // the tail.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(FsPathText, PlatformRules) {
  struct Case {
    const char* path;
    const char* normalized;
    const char* parent;
    const char* name;
    const char* suffix;
    const char* stem;
    bool absolute;
  };
#ifdef _WIN32
  // "C:a" is relative to the current folder of drive C and "\a" has no drive, so neither is
  // absolute. The parent of a drive root or of a share's top level stays at that root. Slashes
  // become backslashes, and "." parts and repeated separators go.
  const Case cases[] = {
      {"C:\\a\\b.db", "C:\\a\\b.db", "C:\\a", "b.db", ".db", "b", true},
      {"C:/a//./b/", "C:\\a\\b", "C:\\a", "b", "", "b", true},
      {"C:\\", "C:\\", "C:\\", "", "", "", true},
      {"C:a", "C:a", "C:", "a", "", "a", false},
      {"\\a", "\\a", "\\", "a", "", "a", false},
      {"\\\\srv\\share\\x.tar.gz", "\\\\srv\\share\\x.tar.gz", "\\\\srv\\share\\", "x.tar.gz", ".gz",
       "x.tar", true},
      {"\\\\?\\C:\\long\\p", "\\\\?\\C:\\long\\p", "\\\\?\\C:\\long", "p", "", "p", true},
      {"a\\..\\.bashrc", "a\\..\\.bashrc", "a\\..", ".bashrc", "", ".bashrc", false},
      {"", ".", ".", "", "", "", false},
      {"name.", "name.", ".", "name.", "", "name.", false},
  };
#else
  // ".." stays in the text, since folding it could name another entry when the part before it is a
  // link. A leading dot or a trailing one starts no suffix, so ".bashrc" and "name." are all stem,
  // while "x.tar.gz" loses only ".gz". A backslash is an ordinary character here, and empty text
  // normalizes to ".".
  const Case cases[] = {
      {"/a/b.db", "/a/b.db", "/a", "b.db", ".db", "b", true},
      {"/a//./b/", "/a/b", "/a", "b", "", "b", true},
      {"/", "/", "/", "", "", "", true},
      {"a", "a", ".", "a", "", "a", false},
      {"a/../.bashrc", "a/../.bashrc", "a/..", ".bashrc", "", ".bashrc", false},
      {"x.tar.gz", "x.tar.gz", ".", "x.tar.gz", ".gz", "x.tar", false},
      {"a\\b", "a\\b", ".", "a\\b", "", "a\\b", false},
      {"", ".", ".", "", "", "", false},
      {"name.", "name.", ".", "name.", "", "name.", false},
  };
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs::normalize_text(c.path), c.normalized);
    EXPECT_EQ(fs::parent_path(c.path), c.parent);
    EXPECT_EQ(fs::file_name(c.path), c.name);
    EXPECT_EQ(fs::suffix(c.path), c.suffix);
    EXPECT_EQ(fs::stem(c.path), c.stem);
    EXPECT_EQ(fs::is_absolute(c.path), c.absolute);
  }
}

TEST(FsPathText, Join) {
  struct Case {
    const char* base;
    const char* name;
    const char* joined;
  };
#ifdef _WIN32
  // A name with another drive replaces the base, and "\x" keeps only the base's drive. "c:x" names
  // the same drive as "C:\a" whatever the letter case, so its rest is appended. "C:" gets no
  // separator before "b", because "C:\b" would mean the drive's root.
  const Case cases[] = {
      {"C:\\a", "b", "C:\\a\\b"},    {"C:\\a\\", "b", "C:\\a\\b"}, {"C:", "b", "C:b"},
      {"C:\\a", "D:\\x", "D:\\x"},   {"C:\\a", "\\x", "C:\\x"},    {"C:\\a", "c:x", "C:\\a\\x"},
      {"", "b", "b"},                {"a/", "b", "a/b"},
  };
#else
  // An absolute name replaces the base. An empty base or name leaves the other one without an
  // added separator.
  const Case cases[] = {
      {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a", "/x", "/x"}, {"", "b", "b"}, {"a", "", "a"},
  };
#endif
  for (const auto& c : cases) {
    EXPECT_EQ(fs::join(c.base, c.name), c.joined) << c.base << " + " << c.name;
  }
}

TEST_F(FsTest, AbsentPathsAndMissingFolders) {
  const std::string missing = path("missing.db");
  const std::string deep = fs::join(path("no-folder"), "x.db");
  // The first path lacks only its last part, the second lacks the folder as well; both must count
  // as not found.
  for (const std::string& p : {missing, deep}) {
    SCOPED_TRACE(p);
    const std::string text = error_text<core::utils::FileNotFoundError>([&] { fs::lstat(p); });
    EXPECT_TRUE(ends_with(text, ": " + p)) << text;
    // The Windows error number is left open because a missing file and a missing folder have
    // different codes there. POSIX reports errno 2 for both.
    EXPECT_EQ(text.rfind(kWindows ? "[WinError " : "[Errno 2] ", 0), 0u) << text;
    EXPECT_THROW(fs::stat(p), core::utils::FileNotFoundError);
    EXPECT_FALSE(fs::lstat_if_exists(p));
    EXPECT_FALSE(fs::stat_if_exists(p));
    EXPECT_THROW(fs::read_file(p), core::utils::FileNotFoundError);
    EXPECT_THROW(fs::list_directory(p), core::utils::FileNotFoundError);
  }
  // A file where a folder is expected on the way counts as absent.
  fs::write_file(path("plain"), "x");
  // The optional form treats this as absent and returns empty, while lstat throws. The test asks
  // only for an OSError here, not for FileNotFoundError.
  EXPECT_FALSE(fs::lstat_if_exists(fs::join(path("plain"), "x.db")));
  EXPECT_THROW(fs::lstat(fs::join(path("plain"), "x.db")), OSError);
}

TEST_F(FsTest, MetadataOfFilesAndFolders) {
  fs::write_file(path("a.db"), "hello");
  const auto file = fs::lstat(path("a.db"));
  EXPECT_EQ(file.type, fs::EntryType::regular);
  EXPECT_EQ(file.size, 5u);
  // This is 1.5 billion seconds written in nanoseconds. A time delivered in seconds or
  // microseconds would be far below it.
  EXPECT_GT(file.mtime_ns, 1'500'000'000LL * 1'000'000'000);
  EXPECT_FALSE(file.is_link());
  EXPECT_FALSE(file.is_reparse_point());
  // The mask 0170000 keeps the file type bits of a POSIX mode: 0100000 is a regular file, 0040000
  // a folder and 0120000 a symbolic link. These values are expected on Windows too.
  EXPECT_EQ(file.mode & 0170000, 0100000u);
  const auto dir = fs::stat(root_);
  EXPECT_TRUE(dir.is_directory());
  EXPECT_EQ(dir.mode & 0170000, 0040000u);
  EXPECT_FALSE(dir.is_name_surrogate());
  if (kWindows) {
    // 0x10 is the directory bit of the Windows file attributes.
    EXPECT_NE(dir.attributes & 0x10, 0u);
  }
  EXPECT_EQ(fs::read_file(path("a.db")), "hello");
}

TEST_F(FsTest, ExclusiveCreationRefusesAnythingPresent) {
  const std::string p = path("lock.json");
  fs::create_exclusive(p, "first");
  EXPECT_EQ(fs::read_file(p), "first");
  const std::string text = error_text<core::utils::FileExistsError>([&] { fs::create_exclusive(p, "second"); });
  EXPECT_TRUE(ends_with(text, ": " + p)) << text;
  // The refused call must not have truncated or rewritten the file.
  EXPECT_EQ(fs::read_file(p), "first");
  // A folder of that name is refused as well.
  fs::make_directory(path("sub"));
  EXPECT_THROW(fs::create_exclusive(path("sub"), "x"), OSError);
  EXPECT_THROW(fs::make_directory(path("sub")), core::utils::FileExistsError);
  // Into a missing folder.
  EXPECT_THROW(fs::create_exclusive(fs::join(path("nope"), "x"), "x"), core::utils::FileNotFoundError);
}

TEST_F(FsTest, NonAsciiNamesRoundTrip) {
  const std::string name = "\xc3\xa9t\xc3\xa9 \xe6\x96\x87 \xf0\x9f\x98\x80.db";  // "été 文 😀.db"
  fs::make_directories(fs::join(path("d\xc3\xbc"), "x"));
  const std::string p = fs::join(path("d\xc3\xbc"), name);
  fs::create_exclusive(p, "content");
  const auto names = fs::list_directory(path("d\xc3\xbc"));
  EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
  // The folder "x" made above and the new file.
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(fs::lstat(p).size, 7u);
  EXPECT_EQ(fs::read_file(p), "content");
  EXPECT_EQ(fs::resolve(p), p);
}

TEST_F(FsTest, MakeDirectoriesAndLongPaths) {
  // Well beyond the classic 260-character limit.
  std::string deep = root_;
  // Twelve names of 30 characters, each with a separator, add 12 * 31 = 372 characters to the
  // root, while each single name stays well within the usual limit of 255.
  for (int i = 0; i < 12; ++i) deep = fs::join(deep, std::string(30, static_cast<char>('a' + i)));
  fs::make_directories(deep);
  fs::make_directories(deep);  // present is fine
  const std::string file = fs::join(deep, "f.db");
  fs::create_exclusive(file, "deep");
  EXPECT_EQ(fs::read_file(file), "deep");
  EXPECT_TRUE(fs::lstat(file).is_regular());
  EXPECT_EQ(fs::list_directory(deep), std::vector<std::string>{"f.db"});
  EXPECT_EQ(fs::resolve(file), file);
  fs::write_file(path("blocker"), "");
  EXPECT_THROW(fs::make_directories(fs::join(path("blocker"), "x")), OSError);
}

TEST_F(FsTest, ResolveOfPartlyExistingPath) {
  fs::make_directory(path("here"));
  const std::string sep(1, fs::preferred_separator());
  // The part that exists is resolved and the missing rest is appended as text, so resolve does not
  // throw for a file yet to be created.
  EXPECT_EQ(fs::resolve(fs::join(path("here"), "gone" + sep + "x.db")),
            fs::join(fs::join(path("here"), "gone"), "x.db"));
  // "gone" does not exist, so ".." simply cancels it and the result is the existing "here".
  EXPECT_EQ(fs::resolve(path("gone" + sep + ".." + sep + "here")), path("here"));
  EXPECT_EQ(fs::absolute(path("a" + sep + "." + sep + "b")), fs::join(path("a"), "b"));
  EXPECT_TRUE(fs::is_absolute(fs::resolve("relative-name")));
  // The current folder is resolved as well, because it may itself be reached through a link.
  EXPECT_EQ(fs::resolve("relative-name"), fs::join(fs::resolve(fs::current_directory()), "relative-name"));
}

TEST_F(FsTest, SymbolicLinks) {
  fs::write_file(path("target.db"), "abc");
  fs::make_directory(path("dir"));
  if (!try_symlink(path("target.db"), path("file-link"))) GTEST_SKIP() << skip_reason_;
  const auto link = fs::lstat(path("file-link"));
  EXPECT_EQ(link.type, fs::EntryType::symlink);
  EXPECT_TRUE(link.is_link());
  EXPECT_TRUE(link.is_name_surrogate());
  EXPECT_TRUE(link.is_reparse_point());
  EXPECT_EQ(link.mode & 0170000, 0120000u);
  // stat follows the link and so reports the target's type and its 3 bytes, where lstat above
  // described the link itself.
  const auto followed = fs::stat(path("file-link"));
  EXPECT_TRUE(followed.is_regular());
  EXPECT_EQ(followed.size, 3u);
  EXPECT_EQ(fs::resolve(path("file-link")), path("target.db"));

  // A link to a folder, and a path through it that goes on past what exists.
  ASSERT_TRUE(try_symlink(path("dir"), path("dir-link"), true)) << skip_reason_;
  EXPECT_EQ(fs::lstat(path("dir-link")).type, fs::EntryType::symlink);
  EXPECT_TRUE(fs::stat(path("dir-link")).is_directory());
  EXPECT_EQ(fs::resolve(fs::join(path("dir-link"), "missing.db")), fs::join(path("dir"), "missing.db"));

  // A dangling link exists itself; what it names does not.
  ASSERT_TRUE(try_symlink(path("nowhere.db"), path("dangling"))) << skip_reason_;
  EXPECT_TRUE(fs::lstat_if_exists(path("dangling")));
  EXPECT_FALSE(fs::stat_if_exists(path("dangling")));
  // Exclusive creation must see the link as present. Following it would create "nowhere.db", which
  // the next check rules out.
  EXPECT_THROW(fs::create_exclusive(path("dangling"), "x"), core::utils::FileExistsError);
  EXPECT_FALSE(fs::lstat_if_exists(path("nowhere.db")));
  if (!kWindows) {
    // Followed by its text even though nothing is there.
    EXPECT_EQ(fs::resolve(path("dangling")), path("nowhere.db"));
  }
}

TEST_F(FsTest, SymlinkLoopIsAnError) {
  if (kWindows) GTEST_SKIP() << "link loops are a POSIX resolution case";
  // The first argument is the target, so "a" points to "b" and "b" back to "a".
  fs::create_symlink(path("b"), path("a"));
  fs::create_symlink(path("a"), path("b"));
  // The lookup treats the loop as absent and returns empty, but resolve cannot produce a path and
  // throws RuntimeError, not an OSError.
  EXPECT_FALSE(fs::stat_if_exists(path("a")));
  EXPECT_THROW(fs::resolve(path("a")), core::utils::RuntimeError);
}

TEST_F(FsTest, Junctions) {
  if (!kWindows) {
    EXPECT_THROW(fs::create_junction(path("x"), path("y")), OSError);
    GTEST_SKIP() << "junctions exist on Windows only";
  }
  fs::make_directory(path("real"));
  fs::write_file(fs::join(path("real"), "inside.db"), "x");
  try {
    fs::create_junction(path("real"), path("junction"));
  } catch (const OSError& e) {
    GTEST_SKIP() << "junctions cannot be created here: " << e.what();
  }
  const auto j = fs::lstat(path("junction"));
  EXPECT_EQ(j.type, fs::EntryType::junction);
  EXPECT_TRUE(j.is_link());
  EXPECT_TRUE(j.is_name_surrogate());
  // Windows marks junctions with the mount point reparse tag, which differs from that of symbolic
  // links.
  EXPECT_EQ(j.reparse_tag, 0xA0000003u);
  EXPECT_TRUE(fs::stat(path("junction")).is_directory());
  EXPECT_EQ(fs::list_directory(path("junction")), std::vector<std::string>{"inside.db"});
  EXPECT_EQ(fs::resolve(fs::join(path("junction"), "inside.db")), fs::join(path("real"), "inside.db"));
  // The junction is replaced by its target even when the last part does not exist yet.
  EXPECT_EQ(fs::resolve(fs::join(path("junction"), "later.db")), fs::join(path("real"), "later.db"));
}

TEST(FsProcess, ExecutableDirectory) {
  const std::string dir = fs::executable_directory();
  EXPECT_TRUE(fs::is_absolute(dir)) << dir;
  EXPECT_TRUE(fs::stat(dir).is_directory());
  const auto names = fs::list_directory(dir);
  const bool found = std::any_of(names.begin(), names.end(), [](const std::string& n) {
    // Matching the prefix covers the name with and without ".exe".
    return n.rfind("vxl_tests", 0) == 0;
  });
  EXPECT_TRUE(found) << dir;
}

namespace {

// A text that holds U+0000 never reaches the system: cut there, it would name
// another entry ("a\0b" is "a" for every C-string API).
TEST(FsEmbeddedNul, EveryCallRefusesBeforeTouchingTheEntryBeforeIt) {
  test_support::ScratchDir dir;
  const std::string file = dir.path("a");
  fs::write_file(file, "kept");
  // The length is given explicitly, since a string built from the bare literal would end at the
  // NUL. The result is the path of "a" followed by a NUL and "b", which a C-string call would read
  // as the existing file.
  const std::string cut = file + std::string("\0b", 2);
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"lstat", [&] { fs::lstat(cut); }},
      {"lstat_if_exists", [&] { fs::lstat_if_exists(cut); }},
      {"lstat_unless_missing", [&] { fs::lstat_unless_missing(cut); }},
      {"stat", [&] { fs::stat(cut); }},
      {"read_file", [&] { fs::read_file(cut); }},
      {"read_regular_file", [&] { fs::read_regular_file(cut, 100); }},
      {"sha256_file", [&] { fs::sha256_file(cut); }},
      {"write_file", [&] { fs::write_file(cut, "lost"); }},
      {"create_exclusive", [&] { fs::create_exclusive(dir.path("n") + std::string("\0x", 2), "x"); }},
      {"remove_file", [&] { fs::remove_file(cut); }},
      {"list_directory", [&] { fs::list_directory(dir.path() + std::string("\0", 1)); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // The refusal has to be a ValueError, raised from the text alone. An OSError would mean the
    // path had reached the system, and it would escape this handler and fail the test.
    try {
      call();
      ADD_FAILURE() << "no refusal";
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), "embedded null byte");
    }
  }
  EXPECT_EQ(fs::read_file(file), "kept");
  // create_exclusive was given "n", a NUL and "x"; a cut name would have left a file "n" behind.
  EXPECT_FALSE(fs::lstat_if_exists(dir.path("n")));
}

}  // namespace
