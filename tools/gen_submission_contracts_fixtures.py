#!/usr/bin/env python3
"""Writes how pydantic 2.13.4 validates and dumps the canonical submission
contracts: the twelve strict create payloads, the submission items and their
two tagged unions, the canonical request with its graph check, and the
service's submission response.

Usage: python3.11 tools/gen_submission_contracts_fixtures.py [OUTPUT.json]
       (default tests/vxl_shared/contracts/submissions/fixtures/submission_contracts.json;
       "-" writes to stdout)

The records below are this script's own model, written from the contracts'
description, on the model of the catalog Create forms that
tools/gen_catalog_forms_fixtures.py holds (the payloads derive from those).
The module can be imported: its records are top-level names, and only
running it writes the fixture.

Each case names a record (or "SpecCreate" / "SubmissionItemDto", the two
unions, validated as types), its input, a validation context ("none",
"default" or ["policy", twelve floats], as in
tools/gen_catalog_contracts_fixtures.py) and a mode. Inputs are JSON values,
encoded as there where JSON cannot hold them ({"$enum": [type, member]},
{"$uuid": text}, {"$int": digits}, {"$float": repr}). Mode "python" feeds
pydantic the value: JSON text is read by json.loads first, so that unknown
keys are reported after the field entries, as the contracts report them for
every input (pydantic lists them first when it reads JSON text itself).
Mode "json" (the flat response only) validates the text, with the
unknown-key entries moved after the others. The outcome is the error's
entries (type, loc, msg, repr of the input, ctx), title and text, or the
record's repr, Python dump and JSON dumps (all fields, and without unset
fields).
"""
import enum
import json
import os
import sys
import uuid
from collections import Counter
from typing import Any, List, Literal, Optional, Union

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_catalog_contracts_fixtures as cm  # noqa: E402  (refuses a Python other than 3.11, a pydantic other than 2.13.4)
from json_fixtures import write_fixture  # noqa: E402
import gen_catalog_forms_fixtures as forms  # noqa: E402

from typing_extensions import Annotated  # noqa: E402
from pydantic import BaseModel, ConfigDict, Field, TypeAdapter, ValidationError, model_validator  # noqa: E402

ComponentType = cm.ComponentType
CatalogEntityType = cm.CatalogEntityType


# ---------------------------------------------------------------------------
# Payloads: each Create form with its parent identifier required.
class ManufacturerSubmissionCreate(forms.ManufacturerCreate):
    """Strict manufacturer create payload accepted by public submissions."""

    model_config = ConfigDict(extra="forbid")


class ModelSubmissionCreate(forms.ModelCreate):
    """Strict model create payload accepted by public submissions."""

    model_config = ConfigDict(extra="forbid")
    mfr_uid: uuid.UUID


def _spec_payload(name: str, create: type, what: str) -> type:
    return type(name, (create,), {
        "__doc__": f"Strict {what} spec create payload accepted by public submissions.",
        "__annotations__": {"mdl_uid": uuid.UUID},
        "model_config": ConfigDict(extra="forbid"),
    })


ShaftSpecSubmissionCreate = _spec_payload("ShaftSpecSubmissionCreate", cm.ShaftSpecCreate, "shaft")
FletchSpecSubmissionCreate = _spec_payload("FletchSpecSubmissionCreate", cm.FletchSpecCreate, "fletch")
PointSpecSubmissionCreate = _spec_payload("PointSpecSubmissionCreate", cm.PointSpecCreate, "point")
NockSpecSubmissionCreate = _spec_payload("NockSpecSubmissionCreate", cm.NockSpecCreate, "nock")
WeightSpecSubmissionCreate = _spec_payload("WeightSpecSubmissionCreate", cm.WeightSpecCreate, "weight")
WrapSpecSubmissionCreate = _spec_payload("WrapSpecSubmissionCreate", cm.WrapSpecCreate, "wrap")
NockBushingSpecSubmissionCreate = _spec_payload("NockBushingSpecSubmissionCreate", cm.NockBushingSpecCreate,
                                                "nock bushing")
PointAdapterSpecSubmissionCreate = _spec_payload("PointAdapterSpecSubmissionCreate", cm.PointAdapterSpecCreate,
                                                 "point adapter")
