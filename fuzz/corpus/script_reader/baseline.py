"""Desktop v2 baseline of the inventory databases.

Revision ID: d1342f175200
Revises:
Create Date: 2026-11-02 09:00:00
"""

revision = "d1342f175200"
down_revision = None
branch_labels = None
depends_on = None

upgrade_sql_ComponentInventory = """
CREATE TABLE catalog_index (
    uid BLOB NOT NULL,
    catalog_uid BLOB NOT NULL,
    component_type VARCHAR(13) NOT NULL,
    manufacturer VARCHAR NOT NULL,
    model VARCHAR NOT NULL,
    updated_at DATETIME NOT NULL,
    CONSTRAINT pk_catalog_index PRIMARY KEY (uid),
    CONSTRAINT uq_catalog_index_catalog_uid UNIQUE (catalog_uid)
);
CREATE INDEX ix_catalog_index_component_type ON catalog_index (component_type);

CREATE TABLE inventory_item (
    uid BLOB NOT NULL,
    catalog_index_uid BLOB NOT NULL,
    quantity INTEGER NOT NULL,
    location VARCHAR,
    notes VARCHAR,
    deleted_at DATETIME,
    updated_at DATETIME NOT NULL,
    CONSTRAINT pk_inventory_item PRIMARY KEY (uid),
    CONSTRAINT fk_inventory_item_catalog_index_uid_catalog_index FOREIGN KEY (catalog_index_uid) REFERENCES catalog_index (uid) ON DELETE RESTRICT,
    CONSTRAINT ck_inventory_item_quantity_non_negative CHECK (quantity >= 0)
);
CREATE INDEX ix_inventory_item_catalog_index_uid ON inventory_item (catalog_index_uid);
CREATE INDEX ix_inventory_item_deleted_at ON inventory_item (deleted_at);
"""

upgrade_sql_ArrowInventory = """
CREATE TABLE arrow_set (
    uid BLOB NOT NULL,
    name VARCHAR NOT NULL,
    notes VARCHAR,
    deleted_at DATETIME,
    updated_at DATETIME NOT NULL,
    CONSTRAINT pk_arrow_set PRIMARY KEY (uid)
);
CREATE INDEX ix_arrow_set_deleted_at ON arrow_set (deleted_at);

CREATE TABLE arrow (
    uid BLOB NOT NULL,
    arrow_set_uid BLOB NOT NULL,
    label VARCHAR,
    length_in INTEGER,
    total_weight_gr INTEGER,
    deleted_at DATETIME,
    updated_at DATETIME NOT NULL,
    CONSTRAINT pk_arrow PRIMARY KEY (uid),
    CONSTRAINT fk_arrow_arrow_set_uid_arrow_set FOREIGN KEY (arrow_set_uid) REFERENCES arrow_set (uid) ON DELETE RESTRICT,
    CONSTRAINT ck_arrow_length_non_negative CHECK (length_in >= 0),
    CONSTRAINT ck_arrow_total_weight_non_negative CHECK (total_weight_gr >= 0)
);
CREATE INDEX ix_arrow_arrow_set_uid ON arrow (arrow_set_uid);
CREATE INDEX ix_arrow_deleted_at ON arrow (deleted_at);

CREATE TABLE component_snapshot (
    uid BLOB NOT NULL,
    arrow_uid BLOB NOT NULL,
    component_type VARCHAR(13) NOT NULL,
    catalog_uid BLOB,
    spec_json VARCHAR NOT NULL,
    position INTEGER NOT NULL,
    updated_at DATETIME NOT NULL,
    CONSTRAINT pk_component_snapshot PRIMARY KEY (uid),
    CONSTRAINT fk_component_snapshot_arrow_uid_arrow FOREIGN KEY (arrow_uid) REFERENCES arrow (uid) ON DELETE CASCADE,
    CONSTRAINT uq_component_snapshot_arrow_uid_position UNIQUE (arrow_uid, position)
);
CREATE INDEX ix_component_snapshot_arrow_uid ON component_snapshot (arrow_uid);
"""
