"""Migration environment of the desktop inventory databases.

The history under "versions" serves both inventory families. The runner
configuration names the one database of a run in its main option "databases"
and gives that database's address as "sqlalchemy.url" in the section named
after it. Every revision script declares, as top-level literals, `revision`,
`down_revision`, `branch_labels` and `depends_on`, and the SQL it applies to
each family as `upgrade_sql_<database name>` (one text of statements each).

The program reads these declarations as data; nothing here is executed.
"""

DATABASE_OPTION = "databases"
URL_OPTION = "sqlalchemy.url"
UPGRADE_SQL_PREFIX = "upgrade_sql_"
VERSION_TABLE = "alembic_version"
