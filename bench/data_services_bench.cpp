// The read service over 100,000 rows against the sqlite3 shell in the same
// run, best of three alternating rounds each:
//   data_services_bench FOLDER      (sqlite3 on PATH)
// - rows_from_select with the CSV export against `sqlite3 -csv` of the same
//   query into a file (target: 2x or less);
// - `list` of every record against the shell's select of every row (3x);
// - a page of 100 at offset 99,900 against the shell's same page (1.5x).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/database/data_services/read_data_svc_base.hpp"
#include "core/database/engine.hpp"
#include "core/database/records.hpp"
#include "core/database/sqlite.hpp"
#include "core/database/tools/export_data_to_csv.hpp"
#include "core/platform/fs.hpp"

namespace rec = core::database::records;
namespace rd = core::database::data_services::read_data_svc_base;
namespace fs = core::platform::fs;
namespace sqlite = core::database::sqlite;

namespace {

// Times one call of work with the steady clock, which does not jump when the system time is set.
// An exception from work passes through, and no time is returned.
double seconds_of(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs one query in a new sqlite3 process, so a measured time includes starting the shell and
// writing the output file. The SQL stands in double quotes and the paths in single quotes, so
// neither may contain its own quote character. A failing command throws, because a shell that
// stopped early would otherwise count as a very fast round.
void shell(const std::string& db, const std::string& sql, const std::string& out, bool csv) {
  const std::string command =
      std::string("sqlite3 ") + (csv ? "-csv -header " : "") + "'" + db + "' \"" + sql + "\" > '" + out + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("sqlite3 failed: " + command);
}

// Maps the table once, on the first call, and returns the same mapper afterwards. The statics are
// built in the order written, since the registry needs the metadata and the mapper comes from the
// registry. The shell queries in main repeat these table and column names as text and must change
// with them.
const rec::Mapper& thing() {
  static rec::Metadata metadata;
  static rec::Registry registry(metadata);
  static const rec::Mapper& m = registry.map(rec::Declaration{
      .class_name = "Thing",
      .table = "thing",
      .columns = {{.name = "id", .type = rec::types::integer(), .primary_key = true},
                  {.name = "name", .type = rec::types::string()},
                  {.name = "qty", .type = rec::types::integer()},
                  {.name = "price", .type = rec::types::floating()},
                  {.name = "deleted_at", .type = rec::types::datetime(true)}}});
  return m;
}

// Adds nothing but a constructor, so the times measured through it are those of the base service.
class Reader : public rd::ReadDataSvcBase {
 public:
  explicit Reader(rec::Session& s) : ReadDataSvcBase(s, "Reader") {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: data_services_bench FOLDER\n");
    return 2;
  }
  try {
    const std::string folder = argv[1];
    fs::make_directories(folder);
    const std::string db = fs::join(folder, "rows.db");
    // A file left by an earlier run would already hold the ids 1 to 100000, and inserting them
    // again would violate the primary key.
    if (fs::lstat_if_exists(db)) fs::remove_file(db);
    {
      // The inner block closes this connection before the engine opens the same file.
      sqlite::Connection c(db, sqlite::OpenMode::read_write_create);
      for (const auto& s : thing().registry().metadata().create_statements()) c.execute(s);
      // The recursive query counts from 1 and stops at 100000. Row 100 becomes "thing, number 100"
      // with qty 3 and price 25.0. The comma in the name makes both CSV writers quote it.
      // deleted_at is not set and stays NULL, so the shell's IS NULL filters below keep all rows.
      c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                "INSERT INTO thing (id, name, qty, price) SELECT i, 'thing, number ' || i, i % 97, i * 0.25 FROM n");
    }
    auto engine = core::database::engine::make_read_write_engine(db);
    const rec::Mapper& m = thing();
    // The same four columns, in the same order, as the shell's CSV query below; deleted_at is left
    // out of both.
    const auto all = rec::Select::columns({rec::column(m, "id"), rec::column(m, "name"), rec::column(m, "qty"),
                                           rec::column(m, "price")});
    // The starting values are far above any real time, so the first round replaces them.
    double ours_csv = 1e9, shell_csv = 1e9, ours_list = 1e9, shell_list = 1e9, ours_page = 1e9, shell_page = 1e9;
    const std::string out = fs::join(folder, "out");
    for (int round = 0; round < 3; ++round) {
      {
        // A new session for each of our measurements keeps records loaded by an earlier one from
        // shortening it. Opening it stays outside the clock.
        auto session = engine.session();
        Reader svc(*session);
        ours_csv = std::min(ours_csv, seconds_of([&] {
                              core::database::tools::export_data_to_csv::export_data_to_csv(svc.rows_from_select(all),
                                                                                             out + ".csv");
                            }));
      }
      shell_csv = std::min(shell_csv, seconds_of([&] {
                             shell(db, "SELECT id, name, qty, price FROM thing", out + "-shell.csv", true);
                           }));
      {
        auto session = engine.session();
        Reader svc(*session);
        ours_list = std::min(ours_list, seconds_of([&] {
                               // The count has to match the number of rows inserted above. A short
                               // list throws, so missing rows cannot pass for speed.
                               if (svc.list(m).size() != 100000) throw std::runtime_error("list lost rows");
                             }));
      }
      shell_list = std::min(shell_list, seconds_of([&] {
                              shell(db, "SELECT * FROM thing WHERE deleted_at IS NULL", out + "-shell.txt", false);
                            }));
      {
        auto session = engine.session();
        Reader svc(*session);
        ours_page = std::min(ours_page, seconds_of([&] {
                               // Skipping 99,900 of 100,000 rows leaves exactly 100, the ids 99901
                               // to 100000. Ordering by id fixes which rows these are, and the
                               // shell query below asks for the same ones.
                               if (svc.list(m, {.order_by = rd::OrderBy{"id"}, .limit = 100, .offset = 99900}).size() != 100)
                                 throw std::runtime_error("page lost rows");
                             }));
      }
      shell_page = std::min(shell_page, seconds_of([&] {
                              shell(db, "SELECT * FROM thing WHERE deleted_at IS NULL ORDER BY id LIMIT 100 OFFSET 99900",
                                    out + "-page.txt", false);
                            }));
    }
    // Each ratio is our best time divided by the shell's best, so 2.00 means twice as long. The
    // targets are only printed: missing one does not change the exit status.
    std::printf("rows_from_select + CSV %.3f s   sqlite3 -csv %.3f s   ratio %.2f (target 2)\n", ours_csv, shell_csv,
                ours_csv / shell_csv);
    std::printf("list of every record   %.3f s   sqlite3      %.3f s   ratio %.2f (target 3)\n", ours_list, shell_list,
                ours_list / shell_list);
    std::printf("page of 100 at 99,900  %.3f s   sqlite3      %.3f s   ratio %.2f (target 1.5)\n", ours_page,
                shell_page, ours_page / shell_page);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "data_services_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