FrontCollarSpecSubmissionCreate = _spec_payload("FrontCollarSpecSubmissionCreate", cm.FrontCollarSpecCreate,
                                                "front collar")
NockCollarSpecSubmissionCreate = _spec_payload("NockCollarSpecSubmissionCreate", cm.NockCollarSpecCreate,
                                               "nock collar")

# ---------------------------------------------------------------------------
# Items.
SPEC_PAYLOADS = [ShaftSpecSubmissionCreate, FletchSpecSubmissionCreate, PointSpecSubmissionCreate,
                 NockSpecSubmissionCreate, WeightSpecSubmissionCreate, WrapSpecSubmissionCreate,
                 NockBushingSpecSubmissionCreate, PointAdapterSpecSubmissionCreate,
                 FrontCollarSpecSubmissionCreate, NockCollarSpecSubmissionCreate]
SpecCreate = Annotated[Union[tuple(SPEC_PAYLOADS)], Field(discriminator="component_type")]


class SubmissionItemBase(BaseModel):
    model_config = ConfigDict(extra="forbid")
    entity_type: CatalogEntityType
    client_entity_uid: uuid.UUID
    upstream_uid: Optional[uuid.UUID] = None


class ManufacturerItem(SubmissionItemBase):
    entity_type: Literal[CatalogEntityType.manufacturer] = CatalogEntityType.manufacturer
    payload: ManufacturerSubmissionCreate


class ModelItem(SubmissionItemBase):
    entity_type: Literal[CatalogEntityType.model] = CatalogEntityType.model
    payload: ModelSubmissionCreate


class SpecItem(SubmissionItemBase):
    entity_type: Literal[CatalogEntityType.spec] = CatalogEntityType.spec
    payload: SpecCreate


SubmissionItemDto = Annotated[Union[ManufacturerItem, ModelItem, SpecItem], Field(discriminator="entity_type")]


# ---------------------------------------------------------------------------
# The request.
class SubmissionCreateRequest(BaseModel):
    model_config = ConfigDict(extra="forbid")
    basis_catalog_last_saved_uuid7: Optional[uuid.UUID] = None
    notes_from_submitter: Optional[str] = None
    items: List[SubmissionItemDto] = Field(min_length=1)

    @model_validator(mode="after")
    def _validate_items_and_refs(self):
        uids = [item.client_entity_uid for item in self.items]
        counts = Counter(uids)
        dupes = [uid for uid in dict.fromkeys(uids) if counts[uid] > 1]
        if dupes:
            raise ValueError(f"Duplicate client_entity_uid values in items: {', '.join(str(u) for u in dupes)}")
        item_by_uid = {item.client_entity_uid: item for item in self.items}

        def require_present(uid, ctx):
            item = item_by_uid.get(uid)
            if item is None:
                raise ValueError(f"{ctx}: missing referenced item {uid}")
            return item

        def require_entity_type(uid, expected, ctx):
            item = require_present(uid, ctx)
            if item.entity_type != expected:
                raise ValueError(f"{ctx}: item {uid} entity_type is {item.entity_type}, expected {expected}")
            return item

        for item in self.items:
            if not isinstance(item, ModelItem):
                continue
            ctx = f"model {item.client_entity_uid}"
            mfr_uid = item.payload.mfr_uid
            if mfr_uid is None:
                raise ValueError(f"model {item.client_entity_uid}: mfr_uid must be set")
            ref = require_entity_type(mfr_uid, CatalogEntityType.manufacturer, ctx)
            assert isinstance(ref, ManufacturerItem)
        for item in self.items:
            if not isinstance(item, SpecItem):
                continue
            ctx = f"spec {item.client_entity_uid}"
            mdl_uid = item.payload.mdl_uid
            if mdl_uid is None:
                raise ValueError(f"spec {item.client_entity_uid}: mdl_uid must be set")
            ref = require_entity_type(mdl_uid, CatalogEntityType.model, ctx)
            assert isinstance(ref, ModelItem)
            if item.payload.component_type != ref.payload.component_type:
                raise ValueError(f"spec {item.client_entity_uid}: component_type {item.payload.component_type} "
                                 f"does not match model {mdl_uid} component_type {ref.payload.component_type}")
        return self


