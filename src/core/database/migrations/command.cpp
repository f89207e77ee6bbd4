/*
 * Carries out `upgrade` and `stamp` on one SQLite file. Both resolve the file and the history
 * first, then open the connection and do their work inside `in_write_transaction`. `upgrade` reads
 * the stamped revision, works out which revisions lie between it and the head, checks that they
 * all declare SQL, and then alternates between running a revision and moving the version row to
 * it. `stamp` runs no revision SQL and just rewrites the version table.
 */
#include "core/database/migrations/command.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/database/migrations/script_directory.hpp"
#include "core/database/sqlite.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/interrupt.hpp"
#include "core/utils/repr.hpp"

namespace core::database::migrations::command {

namespace fs = core::platform::fs;

namespace {

constexpr std::string_view kUrlPrefix = "sqlite:///";

struct Target {
  std::string file_name;
  std::string sql_key;  // the declaration that holds a revision's SQL
};

Target target_of(const Config& config) {
  std::optional<std::string> url;
  std::string sql_key;
  const std::optional<std::string> databases = config.get_main_option("databases");
  // An empty option counts as unset. The value is taken whole as a single name and is not split
  // into a list.
  if (databases && !databases->empty()) {
    url = config.get_section_option(*databases, "sqlalchemy.url");
    sql_key = "upgrade_sql_" + *databases;
    if (!url) throw CommandError("No 'sqlalchemy.url' key found in section " + utils::py_repr(*databases));
  } else {
    url = config.get_main_option("sqlalchemy.url");
    sql_key = "upgrade_sql";
    if (!url) throw CommandError("No 'sqlalchemy.url' key found in configuration.");
  }
  // `rfind` from position 0 tests the start of the text only. A bare prefix is refused because an
  // empty file name would make SQLite open a temporary database.
  if (url->rfind(kUrlPrefix, 0) != 0 || url->size() == kUrlPrefix.size()) {
    throw CommandError("Not a SQLite file address: " + utils::py_repr(*url));
  }
  return Target{url->substr(kUrlPrefix.size()), std::move(sql_key)};
}

struct History {
  ScriptDirectory script;
  std::string head;
};

History load_history(const Config& config, std::string_view revision) {
  if (revision != "head") {
    throw CommandError("Only the target 'head' is supported, not " + utils::py_repr(revision));
  }
  ScriptDirectory script = ScriptDirectory::from_config(config);
  const std::string env = fs::join(script.script_location(), "env.py");
  // env.py has to exist as a regular file, but its content is not read here.
  const auto meta = fs::stat_if_exists(env);
  if (!meta || !meta->is_regular()) throw CommandError("Can't find Python file " + env);
  std::vector<std::string> heads = script.get_heads();
  if (heads.size() != 1) {
    throw CommandError("The migration history in " + script.script_location() + " has " +
                       std::to_string(heads.size()) + " heads; exactly one is required");
  }
  std::string head = std::move(heads.front());
  return History{std::move(script), std::move(head)};
}

bool has_version_table(sqlite::Connection& connection) {
  return !connection
              .query_column(
                  "SELECT name FROM sqlite_master WHERE type='table' AND name='alembic_version'")
              .empty();
}

// The revision stamped in the file: nullopt for the base.
std::optional<std::string> stamped_revision(sqlite::Connection& connection,
                                            const ScriptDirectory& script) {
  // A new, empty file has no version table, and selecting from it would be an SQL error, so this
  // test comes first.
  if (!has_version_table(connection)) return std::nullopt;
  const auto rows = connection.query_column("SELECT version_num FROM alembic_version");
  if (rows.empty()) return std::nullopt;
  if (rows.size() > 1) {
    throw CommandError("The version table alembic_version holds " + std::to_string(rows.size()) +
                       " revisions; a database can be upgraded from one only");
  }
  // A NULL version becomes "None" for the message, and the test below rejects it even if a
  // revision had that id.
  const std::string id = rows.front().value_or("None");
  if (!rows.front() || script.get_revision(id) == nullptr) {
    throw CommandError("Can't locate revision identified by " + utils::py_repr(id));
  }
  return id;
}

// The revisions from just after `current` up to and including the head,
// parents first.
std::vector<const Revision*> pending_revisions(const ScriptDirectory& script,
                                               const std::string& head,
                                               const std::optional<std::string>& current) {
  // Collects a revision and all its ancestors with an explicit stack. The `seen` test stops a
  // parent shared by two branches from being expanded twice. The order of the result doesn't
  // matter, as it serves for membership tests only.
  auto ancestry = [&](const std::string& from) {
    std::vector<std::string> seen;
    std::vector<std::string> stack{from};
    while (!stack.empty()) {
      std::string id = std::move(stack.back());
      stack.pop_back();
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      if (const Revision* r = script.get_revision(id)) {
        for (const std::string& parent : r->down_revision) stack.push_back(parent);
      }
      seen.push_back(std::move(id));
    }
    return seen;
  };
  const std::vector<std::string> wanted = ancestry(head);
  const std::vector<std::string> done = current ? ancestry(*current) : std::vector<std::string>{};
  std::vector<const Revision*> pending;
  const std::vector<const Revision*> walk = script.walk_revisions();  // heads down
  // Walking backwards puts parents before children. For a history a, b, c with head c and current
  // a, `wanted` holds c, b, a and `done` holds a, so the result is b, c. When current is the head,
  // nothing is left.
  for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
    const std::string& id = (*it)->revision;
    if (std::find(wanted.begin(), wanted.end(), id) == wanted.end()) continue;
    if (std::find(done.begin(), done.end(), id) != done.end()) continue;
    pending.push_back(*it);
  }
  return pending;
}

const std::string& upgrade_sql(const Revision& revision, const std::string& key) {
  if (const auto text = revision.texts.find(key); text != revision.texts.end()) return text->second;
  if (revision.declarations.contains(key)) {
    throw CommandError("Revision " + revision.revision + " (" + revision.path + ") declares " +
                       key + ", but not as a text");
  }
  throw CommandError("Revision " + revision.revision + " (" + revision.path + ") declares no " +
                     key);
}

// Runs `body` inside BEGIN IMMEDIATE ... COMMIT; anything thrown (an
// interrupt too) rolls back and passes on.
template <typename Body>
void in_write_transaction(sqlite::Connection& connection, Body&& body) {
  // Takes the write lock before the body reads anything, so another run can't change the stamped
  // revision between reading and updating it. It stands outside the try because a failed BEGIN
  // leaves nothing to roll back.
  connection.execute("BEGIN IMMEDIATE");
  try {
    body();
    connection.execute("COMMIT");
  } catch (...) {
    try {
      connection.execute("ROLLBACK");
    } catch (const std::exception&) {
      // A failed statement may have ended the transaction already.
    }
    throw;
  }
}

void ensure_version_table(sqlite::Connection& connection) {
  if (!has_version_table(connection)) connection.execute(std::string(VERSION_TABLE_DDL));
}

}  // namespace

