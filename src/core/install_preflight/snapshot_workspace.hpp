#pragma once

// Protected, disposable snapshots of SQLite databases. A capture reads the
// user's database file and its "-wal" and "-journal" as plain bytes, copies
// them into a private folder and proves that nothing changed meanwhile; the
// user's files are never opened through SQLite, written, moved or locked.

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/file_stream.hpp"
#include "core/utils/errors.hpp"

namespace core::install_preflight::snapshot {

// Sidecars copied beside the master's copy, in this order.
inline constexpr std::array<std::string_view, 2> COPIED_SIDECARS{"-wal", "-journal"};

using utils::RuntimeError;

// No consistent snapshot could be captured, or no parent folder is available.
VXL_DEFINE_ERROR(SnapshotError, RuntimeError);
// A source changed while it was being captured.
VXL_DEFINE_ERROR(SourceChangedError, SnapshotError);
// The copy is not a valid SQLite database or fails its integrity check.
VXL_DEFINE_ERROR(SnapshotIntegrityError, RuntimeError);

// The workspace folder cannot be removed; `directory` is the folder left behind.
class SnapshotCleanupError : public utils::RuntimeError {
 public:
  SnapshotCleanupError(std::string directory, std::string message)
      : utils::RuntimeError(std::move(message)), directory_(std::move(directory)) {}
  const char* type_name() const noexcept override { return "SnapshotCleanupError"; }
  const std::string& directory() const noexcept { return directory_; }

 private:
  std::string directory_;
};

// What a capture returns.
struct CapturedDatabase {
  std::string source;    // the user's master file, as the caller gave it
  std::string snapshot;  // the main copy inside the workspace folder
  // For each file copied: its file name and the SHA-256 of the bytes copied,
  // ordered by source path (master, "-journal", "-wal").
  std::vector<std::pair<std::string, std::string>> source_hashes;

  friend bool operator==(const CapturedDatabase&, const CapturedDatabase&) = default;
};

// Replaceable operations, for what a test cannot provoke on real files.
// Every member left empty does the real thing.
struct SnapshotSeams {
  // Opens a source file for reading.
  std::function<platform::file_stream::FileReader(const std::string& path)> open_source;
  // Removes the workspace folder and everything in it.
  std::function<void(const std::string& path)> remove_tree;
  // Waits between two attempts of `close`.
  std::function<void(std::chrono::milliseconds)> pause;
  // Called after the first fingerprints of a capture, before copying.
  std::function<void()> after_first_record;
  // Called after the copies are written, before the second fingerprints.
  std::function<void()> after_copy;
};

// The parent folder of snapshot workspaces: "Temp" in the running user's
// Local AppData known folder (POSIX: the XDG data home). SnapshotError "The
// user's temporary directory is unavailable." when that is not a folder (a
// link to a folder counts); it is never created.
std::string default_snapshot_parent();
// The same test for a given Local AppData folder.
std::string snapshot_parent_in(const std::string& local_app_data);

// One disposable folder holding the numbered copies of one check. The owner
// must call `close` on every way out.
class SnapshotWorkspace {
 public:
  explicit SnapshotWorkspace(std::string parent, SnapshotSeams seams = {});

  // The workspace folder: none until the first capture and after a successful close.
  const std::optional<std::string>& directory() const noexcept { return directory_; }

  // Copies `master` with its "-wal" and "-journal" into the folder as
  // <nn>-<label>.sqlite (and its sidecars) and proves the sources unchanged.
  CapturedDatabase capture(const std::string& master, std::string_view label);

  // Removes the folder (up to 6 attempts); SnapshotCleanupError when it stays.
  void close();

 private:
  const std::string& ensure();

  std::string parent_;
  std::optional<std::string> directory_;
  std::size_t count_ = 0;
  SnapshotSeams seams_;
};

}  // namespace core::install_preflight::snapshot
