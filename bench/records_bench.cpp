// The record layer against the raw C API on the same work, in one run:
// 100,000 records (UUID key, text, scaled integer, date-time) inserted in one
// transaction, then read back with every value converted. Prints the times
// and the ratios: records_bench FOLDER [COUNT]
// Build: cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVXL_BUILD_BENCH=ON
//        && ninja -C build/bench records_bench
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "core/database/records.hpp"
#include "core/database/sqlite.hpp"
#include "core/utils/errors.hpp"

namespace {

using namespace core::database::records;
namespace dt = core::utils::datetime;
namespace uu = core::utils::uuid;
// Lengths are stored as whole ten-thousandths: 0.0123 is kept as 123.
constexpr std::int64_t kScale = 10000;

// Rounds to the nearest step, with halves going away from zero. Negative values are mirrored
// first, so a scaled 12.5 gives 13 and -12.5 gives -13. Both insert paths use this function and so
// store the same integers.
std::int64_t scale_of(double v) {
  const double x = v * static_cast<double>(kScale);
  return static_cast<std::int64_t>(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5));
}

// Keeps a double as a scaled integer: bind multiplies and rounds, and the two result functions
// divide again, one from a view and one from an owned value. Digits beyond the fourth decimal are
// lost on the way. A value of another type, NULL included, makes std::get throw; the column that
// uses this type is declared not nullable.
class Scaled final : public ColumnType {
 public:
  std::string ddl() const override { return "INTEGER"; }
  SqlValue bind(const Datum& v) const override { return scale_of(std::get<double>(v)); }
  Datum result_view(const SqlView& s) const override {
    return static_cast<double>(std::get<std::int64_t>(s)) / static_cast<double>(kScale);
  }
  Datum result(const SqlValue& s) const override {
    return static_cast<double>(std::get<std::int64_t>(s)) / static_cast<double>(kScale);
  }
};

// Keeps a UUID as its 16 raw bytes. Both reading functions check the length before copying,
// because the loop reads exactly 16 bytes and a shorter value would be read past its end.
class UuidBlob final : public ColumnType {
 public:
  std::string ddl() const override { return "BLOB"; }
  SqlValue bind(const Datum& v) const override {
    const auto& u = std::get<uu::Uuid>(v);
    // The length is given explicitly because a UUID may contain zero bytes, at which a plain C
    // string would end.
    return Blob{std::string(reinterpret_cast<const char*>(u.bytes.data()), 16)};
  }
  Datum result_view(const SqlView& s) const override {
    // A value that is not a BLOB gives a null pointer here and so the same ValueError as a wrong
    // length. The owned form below uses std::get, which throws std::bad_variant_access for a wrong
    // type.
    const auto* v = std::get_if<BlobView>(&s);
    if (!v || v->bytes.size() != 16) throw core::utils::ValueError("UUID BLOB from DB was not 16 bytes");
    uu::Uuid u;
    for (std::size_t i = 0; i < 16; ++i) u.bytes[i] = static_cast<std::uint8_t>(v->bytes[i]);
    return u;
  }
  Datum result(const SqlValue& s) const override {
    const auto& b = std::get<Blob>(s).bytes;
    if (b.size() != 16) throw core::utils::ValueError("UUID BLOB from DB was not 16 bytes");
    uu::Uuid u;
    for (std::size_t i = 0; i < 16; ++i) u.bytes[i] = static_cast<std::uint8_t>(b[i]);
    return u;
  }
};

// Maps the table on the first call and returns the same mapper afterwards. fresh() creates the
// table from it for both paths, while the raw functions name the table and columns in their own
// SQL, so a renamed column has to be changed there too.
const Mapper& part() {
  static Metadata metadata;
  static Registry registry(metadata);
  static const Mapper& m = registry.map(Declaration{
      .class_name = "Part",
      .table = "part",
      .columns = {{.name = "uid", .type = std::make_shared<UuidBlob>(), .primary_key = true},
                  {.name = "name", .type = types::string(), .nullable = false},
                  {.name = "length_in", .type = std::make_shared<Scaled>(), .nullable = false},
                  {.name = "made_at", .type = types::datetime(), .nullable = false}},
  });
  return m;
}

