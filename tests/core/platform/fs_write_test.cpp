// Renames that refuse or replace a target, and the copy that keeps the
// source's mode and times, on real files.

#include "core/platform/fs_write.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = core::platform::fs;
namespace fs_write = core::platform::fs_write;
using test_support::ScratchDir;

TEST(FsWrite, RenameNoReplaceNeverReplaces) {
  ScratchDir dir;
  fs::write_file(dir.path("a"), "A");
  fs::write_file(dir.path("b"), "B");
  try {
    fs_write::rename_no_replace(dir.path("a"), dir.path("b"));
    // FAIL leaves the test at once, so the checks below run only after a refusal.
    FAIL() << "replaced";
  } catch (const core::utils::FileExistsError& e) {
    // The source is the first file name of the error and the target the second, although it is the
    // target that is in the way.
    EXPECT_EQ(e.filename(), dir.path("a"));
    EXPECT_EQ(e.filename2(), dir.path("b"));
  }
  EXPECT_EQ(fs::read_file(dir.path("a")), "A");
  EXPECT_EQ(fs::read_file(dir.path("b")), "B");
  // With a free target the same call moves the file: the old name is gone and the content is found
  // under the new one.
  fs_write::rename_no_replace(dir.path("a"), dir.path("c"));
  EXPECT_FALSE(fs::lstat_if_exists(dir.path("a")));
  EXPECT_EQ(fs::read_file(dir.path("c")), "A");
  EXPECT_THROW(fs_write::rename_no_replace(dir.path("absent"), dir.path("d")), core::utils::FileNotFoundError);
}

TEST(FsWrite, RenameReplaceReplaces) {
  ScratchDir dir;
  fs::write_file(dir.path("a"), "A");
  fs::write_file(dir.path("b"), "B");
  fs_write::rename_replace(dir.path("a"), dir.path("b"));
  EXPECT_FALSE(fs::lstat_if_exists(dir.path("a")));
  EXPECT_EQ(fs::read_file(dir.path("b")), "A");
}

// A failed rename names both paths, as Python's os.rename does: a target
// that exists, a source that does not, and a file onto a folder.
TEST(FsWrite, AFailedRenameNamesBothPaths) {
  ScratchDir dir;
  fs::write_file(dir.path("a"), "A");
  fs::write_file(dir.path("b"), "B");
  // The folder holds an entry, so it is not an empty one that the rename onto it would meet.
  fs::make_directories(dir.path("folder/inner"));
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string from;
    std::string to;
  };
  // Each action is stored with the two paths its error must name. The lambdas hold dir by
  // reference, so dir has to be declared before this list and outlive it.
  const std::vector<Case> cases = {
      {"exists", [&] { fs_write::rename_no_replace(dir.path("a"), dir.path("b")); }, dir.path("a"), dir.path("b")},
      {"absent", [&] { fs_write::rename_no_replace(dir.path("absent"), dir.path("c")); }, dir.path("absent"),
       dir.path("c")},
      {"absent, replacing", [&] { fs_write::rename_replace(dir.path("absent"), dir.path("b")); }, dir.path("absent"),
       dir.path("b")},
      {"onto a folder", [&] { fs_write::rename_replace(dir.path("a"), dir.path("folder")); }, dir.path("a"),
       dir.path("folder")},
      {"moved aside", [&] { fs::replace(dir.path("absent"), dir.path("b")); }, dir.path("absent"), dir.path("b")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      ADD_FAILURE() << "renamed";
    } catch (const core::utils::OSError& e) {
      EXPECT_EQ(e.filename(), c.from);
      EXPECT_EQ(e.filename2(), c.to);
      const std::string tail = ": " + c.from + " -> " + c.to;
      // Takes the end of the message, as long as the expected tail. The min keeps the start from
      // going below zero: a 10-character message against a 40-character tail is compared whole and
      // fails as a normal mismatch, where substr would otherwise throw.
      EXPECT_EQ(e.message().substr(e.message().size() - std::min(e.message().size(), tail.size())), tail);
    }
  }
  // "a" was the source of two refused renames and must still be in place with its content.
  EXPECT_EQ(fs::read_file(dir.path("a")), "A");
}

TEST(FsWrite, CopyKeepsBytesModeAndModificationTime) {
  ScratchDir dir;
  // 3 << 20 is 3 MiB, so a copy that works in smaller pieces needs several of them.
  std::string bytes(3 << 20, '\0');
  // The cast keeps the low 8 bits: index 37 gives 259, stored as 3. As 7 is odd, each run of 256
  // bytes holds every byte value once, including NUL and line ends, which a copy in text mode
  // could alter.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  fs::write_file(dir.path("src"), bytes);
  // Taken before the copy, so the comparison also holds if copying were to touch the source. The
  // times must agree to the nanosecond.
  const auto before = fs::stat(dir.path("src"));
  fs_write::copy_file_with_metadata(dir.path("src"), dir.path("dst"));
  EXPECT_EQ(fs::read_file(dir.path("dst")), bytes);
  const auto after = fs::stat(dir.path("dst"));
  EXPECT_EQ(after.mtime_ns, before.mtime_ns);
  EXPECT_EQ(after.mode, before.mode);
  // Never over an existing file.
  fs::write_file(dir.path("taken"), "mine");
  EXPECT_THROW(fs_write::copy_file_with_metadata(dir.path("src"), dir.path("taken")),
               core::utils::FileExistsError);
  EXPECT_EQ(fs::read_file(dir.path("taken")), "mine");
}

}  // namespace