# ---------------------------------------------------------------------------
# Status and response.
class SubmissionStatus(enum.StrEnum):
    received = "received"
    in_review = "in_review"
    approved = "approved"
    rejected = "rejected"
    integrated = "integrated"
    superseded = "superseded"
    deleted = "deleted"
    noop = "noop"


class SubmissionResponse(BaseModel):
    model_config = ConfigDict(extra="forbid")
    submission_uid: uuid.UUID
    status: SubmissionStatus


PAYLOADS = [ManufacturerSubmissionCreate, ModelSubmissionCreate] + SPEC_PAYLOADS
RECORDS = {cls.__name__: cls for cls in PAYLOADS + [SubmissionItemBase, ManufacturerItem, ModelItem, SpecItem,
                                                    SubmissionCreateRequest, SubmissionResponse]}
TYPES = {"SpecCreate": TypeAdapter(SpecCreate), "SubmissionItemDto": TypeAdapter(SubmissionItemDto)}


# ---------------------------------------------------------------------------
# Cases.
def outcome_of_record(rec: BaseModel) -> dict:
    return {"ok": True, "repr": repr(rec), "python": repr(rec.model_dump()), "json": rec.model_dump_json(),
            "json_set": rec.model_dump_json(exclude_unset=True)}


def run_case(target: str, data: Any, context: Any = "default", mode: str = "python") -> dict:
    case = {"target": target, "mode": mode, "context": context, "input": data if mode == "json" else cm.enc(data)}
    ctx = cm.context_of(context)
    try:
        if mode == "json":
            rec = RECORDS[target].model_validate_json(data, context=ctx)
        elif target in TYPES:
            ta = TYPES[target]
            rec = ta.validate_python(data, context=ctx)
            case.update(ok=True, type=type(rec).__name__, python=repr(ta.dump_python(rec)),
                        json=ta.dump_json(rec).decode(), json_set=ta.dump_json(rec, exclude_unset=True).decode())
            return case
        else:
            rec = RECORDS[target].model_validate(data, context=ctx)
    except ValidationError as e:
        entries, text = cm.entries_of(e), str(e)
        if mode == "json":
            entries, text = cm.unknown_keys_last(entries, text)
        case.update(ok=False, title=e.title, errors=entries, str=text)
        return case
    case.update(outcome_of_record(rec))
    return case


U1 = "0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d"
U2 = "01890a5d-ac96-774b-bcce-b302099a8057"
MFR = "10000000-0000-4000-8000-000000000001"
MDL = "20000000-0000-4000-8000-000000000002"
SPC = "30000000-0000-4000-8000-000000000003"
X = "aaaaaaaa-0000-4000-8000-00000000000a"
Y = "bbbbbbbb-0000-4000-8000-00000000000b"
NARROW = cm.NARROW

# A valid payload of each spec kind (JSON values), parent included.
SPEC_INPUTS = {
    "shaft": {"component_type": "shaft", "mdl_uid": MDL, "spine": 400, "gpi": "8.5", "inner_diameter": "0.246"},
    "fletching": {"component_type": "fletching", "mdl_uid": MDL, "length_in": "2.5", "weight_gr": "7"},
    "point": {"component_type": "point", "mdl_uid": MDL, "fit_size": " 8-32 ", "weight_loc_in": "-1.5",
              "external_length_in": 0.75, "weight_gr": "100", "center_of_gravity_in": "0.25"},
    "nock": {"component_type": "nock", "mdl_uid": MDL, "weight_gr": 9.5},
    "weight": {"component_type": "weight", "mdl_uid": MDL, "fit_size": "5/16", "weight_gr": "25"},
    "wrap": {"component_type": "wrap", "mdl_uid": MDL, "length_in": "4", "weight_gr": "3.5", "width": " Wide "},
    "nock_bushing": {"component_type": "nock_bushing", "mdl_uid": MDL, "fit_size": "G", "weight_gr": "11",
                     "shaft": " X10 "},
    "point_adapter": {"component_type": "point_adapter", "mdl_uid": MDL, "fit_size": "HIT", "weight_loc_in": "0.5",
                      "external_length_in": "1", "weight_gr": 40, "shaft": "ACE"},
    "front_collar": {"component_type": "front_collar", "mdl_uid": MDL, "weight_gr": "12,5", "shaft": "FMJ 5mm"},
    "nock_collar": {"component_type": "nock_collar", "mdl_uid": MDL, "weight_gr": 5, "shaft": "n/a"},
}
PAYLOAD_OF_KIND = {cm.kind_of(cls): cls for cls in SPEC_PAYLOADS}


