#!/usr/bin/env python3
"""Writes the expected behaviour of the catalog create and read forms and of
the validation entry points, as pydantic 2.13 shows it.

Usage: python3 tools/gen_catalog_forms_fixtures.py [OUTPUT.json]
       (default tests/vxl_shared/contracts/catalog/fixtures/catalog_forms.json;
       "-" writes to stdout)

The model of the policy, the base schemas and the spec forms is the one of
tools/gen_catalog_contracts_fixtures.py; this script adds its own model of
the Create forms with their computed names, the thirteen Read forms and the
entry points, written from their descriptions. Cases:
- "record": a record validated from a mapping (encoded as there), with the
  error entries or the repr and both dumps;
- "attributes": a Read form validated from an object's attributes (a small
  class `Row` whose repr lists its attributes);
- "entry": an entry point on a payload under a policy ("none", "default" or
  "narrow"), with the record's type name and JSON dump, or the error: its
  kind, message, cause message, or validation entries.
"""
import json
import os
import sys
import types
import uuid
from typing import Any, Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_catalog_contracts_fixtures as m  # noqa: E402  (refuses a wrong Python or pydantic)
from json_fixtures import write_fixture  # noqa: E402

import datetime  # noqa: E402
from pydantic import ConfigDict, ValidationError, computed_field  # noqa: E402

ComponentType = m.ComponentType


# ---------------------------------------------------------------------------
# Create forms.
class ManufacturerCreate(m.ManufacturerBaseSchema):
    model_config = ConfigDict(extra="forbid")

    @computed_field
    @property
    def normalized_name(self) -> str:
        return m.string_normalize(self.name)


class ModelCreate(m.ModelBaseSchema):
    model_config = ConfigDict(extra="forbid")

    @computed_field
    @property
    def normalized_model(self) -> str:
        return m.string_normalize(self.model)


class CommunityLinkCreate(m.CommunityLinkBaseSchema):
    model_config = ConfigDict(extra="forbid")


# ---------------------------------------------------------------------------
# Read forms.
class ManufacturerRead(m.ManufacturerBaseSchema):
    model_config = ConfigDict(from_attributes=True)
    uid: uuid.UUID
    normalized_name: str


class ModelRead(m.ModelBaseSchema):
    model_config = ConfigDict(from_attributes=True)
    mfr_uid: uuid.UUID
    uid: uuid.UUID
    normalized_model: str


class CommunityLinkRead(m.CommunityLinkBaseSchema):
    model_config = ConfigDict(from_attributes=True)
    created_at: datetime.datetime
    updated_at: datetime.datetime


def spec_read(base):
    name = base.__name__.replace("BaseSchema", "Read")
    ns = {"__annotations__": {"uid": uuid.UUID, "mdl_uid": uuid.UUID},
          "model_config": ConfigDict(from_attributes=True)}
    return type(name, (base,), ns)


READS = [spec_read(base) for base, _ in m.SPECS]
NEW = [ManufacturerCreate, ModelCreate, CommunityLinkCreate, ManufacturerRead, ModelRead, CommunityLinkRead] + READS
for cls in NEW:
    m.MODELS[cls.__name__] = cls
CREATE_BY_KIND = {ComponentType.SHAFT: m.ShaftSpecCreate, ComponentType.FLETCHING: m.FletchSpecCreate,
                  ComponentType.POINT: m.PointSpecCreate, ComponentType.NOCK: m.NockSpecCreate,
                  ComponentType.WEIGHT: m.WeightSpecCreate, ComponentType.WRAP: m.WrapSpecCreate,
                  ComponentType.NOCK_BUSHING: m.NockBushingSpecCreate,
                  ComponentType.POINT_ADAPTER: m.PointAdapterSpecCreate,
                  ComponentType.FRONT_COLLAR: m.FrontCollarSpecCreate,
                  ComponentType.NOCK_COLLAR: m.NockCollarSpecCreate}
READ_BY_NAME = {cls.__name__: cls for cls in READS + [ManufacturerRead, ModelRead, CommunityLinkRead]}


# ---------------------------------------------------------------------------
# Entry points.
VALIDATION_POLICY_CONTEXT_KEY = "validation_policy"


def default_catalog_validation_policy():
    return m.default_policy()


def catalog_validation_context(policy=None):
    return {VALIDATION_POLICY_CONTEXT_KEY: policy or default_catalog_validation_policy()}


def validate_catalog_spec_create(data, *, policy=None):
    if isinstance(data, dict):
        raw = data.get("component_type")
    else:
        raw = getattr(data, "component_type", None)
    if raw is None:
        raise ValueError("data must contain a 'component_type' field")
    if isinstance(raw, ComponentType):
        kind = raw
    else:
        try:
            kind = ComponentType(raw)
        except ValueError as exc:
            raise ValueError(f"Unknown component_type: {raw!r}") from exc
    form = CREATE_BY_KIND.get(kind)
    if form is None:
        raise ValueError(f"No spec Create DTO registered for component_type: {kind!r}")
    return form.model_validate(data, context=catalog_validation_context(policy))


