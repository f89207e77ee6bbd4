/*
 * Inspects a master database and the working copy beside it, refuses unusable ones, then creates
 * or upgrades what is behind. Both inspections come before the first creation or migration, so an
 * unusable working copy stops the run while the master is still unchanged. A migration goes
 * through backup, upgrade, renewed inspection and integrity check in that order, and a standard
 * exception after the backup leads to a restore from it. The policy lookup supplies both the
 * inspection rules and the runner's configuration, so the two follow the same family.
 */
#include "core/database/tools/ensure_master_schema.hpp"

#include <exception>
#include <utility>

#include "core/database/migrations/command.hpp"
#include "core/database/workspace.hpp"
#include "core/definitions.hpp"
#include "core/platform/case_fold.hpp"
#include "core/platform/fs.hpp"

namespace core::database::tools::ensure_master_schema {

namespace fs = core::platform::fs;
using schema_inspection::SchemaClassification;
using schema_inspection::require_usable;
using schema_inspection::value_of;

namespace {

SchemaInspection inspect(const PolicyLookup& policy_for, const dtos::DbAttributes& attrs) {
  return schema_inspection::inspect_schema_with(policy_for(attrs.db_name), attrs);
}

migrations::Config config_of(const PolicyLookup& policy_for, const dtos::DbAttributes& attrs) {
  return policy_for(attrs.db_name).make_config(attrs);
}

// A missing revision is logged as None, which keeps it distinct from an empty text.
detail::LogValue revision_value(const std::optional<std::string>& revision) {
  return revision ? detail::LogValue(*revision) : detail::LogValue(std::nullopt);
}

std::string joined(const std::vector<std::string>& paths) {
  std::string out;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out += ", ";
    out += paths[i];
  }
  return out;
}

}  // namespace

namespace detail {

void _verify_integrity(const std::string& db_path) {
  bool ok = false;
  {
    // The inner block ends the connection's lifetime before the throw, because a failed check
    // makes the caller move this same file aside and restore it.
    sqlite::Connection connection = _open_for_verification(db_path);
    ok = _integrity_ok(connection);
  }
  if (!ok) throw utils::RuntimeError("SQLite integrity check failed for " + db_path);
}

void _initialize(const dtos::DbAttributes& attrs, const PolicyLookup& policy_for) {
  // SQLite creates a missing database file but not its missing folders, so these must exist before
  // the upgrade opens the path.
  fs::make_directories(fs::parent_path(attrs.db_path));
  _log("db.migration.begin", {{"db_path", attrs.db_path}, {"db_name", attrs.db_name}});
  try {
    migrations::command::upgrade(config_of(policy_for, attrs), "head");
    // A runner that returns without an error is not proof enough: the file is inspected again, and
    // any result but CURRENT becomes an error.
    const SchemaInspection created = inspect(policy_for, attrs);
    if (created.classification != SchemaClassification::CURRENT) {
      throw utils::RuntimeError("Migration of " + attrs.db_path +
                                " did not reach a current schema (" +
                                std::string(value_of(created.classification)) + ").");
    }
  } catch (const std::exception&) {
    _log_error("db.schema.ensure_failure", {{"db_path", attrs.db_path}, {"db_name", attrs.db_name}},
               std::current_exception());
    throw;
  }
}

std::string _migrate_with_backup(const dtos::DbAttributes& attrs, const SchemaInspection& source,
                                 const PolicyLookup& policy_for) {
  const std::string& db_path = attrs.db_path;
  // Runs before the backup, so a refused source leaves no extra files behind.
  if (!source.requires_migration()) {
    throw utils::RuntimeError("Refusing to migrate " + db_path + ": not a supported ancestor");
  }
  // Taken from the inspection made before the upgrade; the backup and, after a failure, the
  // restored database are both checked against it.
  const std::optional<std::string> from_revision = source.revision();
  std::string backup_path;
  try {
    backup_path = _create_verified_backup(db_path, from_revision);
  } catch (const std::exception&) {
    // The upgrade has not started here, so this path needs no restore and only wraps the error.
    MigrationBackupError error("Failed to create migration backup for " + db_path +
                               "; the database was not migrated and was preserved.");
    error.set_cause(std::current_exception());
    throw error;
  }
  _log("db.migration.backup_created", {{"db_path", db_path},
                                       {"backup_path", backup_path},
                                       {"from_revision", revision_value(from_revision)}});
  // Declared outside the try because the success event after it reads the value; it is set only
  // once every check has passed.
  std::optional<std::string> to_revision;
  try {
    migrations::command::upgrade(config_of(policy_for, attrs), "head");
    const SchemaInspection migrated = inspect(policy_for, attrs);
    if (migrated.classification != SchemaClassification::CURRENT) {
      throw utils::RuntimeError("Migration of " + db_path + " did not reach a current schema (" +
                                std::string(value_of(migrated.classification)) + ").");
    }
    _verify_integrity(db_path);
    to_revision = migrated.revision();
  } catch (const std::exception&) {
    // Held in a variable because inside the nested handler below std::current_exception() gives
    // the restore's error, while the migration's own error is still needed for the final rethrow.
    const std::exception_ptr failure = std::current_exception();
    _log_error("db.migration.failure", {{"db_path", db_path}, {"backup_path", backup_path}},
               failure);
    std::vector<std::string> moved;
    try {
      moved = _restore_from_backup(db_path, backup_path, from_revision);
    } catch (const std::exception&) {
      _log_error("db.migration.restore_failure", {{"db_path", db_path}, {"backup_path", backup_path}},
                 std::current_exception());
      MigrationRestoreError error("Database migration failed and restore also failed for " +
                                  db_path + ". The verified pre-migration backup is preserved at " +
                                  backup_path + ".");
      // The cause is the restore's error; the migration's error was already logged above as
      // "db.migration.failure".
      error.set_cause(std::current_exception());
      throw error;
    }
    // No exception is attached, since the restore succeeded and the failure has its own event; the
    // paths moved aside are listed as one text, such as "a, b".
    _log_error("db.migration.failed_db_preserved",
               {{"db_path", db_path}, {"backup_path", backup_path}, {"failed_artifacts", joined(moved)}},
               nullptr);
    // Even after a successful restore the caller gets the migration's error, so the old schema is
    // never reported as CURRENT.
    std::rethrow_exception(failure);
  }
  _log("db.migration.success", {{"db_path", db_path},
                                {"backup_path", backup_path},
                                {"from_revision", revision_value(from_revision)},
                                {"to_revision", revision_value(to_revision)}});
  return backup_path;
}

}  // namespace detail

