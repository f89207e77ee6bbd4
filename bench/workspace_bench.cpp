// Clone and save of a large database through the workspaces' whole-database
// copy, against the sqlite3 shell's ".backup" in the same run, best of three
// alternating rounds each:
//   workspace_bench FOLDER [MIB]      (MIB defaults to 256; sqlite3 on PATH)
// Prints the seconds of each and the ratio; the target is 1.1 or less.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/database/sqlite.hpp"
#include "core/database/workspace.hpp"
#include "core/platform/fs.hpp"

namespace ws = core::database::workspace;
namespace fs = core::platform::fs;
namespace sqlite = core::database::sqlite;

namespace {

// Times a single call on the steady clock, which clock adjustments do not move. If work throws,
// the exception passes through and no time is returned.
double seconds_of(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a command such as sqlite3 'a.db' ".backup 'b.db'", so the measured time includes starting
// the shell and the program. A non-zero status throws, which keeps a failed copy out of the
// results.
void shell_backup(const std::string& src, const std::string& dst) {
  const std::string command = "sqlite3 '" + src + "' \".backup '" + dst + "'\"";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("sqlite3 failed: " + command);
}

void remove_if_there(const std::string& path) {
  if (fs::lstat_if_exists(path)) fs::remove_file(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: workspace_bench FOLDER [MIB]\n");
    return 2;
  }
  try {
    const std::string folder = argv[1];
    const int mib = argc == 3 ? std::atoi(argv[2]) : 256;
    fs::make_directories(folder);
    const std::string master = fs::join(folder, "master.db");
    const std::string work = fs::join(folder, "master.work.sqlite");
    const std::string shell_copy = fs::join(folder, "shell.sqlite");
    // A master left by an earlier run already has the blobs table, and CREATE TABLE would fail on
    // it.
    remove_if_there(master);
    {
      sqlite::Connection c(master, sqlite::OpenMode::read_write_create);
      c.execute("CREATE TABLE blobs (id INTEGER PRIMARY KEY, data BLOB)");
      // The recursion counts from 1 to mib * 256, one row each. A 4000-byte blob nearly fills a
      // 4096-byte page, so 256 rows make about 1 MiB: 256 MiB needs 65,536 rows.
      c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(mib * 256) + ") INSERT INTO blobs (data) SELECT randomblob(4000) FROM n");
    }
    // Start values far above any real time, so the first round always replaces them.
    double clone = 1e9, shell_clone = 1e9, save = 1e9, shell_save = 1e9;
    for (int round = 0; round < 3; ++round) {
      // Both clones must start without a destination file; otherwise later rounds would time
      // overwriting instead.
      remove_if_there(work);
      remove_if_there(shell_copy);
      clone = std::min(clone, seconds_of([&] { ws::clone_db(master, work); }));
      shell_clone = std::min(shell_clone, seconds_of([&] { shell_backup(master, shell_copy); }));
      // A save copies over an existing file.
      save = std::min(save, seconds_of([&] { ws::overwrite_dst_from_src(work, master); }));
      // Writes over the shell_copy made by the shell's clone step, so both saves replace an
      // existing file. Both also read work, which clone_db has to create first.
      shell_save = std::min(shell_save, seconds_of([&] { shell_backup(work, shell_copy); }));
    }
    std::printf("database %d MiB (%llu bytes)\n", mib, static_cast<unsigned long long>(fs::stat(master).size));
    // A ratio below 1 means the workspace copy was faster; 0.55 s against 0.50 s gives 1.10.
    std::printf("clone_db               %.3f s   sqlite3 .backup %.3f s   ratio %.2f\n", clone, shell_clone,
                clone / shell_clone);
    std::printf("overwrite_dst_from_src %.3f s   sqlite3 .backup %.3f s   ratio %.2f\n", save, shell_save,
                save / shell_save);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "workspace_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