def validate_catalog_model_create_for_persistence(data):
    record = ModelCreate.model_validate(data)
    if record.mfr_uid is None:
        raise ValueError("ModelCreate requires mfr_uid for persistence")
    return record


def validate_catalog_spec_create_for_persistence(data, *, policy=None):
    record = validate_catalog_spec_create(data, policy=policy)
    if record.mdl_uid is None:
        raise ValueError(f"{type(record).__name__} requires mdl_uid for persistence")
    return record


# ---------------------------------------------------------------------------
class Row:
    """An object with attributes, as a stored row offers them."""

    def __init__(self, **attrs):
        self._attrs = attrs
        for k, v in attrs.items():
            setattr(self, k, v)

    def __repr__(self):
        return "Row(" + ", ".join(f"{k}={v!r}" for k, v in self._attrs.items()) + ")"


U, U7 = m.U, m.U7
NARROW = m.NARROW


def policy_of(name: str):
    return {"none": None, "default": m.default_policy(), "narrow": m.CatalogValidationPolicy(*NARROW)}[name]


def outcome_of_record(rec) -> dict:
    return {"ok": True, "type": type(rec).__name__, "repr": repr(rec), "python": repr(rec.model_dump()),
            "json": rec.model_dump_json()}


def outcome_of_error(e: Exception) -> dict:
    if isinstance(e, ValidationError):
        entries, text = m.entries_of(e), str(e)
        return {"ok": False, "kind": "ValidationError", "title": e.title, "errors": entries, "str": text}
    return {"ok": False, "kind": type(e).__name__, "message": str(e),
            "cause": None if e.__cause__ is None else str(e.__cause__)}


def enc_data(v: Any) -> Any:
    if isinstance(v, types.MappingProxyType):
        return {"$mappingproxy": m.enc(dict(v))}
    return m.enc(v)


def entry_case(op: str, data: Any, policy: str) -> dict:
    case = {"op": op, "input": enc_data(data), "policy": policy}
    fn = {"spec": validate_catalog_spec_create, "spec_persist": validate_catalog_spec_create_for_persistence,
          "model_persist": None}[op]
    try:
        if op == "model_persist":
            rec = validate_catalog_model_create_for_persistence(data)
        else:
            rec = fn(data, policy=policy_of(policy))
        case.update(outcome_of_record(rec))
    except ValueError as e:
        case.update(outcome_of_error(e))
    return case


def attribute_case(model: str, attrs: dict) -> dict:
    row = Row(**attrs)
    case = {"model": model, "attributes": [[k, m.enc(v)] for k, v in attrs.items()], "row_repr": repr(row)}
    try:
        case.update(outcome_of_record(READ_BY_NAME[model].model_validate(row)))
    except ValidationError as e:
        case.update(outcome_of_error(e))
    return case


def record_cases() -> list:
    out = []

    def js(model, text):
        out.append(m.run_case(model, "json", text, "none"))

    def py(model, data):
        out.append(m.run_case(model, "python", data, "none"))

    for name in ['"  Easton "', '"   "', '""', '"\\u0130X"', '"\\u03a3\\u0391\\u03a3 "', "5"]:
        js("ManufacturerCreate", '{"name": %s}' % name)
    js("ManufacturerCreate", '{"name": "A", "normalized_name": "a"}')
    js("ManufacturerCreate", '{"name": "A", "zz": 1}')
    js("ModelCreate", '{"component_type": "nock", "model": " X10 Pro "}')
    js("ModelCreate", '{"component_type": "nock", "model": "X", "mfr_uid": "%s", "normalized_model": "x"}' % U)
    js("ModelCreate", '{"component_type": "Nock", "model": 5, "extra": 1}')
    py("ModelCreate", {"component_type": ComponentType.WRAP, "model": "M", "mfr_uid": uuid.UUID(U)})
    link = {"entity_type": "spec", "local_uid": U}
    js("CommunityLinkCreate", json.dumps(link))
    js("CommunityLinkCreate", json.dumps(dict(link, zz=1)))
    js("ManufacturerRead", '{"name": " A ", "uid": "%s", "normalized_name": "NOT normal", "zz": 1}' % U)
    js("ManufacturerRead", '{"name": "A"}')
    js("ModelRead", '{"component_type": "nock", "model": "M", "mfr_uid": null, "uid": "%s", "normalized_model": "m"}' % U)
    js("ModelRead", '{"component_type": "nock", "model": "M", "mfr_uid": "%s", "uid": "%s", "normalized_model": "m"}'
       % (U, U7))
    js("CommunityLinkRead", json.dumps(dict(link, created_at="2024-01-02T03:04:05",
                                            updated_at="2024-01-02T03:04:05+00:00", zz=1)))
    js("CommunityLinkRead", json.dumps(link))
    for (base, create), read in zip(m.SPECS, READS):
        kind = m.kind_of(base)
        minimal = dict(m.MINIMAL[kind])
        js(read.__name__, json.dumps(dict(minimal, mdl_uid=U, uid=U7)))
        js(read.__name__, json.dumps(dict(m.FULL[kind], mdl_uid=U7, uid=U)))
        js(read.__name__, json.dumps(dict(minimal, weight_gr=5000, mdl_uid=None, zz=1)))
        js(read.__name__, json.dumps(dict(minimal, component_type="nock" if kind != "nock" else "shaft", mdl_uid=U,
                                          uid=U)))
    return out


