/*
 * Exercises SnapshotWorkspace on real files: what a capture copies, hashes and names, which source
 * states it refuses and with which message, and how close() gets rid of the folder. CaptureTest
 * gives a test its own temporary tree, with the parent folder for snapshots beside the master
 * database. A test first sets the seams it needs, then calls make_workspace(), then captures. The
 * seams are callbacks run inside a capture or a close, so a source can be changed or a call made
 * to fail at a fixed moment instead of by a race. The last two tests need no workspace and check
 * how snapshot_parent_in() accepts or refuses a Temp folder.
 */
#include "core/install_preflight/snapshot_workspace.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <vector>

#include "core/platform/sha256.hpp"
#include "core/utils/errors.hpp"
#include "core/install_preflight/snapshot_test_support.hpp"
#include "support/special_files.hpp"

namespace ip = core::install_preflight::snapshot;
namespace fs = core::platform::fs;
using namespace snapshot_test;

namespace {

// Makes `link` a link to the folder `target`: a junction on Windows when the
// system can make one, else a symbolic link. False when neither is possible.
bool link_folder(const std::string& target, const std::string& link, std::string& why) {
  // A failed junction is not final: its message is kept in `why` and the symbolic link below is
  // tried next. Junctions come first because Windows can make them without the privilege that
  // symbolic links often need.
  if (kWindows) {
    try {
      fs::create_junction(target, link);
      return true;
    } catch (const core::utils::OSError& e) {
      why = e.message();
    }
  }
  try {
    fs::create_symlink(target, link, true);
    return true;
  } catch (const core::utils::OSError& e) {
    // With both attempts failed, the two reasons are joined by "; " so the skip message shows
    // both. Elsewhere than on Windows `why` is still empty here and gets one reason only.
    why += (why.empty() ? "" : "; ") + e.message();
    return false;
  }
}

// Members are public because the lambdas of ChangeDuringCaptureIsDetected reach them through a
// CaptureTest&. A test body belongs to a derived class, and protected access through a base
// reference would not compile there.
class CaptureTest : public ::testing::Test {
  public:
  // Only the parent folder is created. The master gets a path but no file, so a test can begin
  // with it missing, or put a folder, pipe or link in its place.
  void SetUp() override {
    parent_ = tmp_ / "parent";
    fs::make_directory(parent_);
    master_ = tmp_ / "data.sqlite";
  }
  // A close() that fails here must not turn a passed test into a failed one; the tree is removed
  // with tmp_ in any case.
  void TearDown() override {
    try {
      workspace_.close();
    } catch (...) {
    }
  }

  // SQLite finds its side files by appending a suffix to the whole database name, extension
  // included: "data.sqlite" gives "data.sqlite-wal".
  std::string sidecar(std::string_view suffix) const { return master_ + std::string(suffix); }

  // Runs a capture that must fail with `E` and returns its message.
  template <typename E>
  std::string failure(const std::string& label = "Fam-master") {
    // An exception of a type unrelated to E passes through and fails the test by itself. A class
    // derived from E is accepted too, so a test that must tell the two apart needs its own
    // handlers.
    try {
      workspace_.capture(master_, label);
    } catch (const E& e) {
      return e.message();
    }
    ADD_FAILURE() << "the capture did not fail as expected";
    return {};
  }

