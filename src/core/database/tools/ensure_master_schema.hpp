#pragma once

// The master-schema lifecycle: brings one master database of a family, with
// the retained working copy beside it, to the head of the family's packaged
// migration history, or refuses them before anything is written.
//
//   - A missing master is created at head (its folders first).
//   - A supported ancestor is copied into a verified backup beside it,
//     upgraded in place, required to be CURRENT and to pass SQLite's
//     integrity check, and restored from the backup when any of that fails;
//     the failed files are kept aside under ".failed-migration-" names.
//   - An unstamped master of a family other than the component catalog is
//     stamped at head, and nothing else done, when `on_legacy_no_alembic` is
//     exactly "stamp_head".
//   - Everything else raises UnsupportedDatabaseSchemaError untouched.
// On every failure the folder holds the original database or its verified
// backup; backups are never deleted.
//
// Every step is logged on "vxl.core.database.tools.ensure_master_schema" as
// one sanitised event line; failures at error level with the error's report.
//
// Threads: everything runs on the caller's thread; no state is kept between
// calls and no connection is held from one step to the next. Two calls on
// the same files at once are the caller's to prevent.
//
// Errors: SchemaPolicyError, UnsupportedDatabaseSchemaError (schema
// inspection), MigrationBackupError and MigrationRestoreError (with the
// underlying error as cause), RuntimeError for a refused or unverified
// migration, the runner's, SQLite's and the file system's errors unchanged.
// An interrupt (platform::Interrupted, no std::exception) is neither logged
// nor wrapped and starts no restore; staging files are removed on its way.

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/database/dtos.hpp"
#include "core/database/sqlite.hpp"
#include "core/database/tools/schema_inspection.hpp"
#include "core/utils/errors.hpp"

namespace core::database::tools::ensure_master_schema {

using schema_inspection::SchemaFamilyPolicy;
using schema_inspection::SchemaInspection;

enum class SchemaState { BRAND_NEW = 1, CURRENT = 2, OUT_OF_DATE = 3, LEGACY_NO_ALEMBIC = 4 };

// A verified pre-migration backup could not be created; nothing migrated.
VXL_DEFINE_ERROR(MigrationBackupError, utils::RuntimeError);
// A failed migration could not be restored and verified from its backup.
VXL_DEFINE_ERROR(MigrationRestoreError, utils::RuntimeError);

// The policy of a family name (schema_policy_for by default; tests give
// policies over histories of their own).
using PolicyLookup = std::function<const SchemaFamilyPolicy&(std::string_view family)>;

// Always returns CURRENT.
SchemaState ensure_master_schema(const dtos::DbAttributes& alembic_attributes,
                                 std::string_view on_legacy_no_alembic = "raise",
                                 const PolicyLookup& policy_for = schema_inspection::schema_policy_for);

namespace detail {

// ------------------------------------------------------------- lifecycle

// One event's context: names with text values, or None.
using LogValue = std::optional<std::string>;
using LogContext = std::vector<std::pair<std::string, LogValue>>;
// The event name and its sanitised context as one line on the component's
// logger, at info level.
void _log(std::string_view event, const LogContext& context);
// The same at error level, with the report of `error` when one is given.
void _log_error(std::string_view event, const LogContext& context, std::exception_ptr error);

// Creates a missing database at head: parent folders, the runner's upgrade,
// then the inspection must be CURRENT ("Migration of <path> did not reach a
// current schema (<value>)."). Errors are logged as
// "db.schema.ensure_failure" and passed on unchanged.
void _initialize(const dtos::DbAttributes& attrs, const PolicyLookup& policy_for);
// Backs up, upgrades and verifies `attrs` (inspected as `source`); restores
// on failure. Returns the verified backup's path.
std::string _migrate_with_backup(const dtos::DbAttributes& attrs, const SchemaInspection& source,
                                 const PolicyLookup& policy_for);
// "PRAGMA integrity_check" through a read-only connection on the file's
// read-only URI: RuntimeError "SQLite integrity check failed for <path>"
// unless its first row reads "ok" in any letter case.
void _verify_integrity(const std::string& db_path);

// ---------------------------------------------------- backup and restore

// A read-only connection on the file's read-only URI for the checks that read
// it whole (integrity check, table digests), with memory-mapped reads.
sqlite::Connection _open_for_verification(const std::string& path);
// Whether the first row of "PRAGMA integrity_check" reads "ok" in any letter
// case (false without a row).
bool _integrity_ok(sqlite::Connection& connection);

// The current UTC time as "%Y%m%d-%H%M%S".
std::string _ts();
// The file and its "-wal", "-shm" and "-journal" sidecars, in this order.
std::array<std::string, 4> _sqlite_artifacts(const std::string& base);
// `path` when none of its four names exists (links not followed), else the
// first free "<path>-1", "<path>-2", ...
std::string _unique_path(const std::string& path);
// Deletes the existing names of the file set in order; a missing one is
// skipped; any other failure stops at once and propagates.
void _unlink_artifacts(const std::string& path);

// From each table of the main database (SQLite's internal tables excepted)
// to the SHA-256 of its rows' Python tuple reprs, rows ordered by every
// column in turn and hashed as they are stepped.
using TableDigests = std::map<std::string, std::string>;
TableDigests _table_digests(sqlite::Connection& connection);
// repr() of the current row of `statement` as a Python tuple of the values
// that Python's sqlite3 returns (None, int, float, str, bytes).
// OperationalError for a text value that is not UTF-8, as Python's decoding.
std::string _row_repr(const sqlite::Statement& statement);

// The stamped revision: absent (no row or several rows), a NULL value (which
// matches no expected revision) or a text. A file without the version table
// raises SQLite's error.
struct StampedRevision {
  enum class Kind { absent, null, text };
  Kind kind = Kind::absent;
  std::string text;
  bool matches(const std::optional<std::string>& expected) const;
};
StampedRevision _revision(sqlite::Connection& connection);

// Checks `copy` (integrity, revision, contents) against `reference`; each
// failure a RuntimeError: "SQLite integrity check failed for <copy>",
// "Unexpected schema revision in <copy>", "Contents of <copy> do not match
// <reference>".
void _verify_sqlite_copy(const std::string& copy, const std::optional<std::string>& expected_revision,
                         const std::string& reference);

// Test seam of the backup: runs after the copy was verified and before the
// backup name is checked and taken.
struct BackupSeams {
  std::function<void(const std::string& backup_path)> before_rename;
};

// A verified copy "<name>.backup-<ts>[-n]" beside `db_path`, made through a
// ".tmp" staging file by SQLite's online backup and switched to rollback-
// journal mode. The database is only read. Returns the backup's path.
std::string _create_verified_backup(const std::string& db_path,
                                    const std::optional<std::string>& expected_revision,
                                    const BackupSeams& seams = {});
// Restores `db_path` from `backup` through a verified ".restore.tmp" staging
// copy; the database's existing files are moved aside first. Returns the
// failed-migration paths in the order of the moves.
std::vector<std::string> _restore_from_backup(const std::string& db_path, const std::string& backup,
                                              const std::optional<std::string>& expected_revision);

}  // namespace detail

}  // namespace core::database::tools::ensure_master_schema