def without(d: dict, *keys: str) -> dict:
    return {k: v for k, v in d.items() if k not in keys}


def mfr_item(uid: str, name: str = "Easton", **extra) -> dict:
    return dict({"entity_type": "manufacturer", "client_entity_uid": uid, "payload": {"name": name}}, **extra)


def model_item(uid: str, mfr: str, kind: str = "shaft", **extra) -> dict:
    return dict({"entity_type": "model", "client_entity_uid": uid,
                 "payload": {"component_type": kind, "model": "X10", "mfr_uid": mfr}}, **extra)


def spec_item(uid: str, mdl: str, kind: str = "shaft", **extra) -> dict:
    return dict({"entity_type": "spec", "client_entity_uid": uid,
                 "payload": dict(SPEC_INPUTS[kind], mdl_uid=mdl)}, **extra)


def request(*items, **fields) -> dict:
    return dict(fields, items=list(items))


def payload_cases() -> list:
    out = []
    mfr = {"name": "  Easton Archery "}
    model = {"component_type": "shaft", "model": " X10 Pro ", "mfr_uid": MFR}
    out.append(run_case("ManufacturerSubmissionCreate", mfr, "none"))
    out.append(run_case("ManufacturerSubmissionCreate", {"name": ""}, "none"))  # blank names are accepted
    out.append(run_case("ManufacturerSubmissionCreate", {}, "none"))
    out.append(run_case("ManufacturerSubmissionCreate", dict(mfr, normalized_name="easton archery"), "none"))
    out.append(run_case("ManufacturerSubmissionCreate", {"name": 5, "zzz": 1, "aaa": {"deep": [1, [2]]}}, "none"))
    for c in ("none", "default"):
        out.append(run_case("ModelSubmissionCreate", model, c))
    out.append(run_case("ModelSubmissionCreate", without(model, "mfr_uid"), "none"))
    for uid in [None, "not-a-uuid", 5, "", MFR.upper(), "{" + MFR + "}", MFR.replace("-", ""), uuid.UUID(MFR)]:
        out.append(run_case("ModelSubmissionCreate", dict(model, mfr_uid=uid), "none"))
    out.append(run_case("ModelSubmissionCreate", dict(model, normalized_model="x10 pro"), "none"))
    out.append(run_case("ModelSubmissionCreate", {"zzz": 1, "component_type": "Shaft", "aaa": 2, "mfr_uid": None},
                        "none"))
    out.append(run_case("ModelSubmissionCreate", dict(model, component_type=ComponentType.WRAP), "none"))
    for kind, data in SPEC_INPUTS.items():
        name = PAYLOAD_OF_KIND[kind].__name__
        out.append(run_case(name, data, "default"))
        out.append(run_case(name, without(data, "mdl_uid"), "default"))
        out.append(run_case(name, dict(data, mdl_uid=None), "default"))
        out.append(run_case(name, data, "none"))
        out.append(run_case(name, without(data, "component_type"), "default"))
        out.append(run_case(name, dict(data, component_type="nock" if kind != "nock" else "shaft"), "default"))
        out.append(run_case(name, dict(data, mdl_uid=MDL.upper()), ["policy", NARROW]))
        # Field errors and unknown keys together: the field entries in field
        # order, then the unknown keys in input order.
        bad = dict({"zzz": 1}, **dict(data, mdl_uid=None, weight_gr="x"), aaa=2)
        out.append(run_case(name, bad, "default"))
    out.append(run_case("PointSpecSubmissionCreate", dict(SPEC_INPUTS["point"], fit_size="TBD"), "default"))
    out.append(run_case("PointSpecSubmissionCreate", dict(SPEC_INPUTS["point"], fit_size=8), "default"))
    out.append(run_case("NockBushingSpecSubmissionCreate", dict(SPEC_INPUTS["nock_bushing"], shaft="  "), "default"))
    out.append(run_case("WrapSpecSubmissionCreate", without(SPEC_INPUTS["wrap"], "length_in"), "default"))
    out.append(run_case("NockSpecSubmissionCreate", dict(SPEC_INPUTS["nock"], weight_gr=10 ** 400), "default"))
    out.append(run_case("NockSpecSubmissionCreate", dict(SPEC_INPUTS["nock"], weight_gr="400"), "default"))
    out.append(run_case("ShaftSpecSubmissionCreate", dict(SPEC_INPUTS["shaft"], component_type=ComponentType.SHAFT,
                                                          mdl_uid=uuid.UUID(MDL)), "default"))
    for data in [[1], None, "x", 5]:
        out.append(run_case("ModelSubmissionCreate", data, "none"))
    return out