// One record in plain C++ types. Both insert paths start from it and the raw read fills it again,
// so the raw side does the same conversions as the layer.
struct Row {
  uu::Uuid uid;
  std::string name;
  double length;
  dt::DateTime made;
};

// Builds the data from the index alone, without random numbers, so each run with the same count
// writes the same values. It is called once, before any timing.
std::vector<Row> rows(int n) {
  std::vector<Row> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Row r;
    r.uid.bytes[0] = 0x01;
    r.uid.bytes[6] = 0x70;
    // Writes i into the last four bytes with the highest byte first, which keeps the keys
    // distinct: 258 ends in 00 00 01 02.
    for (int k = 0; k < 4; ++k) r.uid.bytes[15 - k] = static_cast<std::uint8_t>(i >> (8 * k));
    r.name = "part number " + std::to_string(i);
    r.length = i * 0.0123;
    // Days stop at 28, so the date exists in every month. Record 100 gets 2025-05-17 at
    // 04:40:01.000100.
    r.made.date = {2025, 1 + i % 12, 1 + i % 28};
    r.made.time.hour = i % 24;
    r.made.time.minute = i % 60;
    r.made.time.second = (i / 60) % 60;
    r.made.time.microsecond = i % 1000000;
    out.push_back(std::move(r));
  }
  return out;
}

// Replaces the file with a new database holding the empty table. The result of the removal is
// ignored, since on a first run there is no file to remove. The connection closes on return,
// before the timed code opens the path.
std::string fresh(const std::string& path) {
  std::remove(path.c_str());
  core::database::sqlite::Connection c(path, core::database::sqlite::OpenMode::read_write_create);
  c.execute(part().registry().metadata().create_statements().front());
  return path;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Accepts the success codes of all the calls it wraps: OK from exec and prepare, DONE or ROW from
// step. It has to run before another call on the same connection replaces the error message.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

// The baseline for writing: one statement, prepared once and run for all rows in one transaction.
// The time covers BEGIN, preparing and COMMIT, but not opening the file.
double raw_insert(const std::string& path, const std::vector<Row>& data) {
  core::database::sqlite::Connection c(path, core::database::sqlite::OpenMode::read_write);
  sqlite3* db = c.handle();
  const auto t = std::chrono::steady_clock::now();
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO part (uid, name, length_in, made_at) VALUES (?, ?, ?, ?)", -1, &st, nullptr), db);
  for (const auto& r : data) {
    sqlite3_bind_blob(st, 1, r.uid.bytes.data(), 16, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, r.name.data(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, scale_of(r.length));
    const std::string when = datetime_text(r.made);
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on this
    // string, which ends with the loop pass.
    sqlite3_bind_text(st, 4, when.data(), static_cast<int>(when.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(st), db);
    // A statement that has been stepped must be reset before new values can be bound. Old bindings
    // survive the reset, but all four are overwritten in the next pass.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  return seconds_since(t);
}

// The baseline for reading: each column is converted into a Row and kept, as the layer keeps its
// records. The count is checked after the time is taken.
double raw_read(const std::string& path, std::size_t expected) {
  core::database::sqlite::Connection c(path, core::database::sqlite::OpenMode::read_only);
  sqlite3* db = c.handle();
  const auto t = std::chrono::steady_clock::now();
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT uid, name, length_in, made_at FROM part", -1, &st, nullptr), db);
  std::vector<Row> out;
  // Any result other than a row ends the loop, an error included, so the count check below is what
  // reveals a read that broke off.
  while (sqlite3_step(st) == SQLITE_ROW) {
    Row r;
    // SQLite owns this memory and may reuse it at the next step, so the bytes are copied at once.
    const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 0));
    for (std::size_t i = 0; i < 16; ++i) r.uid.bytes[i] = b[i];
    r.name.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
    r.length = static_cast<double>(sqlite3_column_int64(st, 2)) / static_cast<double>(kScale);
    r.made = parse_datetime_text(std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)),
                                                  static_cast<std::size_t>(sqlite3_column_bytes(st, 3))));
    out.push_back(std::move(r));
  }
  sqlite3_finalize(st);
  const double s = seconds_since(t);
  if (out.size() != expected) throw std::runtime_error("raw read found the wrong number of rows");
  return s;
}