def attribute_cases() -> list:
    out = []
    out.append(attribute_case("ManufacturerRead", {"name": "  A ", "uid": uuid.UUID(U), "normalized_name": "a",
                                                   "catalog_items": [], "deleted_at": None}))
    out.append(attribute_case("ManufacturerRead", {"name": "A", "normalized_name": "a"}))
    out.append(attribute_case("ManufacturerRead", {"name": "A", "uid": None, "normalized_name": None}))
    out.append(attribute_case("ModelRead", {"component_type": ComponentType.NOCK, "model": "M", "mfr_uid": None,
                                            "uid": uuid.UUID(U), "normalized_model": "m"}))
    out.append(attribute_case("FletchSpecRead", {"component_type": ComponentType.FLETCHING, "mdl_uid": uuid.UUID(U),
                                                 "uid": uuid.UUID(U7), "length_in": None, "weight_gr": 5000.0,
                                                 "center_of_gravity_in": -0.5, "deleted_at": "x", "model": "y"}))
    out.append(attribute_case("FletchSpecRead", {"component_type": ComponentType.FLETCHING, "mdl_uid": None,
                                                 "uid": None, "weight_gr": -1.0}))
    out.append(attribute_case("ShaftSpecRead", {"component_type": ComponentType.NOCK, "mdl_uid": uuid.UUID(U),
                                                "uid": uuid.UUID(U7), "spine": 400, "gpi": 8.5}))
    out.append(attribute_case("CommunityLinkRead", {
        "entity_type": "spec", "local_uid": uuid.UUID(U), "link_state": None,
        "created_at": None, "updated_at": None}))
    out.append(attribute_case("CommunityLinkRead", {
        "entity_type": m.CatalogEntityType.model, "local_uid": uuid.UUID(U), "community_uid": None,
        "link_state": "linked", "submission_uid": None, "submitted_at": None, "resolved_at": None,
        "community_snapshot_id": None, "local_content_hash": None, "community_content_hash": None,
        "created_at": datetime.datetime(2024, 1, 2, 3, 4, 5),
        "updated_at": datetime.datetime(2024, 1, 2, 3, 4, 5, tzinfo=datetime.timezone.utc)}))
    return out


def entry_cases() -> list:
    out = []
    shaft = {"spine": 400, "gpi": "12", "mdl_uid": U}
    for kind in ["shaft", ComponentType.SHAFT, "SHAFT", " shaft", "shaft ", "", None, 5, True, "a\tb'",
                 "point_adapter", m.CatalogEntityType.spec]:
        for policy in ("none", "narrow"):
            out.append(entry_case("spec", dict(shaft, component_type=kind), policy))
    out.append(entry_case("spec", dict(shaft), "none"))
    out.append(entry_case("spec", types.MappingProxyType(dict(shaft, component_type="shaft")), "none"))
    out.append(entry_case("spec", 5, "none"))
    out.append(entry_case("spec", {"component_type": "shaft", "weight_gr": 7, "length_in": 2}, "none"))
    for kind, full in m.FULL.items():
        for policy in ("none", "default", "narrow"):
            out.append(entry_case("spec", full, policy))
            out.append(entry_case("spec_persist", full, policy))
    out.append(entry_case("spec_persist", {"component_type": "wrap", "length_in": "x", "weight_gr": 3, "width": "w"},
                          "none"))
    for data in [{"component_type": "nock", "model": "M"}, {"component_type": "nock", "model": " M ", "mfr_uid": U},
                 {"component_type": "nock", "model": "M", "x": 1}, {"component_type": "x", "model": 5},
                 {"component_type": "nock", "model": "M", "normalized_model": "m", "mfr_uid": U}]:
        out.append(entry_case("model_persist", data, "none"))
    return out


def main() -> None:
    doc = {
        "command": "python3 tools/gen_catalog_forms_fixtures.py",
        "pydantic": m.pydantic.VERSION,
        "fields": {cls.__name__: list(cls.model_fields) + list(cls.model_computed_fields) for cls in NEW},
        "records": record_cases(),
        "attributes": attribute_cases(),
        "entries": entry_cases(),
    }
    write_fixture(doc, default="tests/vxl_shared/contracts/catalog/fixtures/catalog_forms.json", indent=0)


if __name__ == "__main__":
    main()
