// Verified backup and restore of a database file beside it: the file-level
// safety net of the master-schema lifecycle.

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "core/database/tools/ensure_master_schema.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/fs_write.hpp"
#include "core/platform/sha256.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"
#include "core/utils/pynumber.hpp"

namespace core::database::tools::ensure_master_schema::detail {

namespace fs = core::platform::fs;
namespace fs_write = core::platform::fs_write;
using schema_inspection::sqlite_ro_uri;

namespace {

// How long a busy or locked backup step is retried, and the pause between tries.
constexpr auto kBackupRetryPause = std::chrono::milliseconds(250);
constexpr auto kBackupRetryLimit = std::chrono::milliseconds(5000);

}  // namespace

// The mapping size is a ceiling of 1 GiB (1024 * 1024 * 1024 bytes); pages past it are read the
// ordinary way.
sqlite::Connection _open_for_verification(const std::string& path) {
  sqlite::Connection connection = sqlite::Connection::open_read_only_uri(sqlite_ro_uri(path));
  // Whole-file reads go through memory-mapped pages instead of read calls.
  connection.execute("PRAGMA mmap_size=1073741824");
  return connection;
}

namespace {

sqlite::Connection open_read_only(const std::string& path) { return _open_for_verification(path); }

std::string with_forward_slashes(std::string text) {
  for (char& c : text) {
    if (fs::is_separator(c)) c = '/';
  }
  return text;
}


// A table name cannot be bound as a parameter, so it is quoted into the SQL instead. Each inner
// quote is doubled: a"b becomes "a""b".
std::string quoted_identifier(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (const char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

// Runs `body`; on anything thrown (an interrupt too) runs `cleanup` and
// rethrows. An error of the clean-up itself propagates in place of the first.
template <typename Body, typename Cleanup>
auto guarded_scope(Body&& body, Cleanup&& cleanup) {
  // On success the clean-up does not run: by then the callers in this namespace have renamed their
  // staging file to its final name.
  try {
    return body();
  } catch (...) {
    cleanup();
    throw;
  }
}

std::string sibling(const std::string& path, std::string_view suffix) { return path + std::string(suffix); }

}  // namespace

// "PRAGMA integrity_check": whether its first row reads "ok" (any case).
bool _integrity_ok(sqlite::Connection& connection) {
  sqlite::Statement statement = connection.prepare("PRAGMA integrity_check");
  if (!statement.step()) return false;
  // A healthy database answers with the single row "ok"; otherwise the rows describe problems, so
  // the first one decides. A NULL turns into "None" and fails the comparison.
  std::string first = statement.column_text(0).value_or("None");
  for (char& c : first) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return first == "ok";
}

// ------------------------------------------------------------- names

std::string _ts() {
  using namespace std::chrono;
  // UTC cut to whole seconds. `day` is the midnight before `now`, so `now - day` is the time of
  // day that hh_mm_ss splits. Two calls within one second give the same text, which is why callers
  // pass names built from it through _unique_path.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{now - day};
  char buffer[32];
  // Zero-padded to fixed widths, so names that differ only in this part sort by time. The 15
  // characters and the terminator fit the buffer.
  std::snprintf(buffer, sizeof buffer, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buffer;
}

// The main file comes first, then the sidecars SQLite may keep beside it. They are handled as a
// set because a -wal or -journal left from another database could be applied to a new main file of
// the same name.
std::array<std::string, 4> _sqlite_artifacts(const std::string& base) {
  return {base, base + "-wal", base + "-shm", base + "-journal"};
}

// A name is free only when none of its four artifacts exists, so a leftover sidecar also rules it
// out: with "x" and "x-1-wal" present the result is "x-2". lstat makes a dangling link count as
// taken.
std::string _unique_path(const std::string& path) {
  auto is_free = [](const std::string& candidate) {
    for (const std::string& name : _sqlite_artifacts(candidate)) {
      if (fs::lstat_if_exists(name)) return false;
    }
    return true;
  };
  if (is_free(path)) return path;
  for (std::uint64_t n = 1;; ++n) {
    const std::string candidate = path + "-" + std::to_string(n);
    if (is_free(candidate)) return candidate;
  }
}

// Removes the main file and its sidecars, and accepts that some or all are absent. An error other
// than FileNotFoundError ends the loop, leaving the later names in place.
void _unlink_artifacts(const std::string& path) {
  for (const std::string& name : _sqlite_artifacts(path)) {
    if (!fs::lstat_if_exists(name)) continue;
    try {
      fs::remove_file(name);
    } catch (const utils::FileNotFoundError&) {
      // Gone meanwhile: nothing to delete.
    }
  }
}

// ---------------------------------------------------------- contents

namespace {

// repr() of bytes as Python prints it: b'...' (b"..." when only the single
// quote occurs), printable ASCII as itself, \\ and the quote escaped, \t \n
// \r, every other byte as \xNN.
void append_bytes_repr(std::string& out, std::string_view bytes) {
  // The double quote is chosen only when it saves escaping: it's becomes b"it's", while bytes
  // holding both kinds of quote stay in single quotes with the single ones escaped.
  const bool has_single = bytes.find('\'') != std::string_view::npos;
  const bool has_double = bytes.find('"') != std::string_view::npos;
  const char quote = has_single && !has_double ? '"' : '\'';
  static constexpr char hex[] = "0123456789abcdef";
  out += 'b';
  out += quote;
  for (const char ch : bytes) {
    // Plain char may be signed; without the cast a byte such as 0xff would be negative, fail the
    // range tests and index `hex` out of bounds. As unsigned it splits into two digits, giving
    // \xff.
    const auto c = static_cast<unsigned char>(ch);
    if (c == static_cast<unsigned char>(quote) || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0x0f];
    } else {
      out += ch;
    }
  }
  out += quote;
}

// Appends the row's tuple repr to `out`.
void append_row_repr(std::string& out, const sqlite::Statement& statement) {
  // The storage class shows in the output, so values that look alike stay apart in the digests:
  // the integer 1 is written 1, the blob holding that character b'1'.
  const int columns = statement.column_count();
  out += '(';
  for (int i = 0; i < columns; ++i) {
    if (i > 0) out += ", ";
    switch (statement.column_type(i)) {
      case sqlite::ColumnType::null: out += "None"; break;
      case sqlite::ColumnType::integer: {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot
        // run out of room and its error code needs no check.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, statement.column_int64(i)).ptr;
        out.append(buffer, end);
        break;
      }
      case sqlite::ColumnType::real: out += utils::pynumber::float_repr(statement.column_double(i)); break;
      case sqlite::ColumnType::text: {
        const std::string_view text = statement.column_bytes_view(i);
        // Text that is not valid UTF-8 stops the whole digest with an error that names the column,
        // instead of entering the hash in an altered form.
        if (!utils::is_valid_utf8(text)) {
          throw sqlite::SqliteError(SQLITE_ERROR, "Could not decode to UTF-8 column " +
                                                      utils::py_repr(statement.column_name(i)) +
                                                      " with text " + utils::py_repr(text));
        }
        out += utils::py_repr(text);
        break;
      }
      case sqlite::ColumnType::blob: append_bytes_repr(out, statement.column_bytes_view(i)); break;
    }
  }
  // A one-element tuple carries a trailing comma in Python: (5,) and not (5).
  if (columns == 1) out += ',';
  out += ')';
}

}  // namespace

std::string _row_repr(const sqlite::Statement& statement) {
  std::string out;
  append_row_repr(out, statement);
  return out;
}

// Maps each table name to a SHA-256 over its rows in their printed form. A table without rows
// still gets an entry, the hash of no input, so a copy that lacks an empty table differs from its
// original.
TableDigests _table_digests(sqlite::Connection& connection) {
  std::vector<std::string> tables;
  // The underscore is escaped because LIKE treats a bare one as any single character; this way
  // only names that really begin with "sqlite_" are left out.
  for (auto& name : connection.query_column(
           "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
           "ESCAPE '\\' ORDER BY name")) {
    tables.push_back(name.value_or("None"));
  }
  TableDigests digests;
  for (const std::string& table : tables) {
    const std::string identifier = quoted_identifier(table);
    std::size_t columns = 0;
    {
      sqlite::Statement info = connection.prepare("PRAGMA table_info(" + identifier + ")");
      while (info.step()) ++columns;
    }
    std::string sql = "SELECT * FROM " + identifier;
    // Sorting by every counted column makes the digest independent of the order in which rows are
    // stored. Three columns give ORDER BY 1, 2, 3; rows equal in all of them print alike, so their
    // mutual order does not matter.
    for (std::size_t i = 1; i <= columns; ++i) sql += (i == 1 ? " ORDER BY " : ", ") + std::to_string(i);
    platform::Sha256 hash;
    sqlite::Statement rows = connection.prepare(sql);
    std::string text;
    while (rows.step()) {
      text.clear();
      append_row_repr(text, rows);
      hash.update(text);
    }
    digests[table] = hash.hex_digest();
  }
  return digests;
}

// A stored NULL matches nothing, not even an expectation of no revision; only `absent` satisfies
// that. Text must be equal character for character.
bool StampedRevision::matches(const std::optional<std::string>& expected) const {
  switch (kind) {
    case Kind::absent: return !expected.has_value();
    case Kind::null: return false;
    case Kind::text: return expected.has_value() && *expected == text;
  }
  return false;
}

StampedRevision _revision(sqlite::Connection& connection) {
  const auto rows = connection.query_column("SELECT version_num FROM alembic_version");
  StampedRevision revision;
  // No row and several rows are treated alike: the default-constructed revision is returned.
  if (rows.size() != 1) return revision;
  if (!rows.front()) {
    revision.kind = StampedRevision::Kind::null;
  } else {
    revision.kind = StampedRevision::Kind::text;
    revision.text = *rows.front();
  }
  return revision;
}

// Checks integrity, then the revision, then the contents, and throws at the first failure, so
// tables are hashed only in a copy that passed the first two. The copy's connection is closed
// before the reference is opened.
void _verify_sqlite_copy(const std::string& copy, const std::optional<std::string>& expected_revision,
                         const std::string& reference) {
  TableDigests copied;
  {
    sqlite::Connection connection = open_read_only(copy);
    if (!_integrity_ok(connection)) {
      throw utils::RuntimeError("SQLite integrity check failed for " + copy);
    }
    if (!_revision(connection).matches(expected_revision)) {
      throw utils::RuntimeError("Unexpected schema revision in " + copy);
    }
    copied = _table_digests(connection);
  }
  TableDigests original;
  {
    sqlite::Connection connection = open_read_only(reference);
    original = _table_digests(connection);
  }
  // The comparison covers table names as well as hashes, so a missing or additional table fails it
  // too.
  if (copied != original) {
    throw utils::RuntimeError("Contents of " + copy + " do not match " + reference);
  }
}

// ------------------------------------------------------------ backup

namespace {

// All pages in one step; a busy or locked step is tried again after 250 ms,
// for at most 5 s more.
void copy_database(sqlite::Connection& source, sqlite::Connection& destination) {
  sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
  // SQLite records a failed init on the destination connection, so the code is read from there.
  if (backup == nullptr) destination.raise(sqlite3_errcode(destination.handle()));
  const auto give_up = std::chrono::steady_clock::now() + kBackupRetryLimit;
  int rc = SQLITE_OK;
  for (;;) {
    // -1 asks for all remaining pages in one call, so success shows as SQLITE_DONE.
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    // The deadline is tested before the pause, so a pause begun at 4.9 s is still followed by one
    // last try at about 5.15 s.
    if (std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(kBackupRetryPause);
  }
  // Runs on success and failure alike, before `raise`, because SQLite will not close a connection
  // that still has an unfinished backup.
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) destination.raise(rc);
}

}  // namespace

// Builds the backup under a staging name and gives it the final name only once it has been
// verified, so a failed attempt does not leave a partial file under the backup's name. For "m.db"
// the staging file is the backup's name with ".tmp" added.
std::string _create_verified_backup(const std::string& db_path,
                                    const std::optional<std::string>& expected_revision,
                                    const BackupSeams& seams) {
  const std::string backup_path = _unique_path(sibling(db_path, ".backup-" + _ts()));
  const std::string staging = _unique_path(sibling(backup_path, ".tmp"));
  guarded_scope(
      [&] {
        {
          sqlite::Connection source = open_read_only(db_path);
          sqlite::Connection destination(with_forward_slashes(staging),
                                         sqlite::OpenMode::read_write_create);
          copy_database(source, destination);
          // The page copy carries over the source's WAL setting. Rollback-journal mode makes the
          // result a single file, which the one rename below can move whole.
          destination.execute("PRAGMA journal_mode=DELETE");
        }  // closed in this order: the destination, then the source
        // Both connections are closed by now, so the check reopens the file as written and no
        // handle of this function hinders the rename on Windows.
        _verify_sqlite_copy(staging, expected_revision, db_path);
        if (seams.before_rename) seams.before_rename(backup_path);
        // The name was free when chosen, but copying and verifying take time and the seam may have
        // created the file, so it is looked up again.
        if (fs::lstat_if_exists(backup_path)) {
          throw utils::FileExistsError(17, std::nullopt, "File exists", backup_path);
        }
        fs_write::rename_no_replace(staging, backup_path);
      },
      [&] { _unlink_artifacts(staging); });
  return backup_path;
}

// ----------------------------------------------------------- restore

std::vector<std::string> _restore_from_backup(const std::string& db_path, const std::string& backup,
                                              const std::optional<std::string>& expected_revision) {
  // The backup is copied beside the database and verified there first; until that succeeds the
  // existing files are not touched.
  const std::string staging = _unique_path(sibling(db_path, ".restore.tmp"));
  std::vector<std::string> moved;
  guarded_scope(
      [&] {
        fs_write::copy_file_with_metadata(backup, staging);
        _verify_sqlite_copy(staging, expected_revision, backup);
        // Taken once so that the files set aside in one restore share a suffix and can be
        // recognised as belonging together.
        const std::string ts = _ts();
        // The old files are renamed, not deleted, and the sidecars go along so that SQLite cannot
        // apply an old log to the restored file. If a later step throws, those already moved stay
        // under their new names; the clean-up deletes only the staging files.
        for (const std::string& artifact : _sqlite_artifacts(db_path)) {
          if (!fs::lstat_if_exists(artifact)) continue;
          const std::string aside = _unique_path(sibling(artifact, ".failed-migration-" + ts));
          fs_write::rename_no_replace(artifact, aside);
          moved.push_back(aside);
        }
        fs_write::rename_replace(staging, db_path);
      },
      [&] { _unlink_artifacts(staging); });
  // Outside the guard because the staging file has become the database. A failure here leaves both
  // the restored file and the files set aside in place.
  _verify_sqlite_copy(db_path, expected_revision, backup);
  return moved;
}

}  // namespace core::database::tools::ensure_master_schema::detail