def item_cases() -> list:
    out = []
    m = mfr_item(MFR)
    out.append(run_case("ManufacturerItem", m, "none"))
    out.append(run_case("ManufacturerItem", without(m, "entity_type"), "none"))  # holds its kind, counts it unset
    out.append(run_case("ManufacturerItem", dict(m, entity_type="model"), "none"))
    out.append(run_case("ManufacturerItem", dict(m, upstream_uid=None), "none"))
    out.append(run_case("ManufacturerItem", dict(m, upstream_uid=U2.upper()), "none"))
    out.append(run_case("ManufacturerItem", dict(m, uid=U1), "none"))
    out.append(run_case("SubmissionItemBase", {"entity_type": "spec", "client_entity_uid": U1}, "none"))
    out.append(run_case("SubmissionItemBase", {"entity_type": "Spec", "client_entity_uid": 5, "payload": {}}, "none"))
    out.append(run_case("ModelItem", model_item(MDL, MFR), "none"))
    out.append(run_case("SpecItem", spec_item(SPC, MDL), "none"))
    out.append(run_case("SpecItem", spec_item(SPC, MDL), "default"))
    for tag in [None, "x", "MANUFACTURER", "Manufacturer", " manufacturer", CatalogEntityType.manufacturer,
                CatalogEntityType.spec, ComponentType.SHAFT, 5]:
        item = without(m, "entity_type") if tag is None else dict(m, entity_type=tag)
        out.append(run_case("SubmissionItemDto", item, "none"))
    # A model-tagged item with manufacturer fields is a model with the model's errors.
    out.append(run_case("SubmissionItemDto", dict(m, entity_type="model"), "none"))
    out.append(run_case("SubmissionItemDto", {"entity_type": "model"}, "none"))
    out.append(run_case("SubmissionItemDto", [m], "none"))
    out.append(run_case("SubmissionItemDto", model_item(MDL.upper(), "{" + MFR + "}"), "none"))
    spec = spec_item(SPC, MDL, "point")
    for tag in [None, "x", "POINT", ComponentType.POINT, ComponentType.NOCK, "nock_collar", CatalogEntityType.spec]:
        payload = without(spec["payload"], "component_type") if tag is None else dict(spec["payload"],
                                                                                      component_type=tag)
        out.append(run_case("SubmissionItemDto", dict(spec, payload=payload), "default"))
        out.append(run_case("SpecCreate", payload, "default"))
    out.append(run_case("SubmissionItemDto", dict(spec, payload=dict(spec["payload"], fit_size="n/a")), "default"))
    out.append(run_case("SubmissionItemDto", spec, "none"))
    for kind, data in SPEC_INPUTS.items():
        out.append(run_case("SpecCreate", data, "default"))
    return out