  // Declared first and so destroyed last, after the workspace whose folder lies inside it.
  TempDir tmp_;
  std::string parent_;
  std::string master_;
  ip::SnapshotSeams seams_;
  // A placeholder until make_workspace() assigns the real one; a test must do that before its
  // first capture.
  ip::SnapshotWorkspace workspace_{"", {}};
  void make_workspace() { workspace_ = ip::SnapshotWorkspace(parent_, seams_); }
};

// The plain case: no side files, so one copy, one hash and an untouched source.
TEST_F(CaptureTest, MasterAloneGivesOneCopyAndOneHash) {
  write_bytes(master_, "master bytes");
  make_workspace();
  const ip::CapturedDatabase captured = workspace_.capture(master_, "ComponentCatalog-master");

  ASSERT_TRUE(workspace_.directory().has_value());
  const std::string folder = *workspace_.directory();
  EXPECT_EQ(fs::parent_path(folder), fs::absolute(parent_));
  const std::string name = fs::file_name(folder);
  // 14 characters of prefix and 8 that vary. The size is asserted first because substr(14) throws
  // on a shorter name.
  ASSERT_EQ(name.size(), 22u);
  EXPECT_EQ(name.substr(0, 14), "vxl-preflight-");
  for (char c : name.substr(14)) {
    EXPECT_NE(std::string_view("abcdefghijklmnopqrstuvwxyz0123456789_").find(c), std::string::npos);
  }

  EXPECT_EQ(captured.source, master_);
  // The copy is named by sequence number and label; nothing of the source's own name "data.sqlite"
  // goes into it.
  EXPECT_EQ(captured.snapshot, fs::join(folder, "01-ComponentCatalog-master.sqlite"));
  EXPECT_EQ(read_bytes(captured.snapshot), "master bytes");
  ASSERT_EQ(captured.source_hashes.size(), 1u);
  // Hashes are keyed by file name alone, without the folder.
  EXPECT_EQ(captured.source_hashes[0].first, "data.sqlite");
  EXPECT_EQ(captured.source_hashes[0].second, core::platform::sha256_hex("master bytes"));
  EXPECT_EQ(fs::list_directory(folder).size(), 1u);
  EXPECT_EQ(read_bytes(master_), "master bytes");
}

// The contents are arbitrary bytes rather than databases, so a capture has to work on them without
// help from SQLite.
TEST_F(CaptureTest, SidecarsAreCopiedAndListedByPath) {
  write_bytes(master_, "M");
  write_bytes(sidecar("-wal"), "W");
  write_bytes(sidecar("-journal"), "J");
  write_bytes(sidecar("-shm"), "S");
  make_workspace();
  const ip::CapturedDatabase captured = workspace_.capture(master_, "Fam-master");

  EXPECT_EQ(read_bytes(captured.snapshot + "-wal"), "W");
  EXPECT_EQ(read_bytes(captured.snapshot + "-journal"), "J");
  EXPECT_FALSE(exists(captured.snapshot + "-shm"));  // never copied
  // The order is that of the names, not of creation: "-journal" sorts before "-wal" although it
  // was written later. The -shm file is missing here as well as in the folder.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"data.sqlite", core::platform::sha256_hex("M")},
      {"data.sqlite-journal", core::platform::sha256_hex("J")},
      {"data.sqlite-wal", core::platform::sha256_hex("W")}};
  EXPECT_EQ(captured.source_hashes, expected);
  EXPECT_EQ(fs::list_directory(*workspace_.directory()).size(), 3u);
}

// An absent side file is neither listed nor created as an empty copy, so the journal takes index 1
// directly after the master.
TEST_F(CaptureTest, OneSidecarPresent) {
  write_bytes(master_, "M");
  write_bytes(sidecar("-journal"), "J");
  make_workspace();
  const ip::CapturedDatabase captured = workspace_.capture(master_, "Fam-master");
  ASSERT_EQ(captured.source_hashes.size(), 2u);
  EXPECT_EQ(captured.source_hashes[1].first, "data.sqlite-journal");
  EXPECT_FALSE(exists(captured.snapshot + "-wal"));
}

