"""Add a table.

Revision ID: 0123456789ab
Revises: ba9876543210
"""
from alembic import op
import sqlalchemy as sa

revision: str = "0123456789ab"
down_revision = "ba9876543210"
branch_labels = None
depends_on = None

UPGRADE_SQL = {
    "ComponentInventory": ["CREATE TABLE a (id INTEGER PRIMARY KEY)"],
    "ArrowInventory": ("CREATE TABLE b (id INTEGER)", 'CREATE INDEX ix ON b (id)'),
}


def upgrade() -> None:
    for statement in UPGRADE_SQL[op.get_context().opts["x"]]:
        op.execute(statement)


def downgrade() -> None:
    raise NotImplementedError(f"cannot go back from {revision!r}")