def request_cases() -> list:
    out = []
    good = request(spec_item(SPC, MDL), model_item(MDL, MFR), mfr_item(MFR),
                   basis_catalog_last_saved_uuid7=U2, notes_from_submitter="  as measured \n")
    out.append(run_case("SubmissionCreateRequest", good))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR))))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR)), "none"))
    # Every kind, forward and backward references, one manufacturer shared.
    items = [mfr_item(MFR)]
    for i, kind in enumerate(SPEC_INPUTS):
        mdl = f"2000000{i}-0000-4000-8000-00000000000{i}"
        spc = f"3000000{i}-0000-4000-8000-00000000000{i}"
        items += [spec_item(spc, mdl, kind), model_item(mdl, MFR, kind)] if i % 2 else \
            [model_item(mdl, MFR, kind), spec_item(spc, mdl, kind)]
    out.append(run_case("SubmissionCreateRequest", request(*items)))
    out.append(run_case("SubmissionCreateRequest", request(*items), "none"))
    # The graph.
    out.append(run_case("SubmissionCreateRequest", request(spec_item(SPC, MDL))))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(X), model_item(X, MFR))))
    dupes = [mfr_item(Y), mfr_item(X), model_item(Y, MFR), spec_item(X, MDL), mfr_item(X)]
    out.append(run_case("SubmissionCreateRequest", request(*dupes)))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(X.upper()), mfr_item("{" + X + "}"))))
    out.append(run_case("SubmissionCreateRequest", request(spec_item(SPC, Y), model_item(MDL, X))))
    out.append(run_case("SubmissionCreateRequest", request(model_item(MDL, MDL))))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR), model_item(MDL, SPC),
                                                           spec_item(SPC, MDL))))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR), spec_item(SPC, MFR))))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR), model_item(MDL, MFR, "point"),
                                                           spec_item(SPC, MDL, "shaft"))))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR, upstream_uid=X), model_item(MDL, X))))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR.upper()), model_item("{" + MDL + "}", MFR),
                                                           spec_item(SPC.upper(), MDL.replace("-", "")))))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR.upper()), model_item(MDL, X.upper()))))
    # Field errors: the graph is not checked.
    out.append(run_case("SubmissionCreateRequest", request()))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR), submission_contract_version=3)))
    out.append(run_case("SubmissionCreateRequest", {"items": [mfr_item(MFR)], "submission_contract_version": 1,
                                                    "notes_from_submitter": 5, "basis_catalog_last_saved_uuid7": "x"}))
    out.append(run_case("SubmissionCreateRequest", request(spec_item(SPC, MDL), spec_item(SPC, MDL)), "none"))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR), {"entity_type": "model"}, [],
                                                           model_item(MDL, Y, extra=1),
                                                           spec_item(SPC, MDL, "point", payload={
                                                               "component_type": "point", "fit_size": "?",
                                                               "weight_gr": "x", "zzz": 1, "aaa": 2}))))
    out.append(run_case("SubmissionCreateRequest", request(mfr_item(MFR, payload={"name": "A", "x": [[[[[[1]]]]]]}))))
    for data in [None, [], "x", {"items": None}, {"items": {}}, {"items": "x"}, {}]:
        out.append(run_case("SubmissionCreateRequest", data))
    return out


def response_cases() -> list:
    out = []
    good = {"submission_uid": U1, "status": "in_review"}
    out.append(run_case("SubmissionResponse", json.dumps(good), "none", "json"))
    out.append(run_case("SubmissionResponse", good, "none"))
    for status in list(SubmissionStatus):
        out.append(run_case("SubmissionResponse", dict(good, status=status.value), "none"))
    for status in ["In_Review", "IN_REVIEW", "pending", "", " noop", None, 5]:
        out.append(run_case("SubmissionResponse", json.dumps(dict(good, status=status)), "none", "json"))
    out.append(run_case("SubmissionResponse", dict(good, status=SubmissionStatus.noop,
                                                   submission_uid=uuid.UUID(U2)), "none"))
    out.append(run_case("SubmissionResponse", '{"zzz": 1, "submission_uid": "%s", "status": "noop", "aaa": 2}' % U1,
                        "none", "json"))
    out.append(run_case("SubmissionResponse", json.dumps({"submission_uid": U1}), "none", "json"))
    out.append(run_case("SubmissionResponse", json.dumps({"submission_uid": None, "status": "noop"}), "none", "json"))
    out.append(run_case("SubmissionResponse", json.dumps({"submission_uid": U1.upper(), "status": "noop"}), "none",
                        "json"))
    for text in ["[]", "null", "{", ""]:
        out.append(run_case("SubmissionResponse", text, "none", "json"))
    return out


def main() -> None:
    doc = {
        "command": "python3.11 tools/gen_submission_contracts_fixtures.py",
        "pydantic": cm.pydantic.VERSION,
        "fields": {name: list(cls.model_fields) + list(cls.model_computed_fields) for name, cls in RECORDS.items()},
        "statuses": [[s.name, s.value] for s in SubmissionStatus],
        "cases": payload_cases() + item_cases() + request_cases() + response_cases(),
    }
    write_fixture(doc, default="tests/vxl_shared/contracts/submissions/fixtures/submission_contracts.json", indent=0)


if __name__ == "__main__":
    main()
