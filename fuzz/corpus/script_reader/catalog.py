"""Shared v2.0.0 baseline of the component catalog.

Creates the catalog schema: manufacturers, models, the common spec table and
the ten component kind tables, the save marker and the community links.
Measurements are integers scaled by 10000 (inches) or 100 (grains), record
identifiers 16-byte blobs; keys, constraints and indexes carry the names of
the catalog's naming convention.

Revision ID: cc19782adf6c
Revises:
Create Date: 2026-11-02 09:00:00
"""

revision = "cc19782adf6c"
down_revision = None
branch_labels = None
depends_on = None

upgrade_sql = """
CREATE TABLE manufacturer (
    name VARCHAR NOT NULL,
    normalized_name VARCHAR NOT NULL,
    deleted_at DATETIME,
    updated_at DATETIME NOT NULL,
    uid BLOB NOT NULL,
    CONSTRAINT pk_manufacturer PRIMARY KEY (uid),
    CONSTRAINT uq_manufacturer_normalized_name UNIQUE (normalized_name)
);
CREATE INDEX ix_manufacturer_updated_at_uid ON manufacturer (updated_at, uid);
CREATE INDEX ix_manufacturer_name ON manufacturer (name);
CREATE INDEX ix_manufacturer_normalized_name ON manufacturer (normalized_name);
CREATE INDEX ix_manufacturer_deleted_at ON manufacturer (deleted_at);

CREATE TABLE model (
    mfr_uid BLOB NOT NULL,
    component_type VARCHAR(13) NOT NULL,
    model VARCHAR NOT NULL,
    normalized_model VARCHAR NOT NULL,
    deleted_at DATETIME,
    updated_at DATETIME NOT NULL,
    uid BLOB NOT NULL,
    CONSTRAINT pk_model PRIMARY KEY (uid),
    CONSTRAINT uq_model_component_type_mfr_uid_normalized_model UNIQUE (component_type, mfr_uid, normalized_model),
    CONSTRAINT uq_model_uid_component_type UNIQUE (uid, component_type),
    CONSTRAINT fk_model_mfr_uid_manufacturer FOREIGN KEY (mfr_uid) REFERENCES manufacturer (uid) ON DELETE RESTRICT
);
CREATE INDEX ix_model_mfr_uid_model ON model (mfr_uid, model);
CREATE INDEX ix_model_mfr_uid_normalized_model ON model (mfr_uid, normalized_model);
CREATE INDEX ix_model_uid_updated_at ON model (uid, updated_at);
CREATE INDEX ix_model_component_type_updated_at_uid ON model (component_type, updated_at, uid);
CREATE INDEX ix_model_mfr_uid_updated_at_uid ON model (mfr_uid, updated_at, uid);
CREATE INDEX ix_model_mfr_uid ON model (mfr_uid);
CREATE INDEX ix_model_component_type ON model (component_type);
CREATE INDEX ix_model_normalized_model ON model (normalized_model);
CREATE INDEX ix_model_deleted_at ON model (deleted_at);

CREATE TABLE spec_base (
    mdl_uid BLOB NOT NULL,
    component_type VARCHAR(13) NOT NULL,
    deleted_at DATETIME,
    updated_at DATETIME NOT NULL,
    uid BLOB NOT NULL,
    CONSTRAINT pk_spec_base PRIMARY KEY (uid),
    CONSTRAINT uq_spec_base_uid_mdl_uid UNIQUE (uid, mdl_uid),
    CONSTRAINT fk_spec_base_mdl_uid_component_type_model FOREIGN KEY (mdl_uid, component_type) REFERENCES model (uid, component_type) ON DELETE RESTRICT,
    CONSTRAINT fk_spec_base_mdl_uid_model FOREIGN KEY (mdl_uid) REFERENCES model (uid) ON DELETE RESTRICT
);
CREATE INDEX ix_spec_base_model_type ON spec_base (mdl_uid, component_type);
CREATE INDEX ix_spec_base_uid_updated_at ON spec_base (uid, updated_at);
CREATE INDEX ix_spec_base_component_type_updated_at_uid ON spec_base (component_type, updated_at, uid);
CREATE INDEX ix_spec_base_mdl_uid ON spec_base (mdl_uid);
CREATE INDEX ix_spec_base_component_type ON spec_base (component_type);
CREATE INDEX ix_spec_base_deleted_at ON spec_base (deleted_at);

CREATE TABLE fletch_spec (
    uid BLOB NOT NULL,
    mdl_uid BLOB NOT NULL,
    length_in INTEGER,
    weight_gr INTEGER NOT NULL,
    center_of_gravity_in INTEGER,
    CONSTRAINT pk_fletch_spec PRIMARY KEY (uid),
    CONSTRAINT fk_fletch_spec_uid_spec_base FOREIGN KEY (uid) REFERENCES spec_base (uid) ON DELETE RESTRICT,
    CONSTRAINT fk_fletch_spec_uid_mdl_uid_spec_base FOREIGN KEY (uid, mdl_uid) REFERENCES spec_base (uid, mdl_uid) ON DELETE RESTRICT,
    CONSTRAINT uq_fletch_spec_mdl_uid_weight_gr UNIQUE (mdl_uid, weight_gr),
    CONSTRAINT ck_fletch_spec_length_non_negative CHECK (length_in >= 0),
    CONSTRAINT ck_fletch_spec_weight_non_negative CHECK (weight_gr >= 0)
);
CREATE INDEX ix_fletch_spec_mdl_uid ON fletch_spec (mdl_uid);

CREATE TABLE front_collar_spec (
    uid BLOB NOT NULL,
    mdl_uid BLOB NOT NULL,
    external_length_in INTEGER,
    weight_gr INTEGER NOT NULL,
    center_of_gravity_in INTEGER,
    shaft VARCHAR NOT NULL,
    fit_size VARCHAR,
    CONSTRAINT pk_front_collar_spec PRIMARY KEY (uid),
    CONSTRAINT fk_front_collar_spec_uid_spec_base FOREIGN KEY (uid) REFERENCES spec_base (uid) ON DELETE RESTRICT,
    CONSTRAINT fk_front_collar_spec_uid_mdl_uid_spec_base FOREIGN KEY (uid, mdl_uid) REFERENCES spec_base (uid, mdl_uid) ON DELETE RESTRICT,
    CONSTRAINT ck_front_collar_spec_fit_size_valid CHECK (fit_size IS NULL OR (typeof(fit_size) = 'text' AND fit_size = trim(fit_size) AND fit_size = lower(fit_size) AND length(trim(fit_size)) > 0 AND fit_size NOT IN ('n/a', 'na', 'unknown', 'none', 'tbd', '?', '-'))),
    CONSTRAINT uq_front_collar_spec_mdl_uid_shaft_fit_size UNIQUE (mdl_uid, shaft, fit_size),
    CONSTRAINT ck_front_collar_spec_external_length_non_negative CHECK (external_length_in >= 0),
    CONSTRAINT ck_front_collar_spec_weight_non_negative CHECK (weight_gr >= 0),
    CONSTRAINT ck_front_collar_spec_shaft_nonblank CHECK (length(trim(shaft)) > 0 AND shaft = trim(shaft) AND shaft = lower(shaft))
);
CREATE UNIQUE INDEX uq_front_collar_spec_mdl_uid_shaft_null_fit_size ON front_collar_spec (mdl_uid, shaft) WHERE fit_size IS NULL;
CREATE INDEX ix_front_collar_spec_mdl_uid ON front_collar_spec (mdl_uid);

CREATE TABLE nock_bushing_spec (
    uid BLOB NOT NULL,
    mdl_uid BLOB NOT NULL,
    external_length_in INTEGER,
    weight_gr INTEGER NOT NULL,
    center_of_gravity_in INTEGER,
    shaft VARCHAR NOT NULL,
    fit_size VARCHAR,
    CONSTRAINT pk_nock_bushing_spec PRIMARY KEY (uid),
    CONSTRAINT fk_nock_bushing_spec_uid_spec_base FOREIGN KEY (uid) REFERENCES spec_base (uid) ON DELETE RESTRICT,
    CONSTRAINT fk_nock_bushing_spec_uid_mdl_uid_spec_base FOREIGN KEY (uid, mdl_uid) REFERENCES spec_base (uid, mdl_uid) ON DELETE RESTRICT,
    CONSTRAINT ck_nock_bushing_spec_fit_size_valid CHECK (fit_size IS NULL OR (typeof(fit_size) = 'text' AND fit_size = trim(fit_size) AND fit_size = lower(fit_size) AND length(trim(fit_size)) > 0 AND fit_size NOT IN ('n/a', 'na', 'unknown', 'none', 'tbd', '?', '-'))),
    CONSTRAINT uq_nock_bushing_spec_mdl_uid_shaft_fit_size UNIQUE (mdl_uid, shaft, fit_size),
    CONSTRAINT ck_nock_bushing_spec_weight_non_negative CHECK (weight_gr >= 0.0),
    CONSTRAINT ck_nock_bushing_spec_external_length_in_non_negative CHECK (external_length_in >= 0.0),
    CONSTRAINT ck_nock_bushing_spec_shaft_nonblank CHECK (length(trim(shaft)) > 0 AND shaft = trim(shaft) AND shaft = lower(shaft))
);
CREATE UNIQUE INDEX uq_nock_bushing_spec_mdl_uid_shaft_null_fit_size ON nock_bushing_spec (mdl_uid, shaft) WHERE fit_size IS NULL;
CREATE INDEX ix_nock_bushing_spec_mdl_uid ON nock_bushing_spec (mdl_uid);

CREATE TABLE nock_collar_spec (
    uid BLOB NOT NULL,
    mdl_uid BLOB NOT NULL,
    external_length_in INTEGER,
    weight_gr INTEGER NOT NULL,
    center_of_gravity_in INTEGER,
    shaft VARCHAR NOT NULL,
    fit_size VARCHAR,
    CONSTRAINT pk_nock_collar_spec PRIMARY KEY (uid),
    CONSTRAINT fk_nock_collar_spec_uid_spec_base FOREIGN KEY (uid) REFERENCES spec_base (uid) ON DELETE RESTRICT,
    CONSTRAINT fk_nock_collar_spec_uid_mdl_uid_spec_base FOREIGN KEY (uid, mdl_uid) REFERENCES spec_base (uid, mdl_uid) ON DELETE RESTRICT,
    CONSTRAINT ck_nock_collar_spec_fit_size_valid CHECK (fit_size IS NULL OR (typeof(fit_size) = 'text' AND fit_size = trim(fit_size) AND fit_size = lower(fit_size) AND length(trim(fit_size)) > 0 AND fit_size NOT IN ('n/a', 'na', 'unknown', 'none', 'tbd', '?', '-'))),
    CONSTRAINT uq_nock_collar_spec_mdl_uid_shaft_fit_size UNIQUE (mdl_uid, shaft, fit_size),
    CONSTRAINT ck_nock_collar_spec_external_length_non_negative CHECK (external_length_in >= 0),
    CONSTRAINT ck_nock_collar_spec_weight_non_negative CHECK (weight_gr >= 0),
    CONSTRAINT ck_nock_collar_spec_shaft_nonblank CHECK (length(trim(shaft)) > 0 AND shaft = trim(shaft) AND shaft = lower(shaft))
);
CREATE UNIQUE INDEX uq_nock_collar_spec_mdl_uid_shaft_null_fit_size ON nock_collar_spec (mdl_uid, shaft) WHERE fit_size IS NULL;
CREATE INDEX ix_nock_collar_spec_mdl_uid ON nock_collar_spec (mdl_uid);

CREATE TABLE nock_spec (
    uid BLOB NOT NULL,
    mdl_uid BLOB NOT NULL,
    external_length_in INTEGER,
    weight_gr INTEGER NOT NULL,
    center_of_gravity_in INTEGER,
    CONSTRAINT pk_nock_spec PRIMARY KEY (uid),
    CONSTRAINT fk_nock_spec_uid_spec_base FOREIGN KEY (uid) REFERENCES spec_base (uid) ON DELETE RESTRICT,
    CONSTRAINT fk_nock_spec_uid_mdl_uid_spec_base FOREIGN KEY (uid, mdl_uid) REFERENCES spec_base (uid, mdl_uid) ON DELETE RESTRICT,
    CONSTRAINT uq_nock_spec_mdl_uid UNIQUE (mdl_uid),
    CONSTRAINT ck_nock_spec_external_length_non_negative CHECK (external_length_in >= 0.0),
    CONSTRAINT ck_nock_spec_weight_non_negative CHECK (weight_gr >= 0.0)
);

CREATE TABLE point_adapter_spec (
    uid BLOB NOT NULL,
    mdl_uid BLOB NOT NULL,
    weight_loc_in INTEGER,
    external_length_in INTEGER,
    weight_gr INTEGER NOT NULL,
    center_of_gravity_in INTEGER,
    shaft VARCHAR NOT NULL,
    fit_size VARCHAR,
    CONSTRAINT pk_point_adapter_spec PRIMARY KEY (uid),
    CONSTRAINT fk_point_adapter_spec_uid_spec_base FOREIGN KEY (uid) REFERENCES spec_base (uid) ON DELETE RESTRICT,
    CONSTRAINT fk_point_adapter_spec_uid_mdl_uid_spec_base FOREIGN KEY (uid, mdl_uid) REFERENCES spec_base (uid, mdl_uid) ON DELETE RESTRICT,
    CONSTRAINT ck_point_adapter_spec_fit_size_valid CHECK (fit_size IS NULL OR (typeof(fit_size) = 'text' AND fit_size = trim(fit_size) AND fit_size = lower(fit_size) AND length(trim(fit_size)) > 0 AND fit_size NOT IN ('n/a', 'na', 'unknown', 'none', 'tbd', '?', '-'))),
    CONSTRAINT uq_point_adapter_spec_mdl_uid_shaft_weight_gr_fit_size UNIQUE (mdl_uid, shaft, weight_gr, fit_size),
    CONSTRAINT ck_point_adapter_spec_external_length_non_negative CHECK (external_length_in >= 0),
    CONSTRAINT ck_point_adapter_spec_weight_non_negative CHECK (weight_gr >= 0),
    CONSTRAINT ck_point_adapter_spec_shaft_nonblank CHECK (length(trim(shaft)) > 0 AND shaft = trim(shaft) AND shaft = lower(shaft))
);
CREATE UNIQUE INDEX uq_point_adapter_spec_mdl_uid_shaft_weight_gr_null_fit_size ON point_adapter_spec (mdl_uid, shaft, weight_gr) WHERE fit_size IS NULL;
CREATE INDEX ix_point_adapter_spec_mdl_uid ON point_adapter_spec (mdl_uid);

CREATE TABLE point_spec (
    uid BLOB NOT NULL,
    mdl_uid BLOB NOT NULL,
    weight_loc_in INTEGER,
    external_length_in INTEGER,
    weight_gr INTEGER NOT NULL,
    center_of_gravity_in INTEGER,
    fit_size VARCHAR,
    CONSTRAINT pk_point_spec PRIMARY KEY (uid),
    CONSTRAINT fk_point_spec_uid_spec_base FOREIGN KEY (uid) REFERENCES spec_base (uid) ON DELETE RESTRICT,
    CONSTRAINT fk_point_spec_uid_mdl_uid_spec_base FOREIGN KEY (uid, mdl_uid) REFERENCES spec_base (uid, mdl_uid) ON DELETE RESTRICT,
    CONSTRAINT ck_point_spec_fit_size_valid CHECK (fit_size IS NULL OR (typeof(fit_size) = 'text' AND fit_size = trim(fit_size) AND fit_size = lower(fit_size) AND length(trim(fit_size)) > 0 AND fit_size NOT IN ('n/a', 'na', 'unknown', 'none', 'tbd', '?', '-'))),
    CONSTRAINT uq_point_spec_mdl_uid_weight_gr_fit_size UNIQUE (mdl_uid, weight_gr, fit_size),
    CONSTRAINT ck_point_spec_external_length_non_negative CHECK (external_length_in >= 0.0),
    CONSTRAINT ck_point_spec_weight_non_negative CHECK (weight_gr >= 0)
);
CREATE UNIQUE INDEX uq_point_spec_mdl_uid_weight_gr_null_fit_size ON point_spec (mdl_uid, weight_gr) WHERE fit_size IS NULL;
CREATE INDEX ix_point_spec_mdl_uid ON point_spec (mdl_uid);

CREATE TABLE shaft_spec (
    uid BLOB NOT NULL,
    mdl_uid BLOB NOT NULL,
    spine INTEGER NOT NULL,
    gpi INTEGER NOT NULL,
    inner_diameter INTEGER,
    outer_diameter INTEGER,
    CONSTRAINT pk_shaft_spec PRIMARY KEY (uid),
    CONSTRAINT fk_shaft_spec_uid_spec_base FOREIGN KEY (uid) REFERENCES spec_base (uid) ON DELETE RESTRICT,
    CONSTRAINT fk_shaft_spec_uid_mdl_uid_spec_base FOREIGN KEY (uid, mdl_uid) REFERENCES spec_base (uid, mdl_uid) ON DELETE RESTRICT,
    CONSTRAINT uq_shaft_spec_mdl_uid_spine UNIQUE (mdl_uid, spine),
    CONSTRAINT ck_shaft_spec_gpi_greater_than_zero CHECK (gpi > 0),
    CONSTRAINT ck_shaft_spec_inner_diameter_non_negative CHECK (inner_diameter >= 0),
    CONSTRAINT ck_shaft_spec_outer_diameter_non_negative CHECK (outer_diameter >= 0)
);
CREATE INDEX ix_shaft_spec_mdl_uid ON shaft_spec (mdl_uid);

CREATE TABLE weight_spec (
    uid BLOB NOT NULL,
    mdl_uid BLOB NOT NULL,
    length_in INTEGER,
    weight_gr INTEGER NOT NULL,
    center_of_gravity_in INTEGER,
    fit_size VARCHAR,
    CONSTRAINT pk_weight_spec PRIMARY KEY (uid),
    CONSTRAINT fk_weight_spec_uid_spec_base FOREIGN KEY (uid) REFERENCES spec_base (uid) ON DELETE RESTRICT,
    CONSTRAINT fk_weight_spec_uid_mdl_uid_spec_base FOREIGN KEY (uid, mdl_uid) REFERENCES spec_base (uid, mdl_uid) ON DELETE RESTRICT,
    CONSTRAINT ck_weight_spec_fit_size_valid CHECK (fit_size IS NULL OR (typeof(fit_size) = 'text' AND fit_size = trim(fit_size) AND fit_size = lower(fit_size) AND length(trim(fit_size)) > 0 AND fit_size NOT IN ('n/a', 'na', 'unknown', 'none', 'tbd', '?', '-'))),
    CONSTRAINT uq_weight_spec_mdl_uid_weight_gr_fit_size UNIQUE (mdl_uid, weight_gr, fit_size),
    CONSTRAINT ck_weight_spec_length_non_negative CHECK (length_in >= 0),
    CONSTRAINT ck_weight_spec_weight_non_negative CHECK (weight_gr >= 0)
);
CREATE UNIQUE INDEX uq_weight_spec_mdl_uid_weight_gr_null_fit_size ON weight_spec (mdl_uid, weight_gr) WHERE fit_size IS NULL;
CREATE INDEX ix_weight_spec_mdl_uid ON weight_spec (mdl_uid);

CREATE TABLE wrap_spec (
    uid BLOB NOT NULL,
    mdl_uid BLOB NOT NULL,
    length_in INTEGER NOT NULL,
    weight_gr INTEGER NOT NULL,
    width VARCHAR NOT NULL,
    CONSTRAINT pk_wrap_spec PRIMARY KEY (uid),
    CONSTRAINT fk_wrap_spec_uid_spec_base FOREIGN KEY (uid) REFERENCES spec_base (uid) ON DELETE RESTRICT,
    CONSTRAINT fk_wrap_spec_uid_mdl_uid_spec_base FOREIGN KEY (uid, mdl_uid) REFERENCES spec_base (uid, mdl_uid) ON DELETE RESTRICT,
    CONSTRAINT uq_wrap_spec_mdl_uid_width_length_in UNIQUE (mdl_uid, width, length_in),
    CONSTRAINT ck_wrap_spec_length_non_negative CHECK (length_in >= 0),
    CONSTRAINT ck_wrap_spec_weight_non_negative CHECK (weight_gr >= 0)
);
CREATE INDEX ix_wrap_spec_model_uid ON wrap_spec (mdl_uid);

CREATE TABLE catalog_metadata (
    last_saved_uuid7 BLOB NOT NULL,
    schema_revision_at_save VARCHAR NOT NULL,
    deleted_at DATETIME,
    updated_at DATETIME NOT NULL,
    CONSTRAINT pk_catalog_metadata PRIMARY KEY (last_saved_uuid7)
);
CREATE INDEX ix_catalog_metadata_deleted_at ON catalog_metadata (deleted_at);

CREATE TABLE community_link (
    entity_type VARCHAR(12) NOT NULL,
    local_uid BLOB NOT NULL,
    community_uid BLOB,
    link_state VARCHAR(32) NOT NULL,
    submission_uid BLOB,
    submitted_at DATETIME,
    resolved_at DATETIME,
    community_snapshot_id VARCHAR(64),
    local_content_hash VARCHAR(64),
    community_content_hash VARCHAR(64),
    created_at DATETIME NOT NULL,
    deleted_at DATETIME,
    updated_at DATETIME NOT NULL,
    CONSTRAINT pk_community_link PRIMARY KEY (entity_type, local_uid)
);
CREATE UNIQUE INDEX ix_community_link_entity_type_community_uid_not_null ON community_link (entity_type, community_uid) WHERE community_uid IS NOT NULL;
CREATE INDEX ix_community_link_entity_type_submission_uid ON community_link (entity_type, submission_uid);
CREATE INDEX ix_community_link_entity_type_local_uid ON community_link (entity_type, local_uid);
CREATE INDEX ix_community_link_submission_uid ON community_link (submission_uid);
CREATE INDEX ix_community_link_deleted_at ON community_link (deleted_at);
"""