// Writes the same rows through a session. Building the records counts towards the time, as does
// the commit; opening and closing the session do not.
double layer_insert(const std::string& path, const std::vector<Row>& data) {
  auto c = std::make_shared<core::database::sqlite::Connection>(path, core::database::sqlite::OpenMode::read_write);
  Session s(c);
  const auto t = std::chrono::steady_clock::now();
  for (const auto& r : data)
    s.add(Record::make(part(), {{"uid", r.uid}, {"name", r.name}, {"length_in", r.length}, {"made_at", r.made}}));
  s.commit();
  const double secs = seconds_since(t);
  s.close();
  return secs;
}

// Reads all records through a session and takes the time before checking them. The data is passed
// in whole because the last record is compared with the last row written, which relies on rows
// coming back in insertion order.
double layer_read(const std::string& path, const std::vector<Row>& data) {
  auto c = std::make_shared<core::database::sqlite::Connection>(path, core::database::sqlite::OpenMode::read_only);
  Session s(c);
  const auto t = std::chrono::steady_clock::now();
  const auto found = s.scalars(Select::records(part()));
  const double secs = seconds_since(t);
  if (found.size() != data.size()) throw std::runtime_error("the layer found the wrong number of rows");
  // The values are the ones written.
  const auto& last = *found.back();
  // The expected length goes through the same rounding and division as the stored one, so exact
  // comparison works: 99999 * 0.0123 is stored as 12299877 and read back as 1229.9877.
  if (std::get<double>(*last.peek("length_in")) != std::round(data.back().length * kScale) / kScale ||
      std::get<std::string>(*last.peek("name")) != data.back().name)
    throw std::runtime_error("the layer read other values");
  s.close();
  return secs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: records_bench FOLDER [COUNT]\n");
    return 2;
  }
  const int count = argc == 3 ? std::atoi(argv[2]) : 100000;
  try {
    const std::string folder = argv[1];
    const auto data = rows(count);
    // Alternating rounds on fresh files; the best time of each path counts, as
    // the machine's other work only ever adds time.
    constexpr int kRounds = 5;
    double raw_in = 1e9, layer_in = 1e9, raw_out = 1e9, layer_out = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      // Both files are made anew in each round, since inserting the same keys twice would violate
      // the primary key.
      const std::string raw_db = fresh(folder + "/raw.db");
      const std::string layer_db = fresh(folder + "/layer.db");
      raw_in = std::min(raw_in, raw_insert(raw_db, data));
      layer_in = std::min(layer_in, layer_insert(layer_db, data));
      // The reads use the files filled just above, so they have to follow the inserts of the same
      // round.
      raw_out = std::min(raw_out, raw_read(raw_db, data.size()));
      layer_out = std::min(layer_out, layer_read(layer_db, data));
    }
    std::printf("%d records, best of %d rounds\n", count, kRounds);
    // A ratio of 1.50 means the layer took half as long again as the raw calls.
    std::printf("insert: raw %.4f s, layer %.4f s, ratio %.2f\n", raw_in, layer_in, layer_in / raw_in);
    std::printf("read:   raw %.4f s, layer %.4f s, ratio %.2f\n", raw_out, layer_out, layer_out / raw_out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", core::utils::describe(e).c_str());
    return 1;
  }
  return 0;
}