// A change between the two fingerprint records, whatever the file.
TEST_F(CaptureTest, ChangeDuringCaptureIsDetected) {
  // `before` prepares what the first record sees; `during` runs from the after_copy seam, ahead of
  // the second record.
  struct Case {
    const char* name;
    std::function<void(CaptureTest&)> before;
    std::function<void(CaptureTest&)> during;
  };
  // The -shm file is never copied, yet its coming, going or growing must still fail the capture.
  // The growing cases change the size (1 to 2 bytes, 6 to 7 for the master), so they do not depend
  // on how finely the file system stores times.
  const std::vector<Case> cases{
      {"shm appears", [](CaptureTest&) {},
       [](CaptureTest& t) { write_bytes(t.sidecar("-shm"), "S"); }},
      {"shm vanishes", [](CaptureTest& t) { write_bytes(t.sidecar("-shm"), "S"); },
       [](CaptureTest& t) { fs::remove_file(t.sidecar("-shm")); }},
      {"shm grows", [](CaptureTest& t) { write_bytes(t.sidecar("-shm"), "S"); },
       [](CaptureTest& t) { write_bytes(t.sidecar("-shm"), "SS"); }},
      {"wal appears", [](CaptureTest&) {},
       [](CaptureTest& t) { write_bytes(t.sidecar("-wal"), "W"); }},
      {"master grows", [](CaptureTest&) {},
       [](CaptureTest& t) { write_bytes(t.master_, "master2"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files left by the previous case would otherwise be part of the first record: the -wal of
    // "wal appears" would still be there for "master grows".
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      if (exists(sidecar(suffix))) fs::remove_file(sidecar(suffix));
    }
    write_bytes(master_, "master");
    c.before(*this);
    // Set before make_workspace(), so that the new workspace gets this case's callback.
    seams_.after_copy = [&] { c.during(*this); };
    make_workspace();
    EXPECT_EQ(failure<ip::SourceChangedError>(), "Database files changed during capture.");
  }
}

// Both texts have 8 bytes and the time is put back, so size and modification time agree in both
// records. Only comparing the content can reveal the change, which is why the message differs from
// the one in the test above.
TEST_F(CaptureTest, ContentRewrittenWithSameSizeAndTimeIsDetected) {
  write_bytes(master_, "original");
  const auto mtime = whole_second_mtime(master_);
  seams_.after_copy = [&] {
    overwrite_in_place(master_, "modified");
    set_mtime(master_, mtime);
  };
  make_workspace();
  EXPECT_EQ(failure<ip::SourceChangedError>(), "Database content changed during capture.");
}

// One workspace meets a missing file, a folder and a pipe in turn, so a refused capture must leave
// it usable. The pipe matters because opening one for reading can block until a writer comes: the
// type has to be checked before the file is opened.
TEST_F(CaptureTest, MasterThatIsNotARegularFile) {
  make_workspace();
  EXPECT_EQ(failure<ip::SnapshotError>(), "Database file disappeared before capture.");
  fs::make_directory(master_);
  EXPECT_EQ(failure<ip::SnapshotError>(), "Not a regular file: data.sqlite");
  fs::remove_directory(master_);
  if (test_support::make_fifo(master_)) {
    EXPECT_EQ(failure<ip::SnapshotError>(), "Not a regular file: data.sqlite");
  }
}

// The target is an ordinary file, so a check that followed the link would accept it. The refusal
// shows that the type is taken from the link itself.
TEST_F(CaptureTest, MasterThatIsALink) {
  make_workspace();
  write_bytes(tmp_ / "target.sqlite", "M");
  try {
    fs::create_symlink(tmp_ / "target.sqlite", master_);
  } catch (const core::utils::OSError& e) {
    GTEST_SKIP() << "no symbolic links here: " << e.message();
  }
  EXPECT_EQ(failure<ip::SnapshotError>(), "Not a regular file: data.sqlite");
}

// The master is fine here; the message must name the side file that is not.
TEST_F(CaptureTest, SidecarThatIsAFolder) {
  write_bytes(master_, "M");
  fs::make_directory(sidecar("-wal"));
  make_workspace();
  EXPECT_EQ(failure<ip::SnapshotError>(), "Not a regular file: data.sqlite-wal");
}

// The journal is in the first record but gone when its copy is due, so the failure comes from the
// system call and not from comparing records.
TEST_F(CaptureTest, SidecarDeletedBeforeItsCopyIsAnOsFailure) {
  write_bytes(master_, "M");
  write_bytes(sidecar("-journal"), "J");
  seams_.after_first_record = [&] { fs::remove_file(sidecar("-journal")); };
  make_workspace();
  // Written out instead of using failure<>(), so that a SourceChangedError is told apart from a
  // plain SnapshotError.
  try {
    workspace_.capture(master_, "Fam-master");
    FAIL() << "no error";
  } catch (const ip::SourceChangedError&) {
    FAIL() << "a vanished source is no change of content";
  } catch (const ip::SnapshotError& e) {
    // rfind with position 0 tests for a prefix: the message has to start with the name of the
    // wrapped error's type.
    EXPECT_EQ(e.message().rfind("FileNotFoundError: ", 0), 0u) << e.message();
    EXPECT_NE(e.message().find("data.sqlite-journal"), std::string::npos) << e.message();
    // Asserted first because rethrowing an empty exception_ptr is undefined behaviour.
    ASSERT_TRUE(e.cause());
    EXPECT_THROW(std::rethrow_exception(e.cause()), core::utils::FileNotFoundError);
  }
}

TEST_F(CaptureTest, DeniedOpenerBecomesSnapshotErrorAndCreatesNothing) {
  write_bytes(master_, "M");
  // The seam refuses access whatever user runs the test; file modes would not stop root. The
  // return type is spelled out because the body returns nothing, and a deduced void would not fit
  // the seam.
  seams_.open_source = [](const std::string& path) -> core::platform::file_stream::FileReader {
    core::utils::throw_errno(EACCES, path);
  };
  make_workspace();
  const std::string message = failure<ip::SnapshotError>();
  EXPECT_EQ(message.rfind("PermissionError: ", 0), 0u) << message;
  // The workspace folder exists by now, but no empty or partial copy may be left in it.
  EXPECT_TRUE(fs::list_directory(*workspace_.directory()).empty());
}

// Numbers run 01 for A, 02 for the failed B, 03 to 99 for the 97 captures of C, and 100 for D. Two
// digits are a minimum width, not a limit.
TEST_F(CaptureTest, NumberingContinuesPastFailuresAndPast99) {
  write_bytes(master_, "M");
  make_workspace();
  EXPECT_EQ(fs::file_name(workspace_.capture(master_, "A").snapshot), "01-A.sqlite");
  fs::remove_file(master_);
  failure<ip::SnapshotError>("B");  // uses up 02
  write_bytes(master_, "M");
  for (int n = 3; n <= 99; ++n) workspace_.capture(master_, "C");
  EXPECT_EQ(fs::file_name(workspace_.capture(master_, "D").snapshot), "100-D.sqlite");
  // The failed capture leaves a gap: 02 has no file and is not handed out again.
  const auto names = fs::list_directory(*workspace_.directory());
  const std::set<std::string> listed(names.begin(), names.end());
  EXPECT_TRUE(listed.count("03-C.sqlite"));
  EXPECT_TRUE(listed.count("99-C.sqlite"));
  EXPECT_FALSE(listed.count("02-B.sqlite"));
}

// The empty parent after the first close shows that the folder is made by a capture, not by the
// constructor.
TEST_F(CaptureTest, CloseRemovesTheFolderAndNumberingGoesOn) {
  write_bytes(master_, "M");
  make_workspace();
  workspace_.close();  // never captured: nothing to do
  EXPECT_FALSE(workspace_.directory().has_value());
  EXPECT_TRUE(fs::list_directory(parent_).empty());

  workspace_.capture(master_, "A");
  const std::string first = *workspace_.directory();
  workspace_.close();
  EXPECT_FALSE(workspace_.directory().has_value());
  EXPECT_FALSE(exists(first));
  workspace_.close();  // again: nothing happens

  // The counter belongs to the workspace and outlives its folder: the new folder begins with 02.
  EXPECT_EQ(fs::file_name(workspace_.capture(master_, "A").snapshot), "02-A.sqlite");
  EXPECT_NE(*workspace_.directory(), first);
  EXPECT_EQ(read_bytes(master_), "M");
}

TEST_F(CaptureTest, CloseThatCannotRemoveGivesUpAfterSixAttempts) {
  write_bytes(master_, "M");
  std::vector<long long> pauses;
  int attempts = 0;
  // Records the waits instead of sleeping, which saves 100 + 200 + ... + 600 = 2100 ms.
  seams_.pause = [&](std::chrono::milliseconds wait) { pauses.push_back(wait.count()); };
  seams_.remove_tree = [&](const std::string& path) {
    ++attempts;
    core::utils::throw_errno(EACCES, path);
  };
  make_workspace();
  workspace_.capture(master_, "A");
  const std::string folder = *workspace_.directory();
  try {
    workspace_.close();
    FAIL() << "no error";
  } catch (const ip::SnapshotCleanupError& e) {
    EXPECT_EQ(e.directory(), folder);
    // 13 is the number of EACCES, the error the remover seam throws each time.
    EXPECT_EQ(e.message().rfind("Snapshot directory could not be removed: [Errno 13] ", 0), 0u)
        << e.message();
    EXPECT_STREQ(e.type_name(), "SnapshotCleanupError");
  }
  EXPECT_EQ(attempts, 6);
  // One pause for each of the six attempts, each 100 ms longer than the one before.
  EXPECT_EQ(pauses, (std::vector<long long>{100, 200, 300, 400, 500, 600}));
  // After a failed close the workspace still knows its folder, so the caller can name it or try
  // again.
  EXPECT_EQ(workspace_.directory(), folder);
  EXPECT_TRUE(exists(folder));
  core::platform::private_folder::remove_tree(folder);
  // Replaces the workspace whose seams refer to `attempts` and `pauses`: those locals are gone by
  // the time TearDown calls close().
  workspace_ = ip::SnapshotWorkspace(parent_);

  // A remover that reports nothing yet leaves the folder: "None".
  seams_.remove_tree = [](const std::string&) {};
  // seams_ still holds the recording pause, so the retries of this workspace do not sleep either.
  ip::SnapshotWorkspace silent(parent_, seams_);
  silent.capture(master_, "A");
  try {
    silent.close();
    FAIL() << "no error";
  } catch (const ip::SnapshotCleanupError& e) {
    // Success is judged by whether the folder is gone, not by the remover returning. With no
    // exception to quote, the reason reads "None".
    EXPECT_EQ(e.message(), "Snapshot directory could not be removed: None");
  }
  core::platform::private_folder::remove_tree(*silent.directory());
  silent.close();  // the folder is gone: close succeeds now
  EXPECT_FALSE(silent.directory().has_value());
}

TEST_F(CaptureTest, CloseRemovesLinksWithoutEnteringThem) {
  write_bytes(master_, "M");
  const std::string outside = tmp_ / "outside";
  fs::make_directory(outside);
  write_bytes(fs::join(outside, "keep.txt"), "keep");
  make_workspace();
  workspace_.capture(master_, "A");
  const std::string folder = *workspace_.directory();
  // The link sits one level down, so the removal meets it while walking a subfolder and not only
  // at the top.
  fs::make_directory(fs::join(folder, "sub"));
  std::string why;
  if (!link_folder(outside, fs::join(fs::join(folder, "sub"), "link"), why)) {
    GTEST_SKIP() << "no folder links here: " << why;
  }
  try {
    fs::create_symlink(fs::join(outside, "keep.txt"), fs::join(folder, "file-link"));
  } catch (const core::utils::OSError&) {
    // a file link is a bonus where the system allows it
  }
  // Following the link would delete keep.txt outside the snapshot; removing just the link leaves
  // it as it was.
  workspace_.close();
  EXPECT_FALSE(exists(folder));
  EXPECT_EQ(read_bytes(fs::join(outside, "keep.txt")), "keep");
}

TEST_F(CaptureTest, FolderIsOwnerOnly) {
  write_bytes(master_, "M");
  make_workspace();
  workspace_.capture(master_, "A");
  const std::string access =
      core::platform::private_folder::access_description(*workspace_.directory());
  if (!kWindows) {
    EXPECT_EQ(access, "0700");
    return;
  }
  // Every entry admits SYSTEM, Administrators or one user's SID, and the
  // user is among them. (Windows also keeps the list protected from
  // inheritance, "D:P"; Wine derives the list it reports from Unix modes and
  // keeps neither that flag nor the Administrators entry.)
  ASSERT_EQ(access.rfind("D:", 0), 0u) << access;
  // Noted separately because the loop also accepts a list with only system entries, or with none
  // at all.
  bool user = false;
  // Takes one parenthesised entry at a time, such as "(A;OICI;FA;;;SY)", and moves on to the next
  // opening bracket. An entry for any other trustee or with other rights fails the test.
  for (std::size_t at = access.find('('); at != std::string::npos; at = access.find('(', at + 1)) {
    const std::string entry = access.substr(at, access.find(')', at) - at + 1);
    if (entry.rfind("(A;OICI;FA;;;S-1-5-", 0) == 0) {
      user = true;
      continue;
    }
    EXPECT_TRUE(entry == "(A;OICI;FA;;;SY)" || entry == "(A;OICI;FA;;;BA)") << entry;
  }
  EXPECT_TRUE(user) << access;
}

// A missing parent surfaces as the system error itself, not wrapped in a SnapshotError as errors
// on the sources are.
TEST_F(CaptureTest, FolderCreationFailureIsNotASnapshotError) {
  write_bytes(master_, "M");
  parent_ = tmp_ / "missing";
  make_workspace();
  EXPECT_THROW(workspace_.capture(master_, "A"), core::utils::FileNotFoundError);
  EXPECT_FALSE(workspace_.directory().has_value());
  fs::make_directory(parent_);
  // No number was used up: the capture failed before it took one, unlike the failed B in the
  // numbering test.
  EXPECT_EQ(fs::file_name(workspace_.capture(master_, "A").snapshot), "01-A.sqlite");
}

// A journal ending in a super-journal trailer: name, length and checksum
// (big-endian) and the journal magic.
std::string journal_with_super(std::string_view name, bool good_checksum = true) {
  // A block of 512 bytes that starts with the magic and is otherwise zero; the trailer follows it
  // directly.
  std::string bytes(512, '\0');
  const char magic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
  bytes.replace(0, 8, magic, 8);
  std::string trailer = "\0\0\0\1";
  // The explicit length keeps the zero bytes; read as a C string this literal would be empty.
  trailer.assign("\0\0\0\1", 4);
  trailer += name;
  std::uint32_t sum = 0;
  // Each byte is added as a signed value, so 0xff counts as -1 and the sum wraps modulo 2^32. For
  // ASCII it is a plain sum: "ab" gives 97 + 98 = 195.
  for (char c : name) sum += static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(c)));
  if (!good_checksum) sum += 1;
  const auto put32 = [&](std::uint32_t v) {
    // Highest byte first: 195 is stored as 00 00 00 c3.
    for (int shift = 24; shift >= 0; shift -= 8) trailer.push_back(static_cast<char>((v >> shift) & 0xff));
  };
  put32(static_cast<std::uint32_t>(name.size()));
  put32(sum);
  trailer.append(magic, 8);
  return bytes + trailer;
}

