"""Migration environment of the component catalog database.

The runner configuration gives the catalog's address in the main option
"sqlalchemy.url". Every revision script declares, as top-level literals,
`revision`, `down_revision`, `branch_labels` and `depends_on`, and the SQL it
applies as `upgrade_sql` (one text of statements).

The program reads these declarations as data; nothing here is executed.
"""

URL_OPTION = "sqlalchemy.url"
UPGRADE_SQL = "upgrade_sql"
VERSION_TABLE = "alembic_version"
