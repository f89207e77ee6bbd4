#pragma once

// Protected, disposable snapshots of the user's SQLite databases.
//
// The file-system identity of a path (`Fingerprint`) and the sidecar naming
// rule come first: discovery records and compares every path it may look at
// with them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core::install_preflight::snapshot {

// Every sidecar watched around a database file, in this order.
inline constexpr std::array<std::string_view, 3> ALL_SIDECARS = {"-wal", "-shm", "-journal"};

// The cheap identity of one path; equal when nothing changed. An absent path
// has `exists` false and every other field empty.
struct Fingerprint {
  bool exists = false;
  std::optional<std::uint64_t> size;
  std::optional<std::int64_t> mtime_ns;  // whole nanoseconds since 1970-01-01 UTC
  std::optional<std::uint64_t> inode;    // the file index; a reported 0 is stored empty
  std::optional<bool> is_regular;        // the path itself, not what a link names

  bool operator==(const Fingerprint&) const = default;
};

// The fingerprint from the metadata of the path itself. Symbolic links,
// junctions and other name-surrogate reparse points are not followed (so they
// are never regular). An absent path, also one whose folder is missing, gives
// the absent fingerprint; other operating-system errors propagate.
Fingerprint fingerprint(const std::string& path);

// The sibling path whose file name is the path's file name with `suffix`
// appended ("data.sqlite" + "-wal" -> "data.sqlite-wal"). Touches nothing;
// ValueError for a path without a final component (a drive root).
std::string sidecar(const std::string& path, std::string_view suffix);

}  // namespace core::install_preflight::snapshot