void upgrade(const Config& config, std::string_view revision) {
  const Target target = target_of(config);
  const History history = load_history(config, revision);
  // Opened after configuration and history have passed their checks, so an error there doesn't
  // leave a newly created database file behind.
  sqlite::Connection connection(target.file_name, sqlite::OpenMode::read_write_create);
  in_write_transaction(connection, [&] {
    std::optional<std::string> current = stamped_revision(connection, history.script);
    const std::vector<const Revision*> pending =
        pending_revisions(history.script, history.head, current);
    // Every declaration is checked before the first statement runs.
    for (const Revision* r : pending) upgrade_sql(*r, target.sql_key);
    // With nothing pending the table isn't created and the file's content stays as it is.
    if (!pending.empty()) ensure_version_table(connection);
    for (const Revision* r : pending) {
      platform::check_interrupt();
      connection.execute(upgrade_sql(*r, target.sql_key));
      // From the base, pending a and b give an INSERT of a, then an UPDATE from a to b, so the
      // table holds one row throughout. This depends on `current` advancing after each revision.
      if (!current) {
        connection.prepare("INSERT INTO alembic_version (version_num) VALUES (?)")
            .bind(1, std::string_view(r->revision))
            .step();
      } else {
        connection
            .prepare(
                "UPDATE alembic_version SET version_num=? WHERE alembic_version.version_num = ?")
            .bind(1, std::string_view(r->revision))
            .bind(2, std::string_view(*current))
            .step();
      }
      current = r->revision;
    }
    // An interrupt that arrives during the last revision is caught here, before COMMIT, and still
    // undoes the whole run.
    platform::check_interrupt();
  });
}

void stamp(const Config& config, std::string_view revision) {
  const Target target = target_of(config);
  const History history = load_history(config, revision);
  sqlite::Connection connection(target.file_name, sqlite::OpenMode::read_write_create);
  in_write_transaction(connection, [&] {
    ensure_version_table(connection);
    // Clearing the table first leaves exactly one row, even in a file with several rows, which
    // `upgrade` refuses. The transaction keeps other connections from seeing the table empty in
    // between.
    connection.execute("DELETE FROM alembic_version");
    connection.prepare("INSERT INTO alembic_version (version_num) VALUES (?)")
        .bind(1, std::string_view(history.head))
        .step();
  });
}

}  // namespace core::database::migrations::command
