#pragma once

// The migration runner: brings one SQLite database to the head of a packaged
// history (`upgrade`) or records the head without changing anything else
// (`stamp`), as the migration tool's commands of those names do. Nothing runs
// as Python: the script directory reads each revision's literal declarations,
// and the runner executes the SQL text that a revision declares.
//
// Which database and which SQL: a configuration whose main option
// "databases" names a database (the inventory history) takes the address
// from that database's section, "sqlalchemy.url", and each revision's SQL
// from its text declaration `upgrade_sql_<database name>`; any other
// configuration (the catalog history) takes the main "sqlalchemy.url" and
// `upgrade_sql`. The address is "sqlite:///" followed by the file name, taken
// whole. The file is opened read-write and created when missing, with the
// 5000 ms busy timeout and no PRAGMA: foreign keys stay off and the journal
// mode stays as the file has it.
//
// One run is one BEGIN IMMEDIATE transaction: the revisions still to apply,
// parents first, and the version update. A failure, or an interrupt (looked
// for between revisions), rolls it back, so the file keeps its old revision.
//
// Threads: calls are independent; two runs on one file serialise on SQLite's
// write lock (waiting up to the busy timeout).
//
// Errors: CommandError for a history or configuration that cannot be run
// (the texts below); MigrationHistoryError from reading the history;
// sqlite::SqliteError from the database, a revision's SQL included;
// platform::Interrupted (no std::exception) after an interrupt.

#include <string_view>

#include "core/database/migrations/config.hpp"
#include "core/utils/errors.hpp"

namespace core::database::migrations::command {

VXL_DEFINE_ERROR(CommandError, utils::Error);

// The version table as the migration tool creates it.
inline constexpr std::string_view VERSION_TABLE_DDL =
    "CREATE TABLE alembic_version (\n\tversion_num VARCHAR(32) NOT NULL, \n\t"
    "CONSTRAINT alembic_version_pkc PRIMARY KEY (version_num)\n)";

// Runs every revision between the stamped one and the single head. The
// target must be "head". The stamped revision: no version table or no row is
// the history's base; one row must name a revision of the history
// ("Can't locate revision identified by '<id>'"); several rows fail. The
// version table is created when missing; the first revision inserts its row,
// later ones update it. Errors: "The migration history in <location> has <n>
// heads; exactly one is required", "Can't find Python file <env.py>", a
// pending revision without a text `upgrade_sql...` declaration ("Revision
// <id> (<file>) declares no upgrade_sql_X" / "... declares upgrade_sql_X,
// but not as a text").
void upgrade(const Config& config, std::string_view revision);

// Replaces every row of the version table (created when missing) by the
// single head; changes nothing else. The same target, head and env.py rules.
void stamp(const Config& config, std::string_view revision);

}  // namespace core::database::migrations::command