SchemaState ensure_master_schema(const dtos::DbAttributes& alembic_attributes,
                                 std::string_view on_legacy_no_alembic,
                                 const PolicyLookup& policy_for) {
  using detail::_log;
  const std::string& master_path = alembic_attributes.db_path;
  const std::string& db_name = alembic_attributes.db_name;
  _log("db.schema.ensure_begin", {{"db_path", master_path}, {"db_name", db_name}});

  const SchemaInspection master = inspect(policy_for, alembic_attributes);
  _log("db.schema.inspected", {{"db_path", master_path},
                               {"db_name", db_name},
                               {"classification", std::string(value_of(master.classification))},
                               {"revision", revision_value(master.revision())}});

  // Has to come before require_usable, which would refuse an unstamped master. With the default
  // "raise" the condition is false and that refusal follows. Stamping returns before the working
  // copy is looked at.
  if (master.classification == SchemaClassification::UNSTAMPED &&
      on_legacy_no_alembic == "stamp_head" && db_name != definitions::COMPONENT_CATALOG) {
    migrations::command::stamp(config_of(policy_for, alembic_attributes), "head");
    return SchemaState::CURRENT;
  }
  require_usable(master);

  // Both are set together or not at all, so `work_attrs` can be dereferenced below whenever `work`
  // holds a value.
  std::optional<SchemaInspection> work;
  std::optional<dtos::DbAttributes> work_attrs;
  const std::string work_path = workspace::workspace_work_path(master_path);
  // An absent working copy is skipped instead of being inspected and then created. The path
  // comparison covers a master that itself lies at the working path, which would otherwise be
  // handled twice.
  if (fs::stat_if_exists(work_path) &&
      !platform::paths_equal(work_path, fs::resolve(master_path))) {
    work_attrs = dtos::DbAttributes{.db_name = db_name, .db_path = work_path};
    work = inspect(policy_for, *work_attrs);
    require_usable(*work);
  }

  // A master that is already CURRENT takes neither branch, but its working copy may still need the
  // migration below.
  if (master.classification == SchemaClassification::MISSING) {
    detail::_initialize(alembic_attributes, policy_for);
  } else if (master.classification == SchemaClassification::SUPPORTED_ANCESTOR) {
    detail::_migrate_with_backup(alembic_attributes, master, policy_for);
  }
  // The working copy goes second and gets a backup of its own. If the master's step throws, this
  // line is not reached; if this one throws, the master keeps its finished upgrade.
  if (work && work->requires_migration()) detail::_migrate_with_backup(*work_attrs, *work, policy_for);

  _log("db.schema.ensure_success", {{"db_path", master_path}, {"db_name", db_name}});
  return SchemaState::CURRENT;
}

}  // namespace core::database::tools::ensure_master_schema