// SQLite looks up the named super-journal when it decides whether to roll a journal back.
// Recovering the copy would then depend on a file that the snapshot does not hold, so the capture
// is refused.
TEST_F(CaptureTest, JournalNamingASuperJournalIsRefused) {
  write_bytes(master_, "M");
  make_workspace();
  write_bytes(sidecar("-journal"), journal_with_super("/elsewhere/data.sqlite-mj01ABCDEF"));
  EXPECT_EQ(failure<ip::SnapshotError>(), "Journal refers to a super-journal outside the snapshot.");

  // A trailer that does not check out names no super-journal for SQLite.
  write_bytes(sidecar("-journal"), journal_with_super("/elsewhere/x-mj0", false));
  EXPECT_NO_THROW(workspace_.capture(master_, "B"));
  // 600 bytes without the magic at the end, so there is no trailer to read a name from.
  write_bytes(sidecar("-journal"), std::string(600, 'j'));
  EXPECT_NO_THROW(workspace_.capture(master_, "C"));
}

TEST(SnapshotParent, TempMustBeAnExistingFolder) {
  TempDir tmp;
  const std::string local = tmp / "Local";
  fs::make_directory(local);
  try {
    ip::snapshot_parent_in(local);
    FAIL() << "no error";
  } catch (const ip::SnapshotError& e) {
    EXPECT_EQ(e.message(), "The user's temporary directory is unavailable.");
  }
  EXPECT_FALSE(exists(fs::join(local, "Temp")));  // never created

  write_bytes(fs::join(local, "Temp"), "file");
  EXPECT_THROW(ip::snapshot_parent_in(local), ip::SnapshotError);
  // The name has to be free again before a folder can be made under it.
  fs::remove_file(fs::join(local, "Temp"));

  fs::make_directory(fs::join(local, "Temp"));
  EXPECT_EQ(ip::snapshot_parent_in(local), fs::join(local, "Temp"));
  fs::remove_directory(fs::join(local, "Temp"));

}

// Unlike the master, Temp may be a link. The result is the path through the link, not the path of
// "real".
TEST(SnapshotParent, TempMayBeALinkToAFolder) {
  TempDir tmp;
  const std::string local = tmp / "Local";
  fs::make_directory(local);
  fs::make_directory(tmp / "real");
  std::string why;
  if (!link_folder(tmp / "real", fs::join(local, "Temp"), why)) {
    GTEST_SKIP() << "no folder links here: " << why;
  }
  EXPECT_EQ(ip::snapshot_parent_in(local), fs::join(local, "Temp"));
}

}  // namespace
