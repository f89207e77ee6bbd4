revision = "a1"
down_revision: str | None = None
branch_labels = ("x", 0x1f, 0e9, 1_0.5e-3j, b"\x00", {1: [2, (3,)]}, -1+2j)
depends_on = None
