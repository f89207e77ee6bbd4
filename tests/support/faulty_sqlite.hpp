#pragma once

// Faults of the disk under SQLite, for what a test cannot provoke on real
// files: while a FaultySqlite lives, it is SQLite's default VFS. It passes
// every call to the VFS that was the default before, except for files whose
// full path contains `marker`: those fail as the fault says. Only one may
// live at a time, on the thread that runs the test.

#include <string>

namespace test_support {

enum class SqliteFault {
  cannot_open,  // opening the file fails with SQLITE_CANTOPEN
  disk_full,    // every write to the file fails with SQLITE_FULL
};

class FaultySqlite {
 public:
  FaultySqlite(SqliteFault fault, std::string marker);
  ~FaultySqlite();
  FaultySqlite(const FaultySqlite&) = delete;
  FaultySqlite& operator=(const FaultySqlite&) = delete;

  // How many calls failed so far.
  int faults() const;
};

}  // namespace test_support
