#!/usr/bin/env python3
"""Writes the expected behaviour of the submission wire versions 1, 2 and 3
and of the submission entry points, as pydantic 2.13 shows it.

Usage: python3 tools/gen_submission_versions_fixtures.py [OUTPUT.json]
       (default tests/vxl_shared/contracts/submissions/fixtures/submission_versions.json;
       "-" writes to stdout)

The script holds its own model of the three wire versions (payloads, items,
requests), written from their descriptions, on the shared values and policy
of tools/gen_catalog_contracts_fixtures.py; the entry points are modelled on
the canonical submission records of tools/gen_submission_contracts_fixtures.py.
Cases:
- "wire": a payload, an item or a request of one version (a class, or the
  union "V3SpecCreate" / "V3SubmissionItem") validated from a Python value
  (encoded as in the catalog fixtures) under a context, with the error entries
  or the record's repr, its Python-mode dump and its JSON dumps, all fields and
  only those set;
- "validate": validate_submission_create_request on a value under a policy
  ("default" or "narrow"), with the canonical request's JSON dump (set fields
  only) or the error;
- "serialize": a canonical request validated from a mapping, then
  serialize_submission_create_request with a version (encoded; "$absent" for
  the default) and a policy, with the returned mapping (repr and JSON) or the
  error, and the round trip's canonical dump.
"""
import enum
import json
import os
import sys
import uuid
from typing import Annotated, Any, List, Literal, Optional, Union

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_catalog_contracts_fixtures as m  # noqa: E402  (refuses a wrong Python or pydantic)
from json_fixtures import encode, write_fixture  # noqa: E402

import pydantic  # noqa: E402
from pydantic import (  # noqa: E402
    AfterValidator,
    BaseModel,
    ConfigDict,
    Field,
    StrictStr,
    TypeAdapter,
    ValidationError,
    field_validator,
)

U = m.U
U7 = m.U7


# ---------------------------------------------------------------------------
# Field rules, one set per version.
def _strip_lower(v: str) -> str:
    return v.strip().lower()


V3_PLACEHOLDERS = {"", "-", "?", "n/a", "na", "none", "tbd", "unknown"}
V2_PLACEHOLDERS = {"", "none", "unknown", "n/a"}


def v3_fit_size(v):
    if v is None:
        return v
    n = _strip_lower(v)
    if n in V3_PLACEHOLDERS:
        raise ValueError("Fit size must be a known, nonblank designation")
    return n


def v2_point_size(v):
    if v is None:
        return v
    n = _strip_lower(v)
    if n in V2_PLACEHOLDERS:
        raise ValueError("Point size must be a known, nonblank designation")
    return n


def width_rule(v: str) -> str:
    n = _strip_lower(v)
    return n or "unknown"


def v3_shaft(v: str) -> str:
    n = v.strip().lower()
    if not n:
        raise ValueError("Shaft is required")
    return n


def v12_shaft(v: str) -> str:
    n = v.strip()
    if not n:
        raise ValueError("Shaft is required")
    return n


Length, Weight, Gpi = m.RangedLength, m.RangedWeight, m.RangedGpi
OptLength, OptExternal, OptCog, OptWeightLoc = m.OptRangedLength, m.OptRangedExternal, m.OptRangedCog, m.OptRangedWeightLoc
Diameter = m.OptionalNonNegativeParsedFloat


def version_check(n: int):
    words = {1: "one", 2: "two", 3: "three"}

    def check(cls, v):
        if type(v) is not int:
            raise ValueError(f"submission_contract_version must be the integer {n}")
        return v
    check.__name__ = f"_require_strict_version_{words[n]}"
    return check


# ---------------------------------------------------------------------------
# Version 3.
class V3ComponentType(enum.StrEnum):
    SHAFT = "shaft"
    FLETCHING = "fletching"
    POINT = "point"
    NOCK = "nock"
    WEIGHT = "weight"
    WRAP = "wrap"
    NOCK_BUSHING = "nock_bushing"
    POINT_ADAPTER = "point_adapter"
    FRONT_COLLAR = "front_collar"
    NOCK_COLLAR = "nock_collar"


class V3EntityType(enum.StrEnum):
    MANUFACTURER = "manufacturer"
    MODEL = "model"
    SPEC = "spec"


class _V3Wire(BaseModel):
    model_config = ConfigDict(extra="forbid")


class V3ManufacturerSubmissionCreate(_V3Wire):
    name: str


class V3ModelSubmissionCreate(_V3Wire):
    component_type: V3ComponentType
    model: str
    mfr_uid: uuid.UUID


class _V3SpecBase(_V3Wire):
    mdl_uid: uuid.UUID


class V3ShaftSpecSubmissionCreate(_V3SpecBase):
    component_type: Literal[V3ComponentType.SHAFT] = V3ComponentType.SHAFT
    spine: int
    gpi: Gpi
    inner_diameter: Diameter = None
    outer_diameter: Diameter = None


class V3FletchSpecSubmissionCreate(_V3SpecBase):
    component_type: Literal[V3ComponentType.FLETCHING] = V3ComponentType.FLETCHING
    length_in: OptLength = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None


class V3PointSpecSubmissionCreate(_V3SpecBase):
    fit_size: Optional[StrictStr] = None
    component_type: Literal[V3ComponentType.POINT] = V3ComponentType.POINT
    weight_loc_in: OptWeightLoc = None
    external_length_in: OptExternal = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None
    _normalize_fit_size = field_validator("fit_size")(classmethod(lambda cls, v: v3_fit_size(v)))


class V3NockSpecSubmissionCreate(_V3SpecBase):
    component_type: Literal[V3ComponentType.NOCK] = V3ComponentType.NOCK
    external_length_in: OptExternal = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None


class V3WeightSpecSubmissionCreate(_V3SpecBase):
    fit_size: Optional[StrictStr] = None
    component_type: Literal[V3ComponentType.WEIGHT] = V3ComponentType.WEIGHT
    length_in: OptLength = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None
    _normalize_fit_size = field_validator("fit_size")(classmethod(lambda cls, v: v3_fit_size(v)))


class V3WrapSpecSubmissionCreate(_V3SpecBase):
    component_type: Literal[V3ComponentType.WRAP] = V3ComponentType.WRAP
    length_in: Length
    weight_gr: Weight
    width: str
    _validate_width = field_validator("width")(classmethod(lambda cls, v: width_rule(v)))


class _V3ShaftFitSpecBase(_V3SpecBase):
    fit_size: Optional[StrictStr] = None
    external_length_in: OptExternal = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None
    shaft: str
    _normalize_fit_size = field_validator("fit_size")(classmethod(lambda cls, v: v3_fit_size(v)))
    _validate_shaft = field_validator("shaft")(classmethod(lambda cls, v: v3_shaft(v)))


class V3NockBushingSpecSubmissionCreate(_V3ShaftFitSpecBase):
    component_type: Literal[V3ComponentType.NOCK_BUSHING] = V3ComponentType.NOCK_BUSHING


class V3PointAdapterSpecSubmissionCreate(_V3ShaftFitSpecBase):
    component_type: Literal[V3ComponentType.POINT_ADAPTER] = V3ComponentType.POINT_ADAPTER
    weight_loc_in: OptWeightLoc = None


class V3FrontCollarSpecSubmissionCreate(_V3ShaftFitSpecBase):
    component_type: Literal[V3ComponentType.FRONT_COLLAR] = V3ComponentType.FRONT_COLLAR


class V3NockCollarSpecSubmissionCreate(_V3ShaftFitSpecBase):
    component_type: Literal[V3ComponentType.NOCK_COLLAR] = V3ComponentType.NOCK_COLLAR


V3SpecCreate = Annotated[Union[
    V3ShaftSpecSubmissionCreate, V3FletchSpecSubmissionCreate, V3PointSpecSubmissionCreate,
    V3NockSpecSubmissionCreate, V3WeightSpecSubmissionCreate, V3WrapSpecSubmissionCreate,
    V3NockBushingSpecSubmissionCreate, V3PointAdapterSpecSubmissionCreate, V3FrontCollarSpecSubmissionCreate,
    V3NockCollarSpecSubmissionCreate], Field(discriminator="component_type")]


class _V3SubmissionItemBase(_V3Wire):
    entity_type: V3EntityType
    client_entity_uid: uuid.UUID
    upstream_uid: Optional[uuid.UUID] = None


class V3ManufacturerItem(_V3SubmissionItemBase):
    entity_type: Literal[V3EntityType.MANUFACTURER] = V3EntityType.MANUFACTURER
    payload: V3ManufacturerSubmissionCreate


class V3ModelItem(_V3SubmissionItemBase):
    entity_type: Literal[V3EntityType.MODEL] = V3EntityType.MODEL
    payload: V3ModelSubmissionCreate


class V3SpecItem(_V3SubmissionItemBase):
    entity_type: Literal[V3EntityType.SPEC] = V3EntityType.SPEC
    payload: V3SpecCreate


V3SubmissionItem = Annotated[Union[V3ManufacturerItem, V3ModelItem, V3SpecItem], Field(discriminator="entity_type")]


class V3SubmissionCreateRequest(_V3Wire):
    """The complete, explicitly versioned V3 public wire request."""
    submission_contract_version: Literal[3]
    basis_catalog_last_saved_uuid7: Optional[uuid.UUID] = None
    notes_from_submitter: Optional[str] = None
    items: List[V3SubmissionItem] = Field(min_length=1)
    _require_strict_version_three = field_validator("submission_contract_version", mode="before")(
        classmethod(version_check(3)))


# ---------------------------------------------------------------------------
# Version 2.
class V2ComponentType(enum.StrEnum):
    SHAFT = "shaft"
    FLETCHING = "fletching"
    POINT = "point"
    NOCK = "nock"
    WEIGHT = "weight"
    WRAP = "wrap"
    NOCK_BUSHING = "nock_bushing"
    POINT_ADAPTER = "point_adapter"
    FRONT_COLLAR = "front_collar"
    NOCK_COLLAR = "nock_collar"


class V2EntityType(enum.StrEnum):
    MANUFACTURER = "manufacturer"
    MODEL = "model"
    SPEC = "spec"


class _V2Wire(BaseModel):
    model_config = ConfigDict(extra="forbid")


class V2ManufacturerSubmissionCreate(_V2Wire):
    name: str


class V2ModelSubmissionCreate(_V2Wire):
    component_type: V2ComponentType
    model: str
    mfr_uid: uuid.UUID


class _V2SpecBase(_V2Wire):
    mdl_uid: uuid.UUID


class V2ShaftSpecSubmissionCreate(_V2SpecBase):
    component_type: Literal[V2ComponentType.SHAFT] = V2ComponentType.SHAFT
    spine: int
    gpi: Gpi
    inner_diameter: Diameter = None
    outer_diameter: Diameter = None


class V2FletchSpecSubmissionCreate(_V2SpecBase):
    component_type: Literal[V2ComponentType.FLETCHING] = V2ComponentType.FLETCHING
    length_in: OptLength = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None


class V2PointSpecSubmissionCreate(_V2SpecBase):
    point_size: Optional[str] = Field(default=None, strict=True)
    component_type: Literal[V2ComponentType.POINT] = V2ComponentType.POINT
    weight_loc_in: OptWeightLoc = None
    external_length_in: OptExternal = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None
    _normalize_point_size = field_validator("point_size")(classmethod(lambda cls, v: v2_point_size(v)))


class V2NockSpecSubmissionCreate(_V2SpecBase):
    component_type: Literal[V2ComponentType.NOCK] = V2ComponentType.NOCK
    external_length_in: OptExternal = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None


class V2WeightSpecSubmissionCreate(_V2SpecBase):
    component_type: Literal[V2ComponentType.WEIGHT] = V2ComponentType.WEIGHT
    length_in: OptLength = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None


class V2WrapSpecSubmissionCreate(_V2SpecBase):
    component_type: Literal[V2ComponentType.WRAP] = V2ComponentType.WRAP
    length_in: Length
    weight_gr: Weight
    width: str
    _validate_width = field_validator("width")(classmethod(lambda cls, v: width_rule(v)))


class _V2ShaftFitSpecBase(_V2SpecBase):
    external_length_in: OptExternal = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None
    shaft: str
    _validate_shaft = field_validator("shaft")(classmethod(lambda cls, v: v12_shaft(v)))


class V2NockBushingSpecSubmissionCreate(_V2ShaftFitSpecBase):
    component_type: Literal[V2ComponentType.NOCK_BUSHING] = V2ComponentType.NOCK_BUSHING


class V2PointAdapterSpecSubmissionCreate(_V2ShaftFitSpecBase):
    component_type: Literal[V2ComponentType.POINT_ADAPTER] = V2ComponentType.POINT_ADAPTER
    weight_loc_in: OptWeightLoc = None


class V2FrontCollarSpecSubmissionCreate(_V2ShaftFitSpecBase):
    component_type: Literal[V2ComponentType.FRONT_COLLAR] = V2ComponentType.FRONT_COLLAR


class V2NockCollarSpecSubmissionCreate(_V2ShaftFitSpecBase):
    component_type: Literal[V2ComponentType.NOCK_COLLAR] = V2ComponentType.NOCK_COLLAR


V2SpecCreate = Annotated[Union[
    V2ShaftSpecSubmissionCreate, V2FletchSpecSubmissionCreate, V2PointSpecSubmissionCreate,
    V2NockSpecSubmissionCreate, V2WeightSpecSubmissionCreate, V2WrapSpecSubmissionCreate,
    V2NockBushingSpecSubmissionCreate, V2PointAdapterSpecSubmissionCreate, V2FrontCollarSpecSubmissionCreate,
    V2NockCollarSpecSubmissionCreate], Field(discriminator="component_type")]


class _V2SubmissionItemBase(_V2Wire):
    entity_type: V2EntityType
    client_entity_uid: uuid.UUID
    upstream_uid: Optional[uuid.UUID] = None


class V2ManufacturerItem(_V2SubmissionItemBase):
    entity_type: Literal[V2EntityType.MANUFACTURER] = V2EntityType.MANUFACTURER
    payload: V2ManufacturerSubmissionCreate


class V2ModelItem(_V2SubmissionItemBase):
    entity_type: Literal[V2EntityType.MODEL] = V2EntityType.MODEL
    payload: V2ModelSubmissionCreate


class V2SpecItem(_V2SubmissionItemBase):
    entity_type: Literal[V2EntityType.SPEC] = V2EntityType.SPEC
    payload: V2SpecCreate


V2SubmissionItem = Annotated[Union[V2ManufacturerItem, V2ModelItem, V2SpecItem], Field(discriminator="entity_type")]


class V2SubmissionCreateRequest(_V2Wire):
    """The complete, explicitly versioned V2 public wire request."""
    submission_contract_version: Literal[2]
    basis_catalog_last_saved_uuid7: Optional[uuid.UUID] = None
    notes_from_submitter: Optional[str] = None
    items: List[V2SubmissionItem] = Field(min_length=1)
    _require_strict_version_two = field_validator("submission_contract_version", mode="before")(
        classmethod(version_check(2)))


# ---------------------------------------------------------------------------
# Version 1.
class V1ComponentType(enum.StrEnum):
    SHAFT = "shaft"
    FLETCHING = "fletching"
    POINT = "point"
    NOCK = "nock"
    WEIGHT = "weight"
    WRAP = "wrap"
    NOCK_BUSHING = "nock_bushing"
    POINT_ADAPTER = "point_adapter"
    FRONT_COLLAR = "front_collar"
    NOCK_COLLAR = "nock_collar"


class V1EntityType(enum.StrEnum):
    MANUFACTURER = "manufacturer"
    MODEL = "model"
    SPEC = "spec"


class _V1Wire(BaseModel):
    model_config = ConfigDict(extra="forbid")


class V1ManufacturerSubmissionCreate(_V1Wire):
    name: str


class V1ModelSubmissionCreate(_V1Wire):
    component_type: V1ComponentType
    model: str
    mfr_uid: uuid.UUID


class _V1SpecBase(_V1Wire):
    mdl_uid: uuid.UUID


class V1ShaftSpecSubmissionCreate(_V1SpecBase):
    component_type: Literal[V1ComponentType.SHAFT] = V1ComponentType.SHAFT
    spine: int
    gpi: Gpi
    inner_diameter: Diameter = None
    outer_diameter: Diameter = None


class V1FletchSpecSubmissionCreate(_V1SpecBase):
    component_type: Literal[V1ComponentType.FLETCHING] = V1ComponentType.FLETCHING
    length_in: OptLength = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None


class V1PointSpecSubmissionCreate(_V1SpecBase):
    component_type: Literal[V1ComponentType.POINT] = V1ComponentType.POINT
    weight_loc_in: OptWeightLoc = None
    external_length_in: OptExternal = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None


class V1NockSpecSubmissionCreate(_V1SpecBase):
    component_type: Literal[V1ComponentType.NOCK] = V1ComponentType.NOCK
    external_length_in: OptExternal = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None


class V1WeightSpecSubmissionCreate(_V1SpecBase):
    component_type: Literal[V1ComponentType.WEIGHT] = V1ComponentType.WEIGHT
    length_in: OptLength = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None


class V1WrapSpecSubmissionCreate(_V1SpecBase):
    component_type: Literal[V1ComponentType.WRAP] = V1ComponentType.WRAP
    length_in: Length
    weight_gr: Weight
    width: str
    _validate_width = field_validator("width")(classmethod(lambda cls, v: width_rule(v)))


class _V1ShaftFitSpecBase(_V1SpecBase):
    external_length_in: OptExternal = None
    weight_gr: Weight
    center_of_gravity_in: OptCog = None
    shaft: str
    _validate_shaft = field_validator("shaft")(classmethod(lambda cls, v: v12_shaft(v)))


class V1NockBushingSpecSubmissionCreate(_V1ShaftFitSpecBase):
    component_type: Literal[V1ComponentType.NOCK_BUSHING] = V1ComponentType.NOCK_BUSHING


class V1PointAdapterSpecSubmissionCreate(_V1ShaftFitSpecBase):
    component_type: Literal[V1ComponentType.POINT_ADAPTER] = V1ComponentType.POINT_ADAPTER
    weight_loc_in: OptWeightLoc = None


class V1FrontCollarSpecSubmissionCreate(_V1ShaftFitSpecBase):
    component_type: Literal[V1ComponentType.FRONT_COLLAR] = V1ComponentType.FRONT_COLLAR


class V1NockCollarSpecSubmissionCreate(_V1ShaftFitSpecBase):
    component_type: Literal[V1ComponentType.NOCK_COLLAR] = V1ComponentType.NOCK_COLLAR


V1SpecCreate = Annotated[Union[
    V1ShaftSpecSubmissionCreate, V1FletchSpecSubmissionCreate, V1PointSpecSubmissionCreate,
    V1NockSpecSubmissionCreate, V1WeightSpecSubmissionCreate, V1WrapSpecSubmissionCreate,
    V1NockBushingSpecSubmissionCreate, V1PointAdapterSpecSubmissionCreate, V1FrontCollarSpecSubmissionCreate,
    V1NockCollarSpecSubmissionCreate], Field(discriminator="component_type")]


class _V1SubmissionItemBase(_V1Wire):
    entity_type: V1EntityType
    client_entity_uid: uuid.UUID
    upstream_uid: Optional[uuid.UUID] = None


class V1ManufacturerItem(_V1SubmissionItemBase):
    entity_type: Literal[V1EntityType.MANUFACTURER] = V1EntityType.MANUFACTURER
    payload: V1ManufacturerSubmissionCreate


class V1ModelItem(_V1SubmissionItemBase):
    entity_type: Literal[V1EntityType.MODEL] = V1EntityType.MODEL
    payload: V1ModelSubmissionCreate


class V1SpecItem(_V1SubmissionItemBase):
    entity_type: Literal[V1EntityType.SPEC] = V1EntityType.SPEC
    payload: V1SpecCreate


V1SubmissionItem = Annotated[Union[V1ManufacturerItem, V1ModelItem, V1SpecItem], Field(discriminator="entity_type")]


class V1SubmissionCreateRequest(_V1Wire):
    """The complete, explicitly versioned V1 public wire request."""
    submission_contract_version: Literal[1]
    basis_catalog_last_saved_uuid7: Optional[uuid.UUID] = None
    notes_from_submitter: Optional[str] = None
    items: List[V1SubmissionItem] = Field(min_length=1)
    _require_strict_version_one = field_validator("submission_contract_version", mode="before")(
        classmethod(version_check(1)))


SUBMISSION_CONTRACT_VERSION, V2_SUBMISSION_CONTRACT_VERSION, V3_SUBMISSION_CONTRACT_VERSION = 1, 2, 3

G = globals()
KINDS = ["Shaft", "Fletch", "Point", "Nock", "Weight", "Wrap", "NockBushing", "PointAdapter", "FrontCollar", "NockCollar"]
WIRE = {}
for n in (1, 2, 3):
    for name in ["ManufacturerSubmissionCreate", "ModelSubmissionCreate"] + [k + "SpecSubmissionCreate" for k in KINDS] + \
            ["ManufacturerItem", "ModelItem", "SpecItem", "SubmissionCreateRequest"]:
        WIRE[f"V{n}{name}"] = G[f"V{n}{name}"]
    WIRE[f"V{n}SpecCreate"] = TypeAdapter(G[f"V{n}SpecCreate"])
    WIRE[f"V{n}SubmissionItem"] = TypeAdapter(G[f"V{n}SubmissionItem"])
ENUMS = {cls.__name__: cls for cls in (V1ComponentType, V1EntityType, V2ComponentType, V2EntityType, V3ComponentType,
                                       V3EntityType, m.ComponentType, m.CatalogEntityType)}


# ---------------------------------------------------------------------------
# Recording.
enc = encode


def error_outcome(e: Exception) -> dict:
    if isinstance(e, ValidationError):
        return {"ok": False, "kind": "ValidationError", "title": e.title, "errors": m.entries_of(e), "str": str(e)}
    return {"ok": False, "kind": type(e).__name__, "message": str(e)}


def wire_case(model: str, data: Any, context: Any = "default") -> dict:
    target = WIRE[model]
    case = {"op": "wire", "model": model, "input": enc(data), "context": context}
    ctx = m.context_of(context)
    try:
        if isinstance(target, TypeAdapter):
            rec = target.validate_python(data, context=ctx)
        else:
            rec = target.model_validate(data, context=ctx)
    except ValidationError as e:
        case.update(error_outcome(e))
        return case
    case.update(ok=True, type=type(rec).__name__, repr=repr(rec), python=repr(rec.model_dump()),
                json=rec.model_dump_json(), json_set=rec.model_dump_json(exclude_unset=True),
                fields_set=sorted(rec.model_fields_set))
    return case


# ---------------------------------------------------------------------------
# The corpus of the wire versions.
M1, M2, M3 = "11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222", \
    "33333333-3333-4333-8333-333333333333"

SPEC_MINIMAL = {
    "shaft": {"spine": 350, "gpi": 9},
    "fletching": {"weight_gr": 7},
    "point": {"weight_gr": 100},
    "nock": {"weight_gr": 9},
    "weight": {"weight_gr": 25},
    "wrap": {"weight_gr": 3, "length_in": 4, "width": "Blue"},
    "nock_bushing": {"weight_gr": 11, "shaft": "X10"},
    "point_adapter": {"weight_gr": 40, "shaft": "ACE"},
    "front_collar": {"weight_gr": 12, "shaft": "FMJ"},
    "nock_collar": {"weight_gr": 5, "shaft": "Axis"},
}
SPEC_FULL = {
    "shaft": {"spine": "400", "gpi": "8.5", "inner_diameter": "0.246", "outer_diameter": 0},
    "fletching": {"length_in": "2.5", "weight_gr": "7", "center_of_gravity_in": -0.5},
    "point": {"weight_loc_in": "-0.5", "external_length_in": 0.75, "weight_gr": "100", "center_of_gravity_in": "0.25"},
    "nock": {"external_length_in": "0.3", "weight_gr": 9.5, "center_of_gravity_in": None},
    "weight": {"length_in": 1, "weight_gr": "25", "center_of_gravity_in": 0},
    "wrap": {"length_in": "4", "weight_gr": "3.5", "width": "  Wide Blue "},
    "nock_bushing": {"external_length_in": None, "weight_gr": "11", "center_of_gravity_in": "0.1", "shaft": " X10 "},
    "point_adapter": {"weight_loc_in": "0.5", "external_length_in": "1", "weight_gr": 40, "center_of_gravity_in": 0.2,
                      "shaft": "ACE"},
    "front_collar": {"external_length_in": 0.2, "weight_gr": "12,5", "center_of_gravity_in": None, "shaft": "FMJ 5mm"},
    "nock_collar": {"external_length_in": 0.1, "weight_gr": 5, "center_of_gravity_in": 0.0, "shaft": "n/a"},
}
KIND_CLASS = dict(zip(SPEC_MINIMAL, KINDS))
SIZED = {3: ("point", "weight", "nock_bushing", "point_adapter", "front_collar", "nock_collar"), 2: ("point",), 1: ()}


def spec(kind: str, extra: Optional[dict] = None, full: bool = False, tag: bool = True) -> dict:
    d = {"mdl_uid": M2}
    if tag:
        d["component_type"] = kind
    d.update(SPEC_FULL[kind] if full else SPEC_MINIMAL[kind])
    d.update(extra or {})
    return d


SIZES = [" 5/16 ", "N/A", " n/a ", "TBD", "Tbd", "tbd", "-", "?", "na", "NA", "None", "none", "unknown", "UNKNOWN", "",
         "   ", "8-32", None, 12, True, ["x"]]
SHAFTS = ["  Easton Axis 5mm ", "X10", "   ", "", "\u03a3X", 400, None]
WIDTHS = ["  Wide Blue ", "   ", "", "UNKNOWN", 5]
WEIGHTS = ["1,234.5", "12", 12, "", "  ", None, True, False, "abc", 350, 0, -0.5, "1e-05", float("inf"), 2**70]
DIAMETERS = [-0.1, "inf", 0, None, "0.3", float("nan")]


def payload_cases() -> list:
    out = []
    for n in (1, 2, 3):
        union = f"V{n}SpecCreate"
        for kind in SPEC_MINIMAL:
            out.append(wire_case(union, spec(kind)))
            out.append(wire_case(union, spec(kind, full=True)))
            direct = f"V{n}{KIND_CLASS[kind]}SpecSubmissionCreate"
            out.append(wire_case(direct, spec(kind, tag=False)))
            out.append(wire_case(direct, spec(kind, tag=False), "none"))
        # Sizes per version and kind.
        for kind in ("point", "weight", "nock_bushing"):
            for s in SIZES:
                out.append(wire_case(union, spec(kind, {"fit_size": s})))
            out.append(wire_case(union, spec(kind, {"point_size": "5/16"})))
        for s in SIZES:
            out.append(wire_case(union, spec("point", {"point_size": s})))
        out.append(wire_case(union, spec("point", {"point_size": None, "fit_size": None})))
        for s in SHAFTS:
            out.append(wire_case(union, spec("front_collar", {"shaft": s})))
        out.append(wire_case(union, {k: v for k, v in spec("front_collar").items() if k != "shaft"}))
        for w in WIDTHS:
            out.append(wire_case(union, spec("wrap", {"width": w})))
        out.append(wire_case(union, {k: v for k, v in spec("wrap").items() if k != "width"}))
        out.append(wire_case(union, {k: v for k, v in spec("wrap").items() if k != "length_in"}))
        out.append(wire_case(union, spec("wrap", {"length_in": ""})))
        out.append(wire_case(union, spec("fletching", {"length_in": ""}), "none"))
        out.append(wire_case(union, spec("fletching", {"length_in": "   ", "center_of_gravity_in": None})))
        for w in WEIGHTS:
            out.append(wire_case(union, spec("nock", {"weight_gr": w})))
        for c in ("none", "text", "empty", "wrong", ["policy", m.NARROW]):
            out.append(wire_case(union, spec("nock", {"weight_gr": "50", "external_length_in": "2"}), c))
            out.append(wire_case(union, spec("shaft", {"gpi": "9", "inner_diameter": "-1"}), c))
        for length in (0, 10, "10.0", 10.5, -0.0):
            out.append(wire_case(union, spec("wrap", {"length_in": length})))
            out.append(wire_case(union, spec("wrap", {"length_in": length}), ["policy", m.NARROW]))
        for d in DIAMETERS:
            out.append(wire_case(union, spec("shaft", {"inner_diameter": d, "outer_diameter": d}), "none"))
        for sp in ("400", 400.0, 400.5, True, None, 2**70):
            out.append(wire_case(union, spec("shaft", {"spine": sp})))
        # Tags.
        for t in ("SHAFT", "Shaft", "NOCK_COLLAR", "nock_collar", "", None, 5):
            out.append(wire_case(union, dict(spec("nock_collar"), component_type=t)))
        out.append(wire_case(union, spec("nock_collar", tag=False)))
        out.append(wire_case(union, dict(spec("shaft"), component_type=G[f"V{n}ComponentType"].SHAFT)))
        out.append(wire_case(union, dict(spec("shaft"), component_type=m.ComponentType.SHAFT)))
        out.append(wire_case(f"V{n}FletchSpecSubmissionCreate", spec("fletching", {"component_type": "nock"})))
        out.append(wire_case(union, spec("point", {"shaft": "x"})))
        out.append(wire_case(union, spec("shaft", {"weight_gr": 5})))
        out.append(wire_case(union, {"component_type": "nock", "mdl_uid": "nope", "weight_gr": "x", "zz": 1}))
        out.append(wire_case(union, [1]))
        # Manufacturer and model payloads.
        mfr, mdl = f"V{n}ManufacturerSubmissionCreate", f"V{n}ModelSubmissionCreate"
        for d in ({"name": "Acme"}, {"name": ""}, {"name": 5}, {}, {"name": "Acme", "normalized_name": "acme"}):
            out.append(wire_case(mfr, d, "none"))
        for d in ({"component_type": "nock_collar", "model": "X", "mfr_uid": M1}, {"model": "X", "mfr_uid": M1},
                  {"component_type": "Shaft", "model": "", "mfr_uid": M1.upper()},
                  {"component_type": "shaft", "model": "X", "mfr_uid": None},
                  {"component_type": "shaft", "model": "X", "mfr_uid": M1, "normalized_model": "x"}):
            out.append(wire_case(mdl, d, "none"))
    return out


def manufacturer_item(uid=M1, **extra) -> dict:
    d = {"entity_type": "manufacturer", "client_entity_uid": uid, "payload": {"name": "Acme"}}
    d.update(extra)
    return d


def model_item(uid=M2, mfr=M1, kind="point", **extra) -> dict:
    d = {"entity_type": "model", "client_entity_uid": uid, "payload": {"component_type": kind, "model": "Tip",
                                                                       "mfr_uid": mfr}}
    d.update(extra)
    return d


def spec_item(kind="point", uid=M3, payload_extra=None, **extra) -> dict:
    d = {"entity_type": "spec", "client_entity_uid": uid, "payload": spec(kind, payload_extra)}
    d.update(extra)
    return d


VERSION_VALUES = [3, 2, 1, True, False, "3", 3.0, 1.0, None, 0, 4, 2**64, -1, "$absent", [3],
                  m.ComponentType.SHAFT]


def request(version: Any, items: list, **extra) -> dict:
    d = {} if isinstance(version, str) and version == "$absent" else {"submission_contract_version": version}
    d["items"] = items
    d.update(extra)
    return d


def request_cases() -> list:
    out = []
    for n in (1, 2, 3):
        cls = f"V{n}SubmissionCreateRequest"
        items = [manufacturer_item(), model_item(), spec_item()]
        for version in VERSION_VALUES:
            out.append(wire_case(cls, request(version, items)))
        out.append(wire_case(cls, request("3", [spec_item("point", payload_extra={"fit_size": "5/16"})])))
        out.append(wire_case(cls, request(n, [manufacturer_item()])))
        out.append(wire_case(cls, request(n, [manufacturer_item()], basis_catalog_last_saved_uuid7=None,
                                          notes_from_submitter=None)))
        out.append(wire_case(cls, request(n, [manufacturer_item(upstream_uid=None)], notes_from_submitter="  hi  ",
                                          basis_catalog_last_saved_uuid7=U7.upper())))
        out.append(wire_case(cls, request(n, [])))
        out.append(wire_case(cls, {"submission_contract_version": n}))
        out.append(wire_case(cls, request(n, {"a": manufacturer_item()})))
        out.append(wire_case(cls, request(n, [manufacturer_item()], notes_from_submitter=5,
                                          basis_catalog_last_saved_uuid7="x", extra_key=1)))
        bad_items = [
            {k: v for k, v in manufacturer_item().items() if k != "entity_type"},
            manufacturer_item(entity_type="Manufacturer"),
            {"entity_type": "spec", "client_entity_uid": M1, "payload": {"name": "Acme"}},
            manufacturer_item(uid="nope"),
            manufacturer_item(uid=None),
            manufacturer_item(upstream_uid="nope"),
            manufacturer_item(uid_extra=1),
            {"entity_type": "model", "client_entity_uid": M2, "payload": {"name": "Acme"}},
            5,
        ]
        for item in bad_items:
            out.append(wire_case(cls, request(n, [manufacturer_item(), item])))
        # Nothing relates items at this level.
        out.append(wire_case(cls, request(n, [manufacturer_item(), manufacturer_item()])))
        out.append(wire_case(cls, request(n, [model_item(mfr=M3)])))
        # Items without their tags, validated alone, and a mixed request in full.
        out.append(wire_case(f"V{n}ManufacturerItem", {"client_entity_uid": M1, "payload": {"name": "Acme"}}))
        out.append(wire_case(f"V{n}SpecItem", {"client_entity_uid": M1, "payload": spec("wrap")}))
        out.append(wire_case(f"V{n}SubmissionItem", {"client_entity_uid": M1, "payload": {"name": "Acme"}}))
        size = {3: {"fit_size": " 5/16 "}, 2: {"point_size": "TBD"}, 1: {}}[n]
        out.append(wire_case(cls, request(n, [manufacturer_item(), model_item(kind="shaft", upstream_uid=U),
                                              spec_item("shaft", uid=U7, payload_extra={"spine": "400"}),
                                              spec_item("point", payload_extra=size),
                                              spec_item("front_collar", uid=U, payload_extra={"shaft": " Axis "})],
                                          notes_from_submitter="")))
    return out


# ---------------------------------------------------------------------------
# The entry points, on the canonical records of the canonical model.
def _sc():
    import gen_submission_contracts_fixtures as sc  # noqa: E402
    return sc


def catalog_validation_context(policy=None):
    return {"validation_policy": policy if policy is not None else m.default_policy()}


def _dump_for_canonical(wire) -> dict:
    return wire.model_dump(mode="json", exclude_unset=True, exclude={"submission_contract_version"})


def _normalizer(cls, name):
    def normalize(wire_request, context):
        if not isinstance(wire_request, cls):
            raise TypeError(f"{name} normalizer requires {cls.__name__}")
        data = _dump_for_canonical(wire_request)
        if cls is V2SubmissionCreateRequest:
            # Adapt frozen V2 while retaining point-size value and presence.
            for item in data.get("items", []):
                payload = item.get("payload")
                if item.get("entity_type") == "spec" and isinstance(payload, dict) and \
                        payload.get("component_type") == "point" and "point_size" in payload:
                    payload["fit_size"] = payload.pop("point_size")
        return _sc().SubmissionCreateRequest.model_validate(data, context=context)
    return normalize


def _validator(cls):
    return lambda data, context: cls.model_validate(data, context=context)


HANDLERS = {
    3: (_validator(V3SubmissionCreateRequest), _normalizer(V3SubmissionCreateRequest, "V3")),
    1: (_validator(V1SubmissionCreateRequest), _normalizer(V1SubmissionCreateRequest, "V1")),
    2: (_validator(V2SubmissionCreateRequest), _normalizer(V2SubmissionCreateRequest, "V2")),
}


def validate_submission_spec_create(data, *, policy=None):
    context = catalog_validation_context(policy)
    return TypeAdapter(_sc().SpecCreate).validate_python(data, context=context)


def validate_submission_create_request(data, *, policy=None):
    from collections.abc import Mapping
    context = catalog_validation_context(policy)
    version = data.get("submission_contract_version") if isinstance(data, Mapping) else None
    handler = HANDLERS.get(version) if type(version) is int else None
    if handler is None:
        HANDLERS[1][0](data, context)
        raise RuntimeError("version validation unexpectedly succeeded")
    validate, normalize = handler
    return normalize(validate(data, context), context)


def serialize_submission_create_request(request, *, version=3, policy=None):
    handler = HANDLERS.get(version) if type(version) is int else None
    if handler is None:
        raise ValueError("Unsupported submission contract version")
    data = request.model_dump(mode="json", exclude_unset=True, exclude_computed_fields=True)
    for record, item in zip(request.items, data["items"]):
        item["entity_type"] = record.entity_type.value
        if "component_type" in type(record.payload).model_fields:
            item["payload"]["component_type"] = record.payload.component_type.value
    for item in data["items"]:
        payload = item["payload"]
        if item["entity_type"] != "spec" or "fit_size" not in payload or version == 3:
            continue
        size = payload.pop("fit_size")
        if payload["component_type"] == "point" and version == 2:
            payload["point_size"] = size
            continue
        if size is not None:
            raise ValueError("Known fit_size cannot be represented by this submission version")
    data["submission_contract_version"] = version
    wire = handler[0](data, catalog_validation_context(policy))
    return wire.model_dump(mode="json", exclude_unset=True)


POLICIES = {"default": None, "narrow": m.CatalogValidationPolicy(*m.NARROW)}


def built(value: Any) -> Any:
    """Inputs that hold records: {"$built": [class, mapping]} validated under the default policy."""
    if isinstance(value, list):
        return [built(x) for x in value]
    if not isinstance(value, dict):
        return value
    if list(value) == ["$built"]:
        name, data = value["$built"]
        cls = _sc().RECORDS.get(name) or WIRE[name]
        return cls.model_validate(built(data), context=catalog_validation_context())
    return {k: built(x) for k, x in value.items()}


def canonical_outcome(rec) -> dict:
    return {"ok": True, "type": type(rec).__name__, "json": rec.model_dump_json(),
            "json_set": rec.model_dump_json(exclude_unset=True), "fields_set": sorted(rec.model_fields_set)}


def validate_case(data: Any, policy: str = "default") -> dict:
    case = {"op": "validate", "input": enc_built(data), "policy": policy}
    try:
        rec = validate_submission_create_request(built(data), policy=POLICIES[policy])
    except Exception as e:  # noqa: BLE001  (every refusal is recorded)
        case.update(error_outcome(e))
        return case
    case.update(canonical_outcome(rec))
    return case


def spec_entry_case(data: Any, policy: str = "default") -> dict:
    case = {"op": "spec", "input": enc_built(data), "policy": policy}
    try:
        rec = validate_submission_spec_create(built(data), policy=POLICIES[policy])
    except Exception as e:  # noqa: BLE001
        case.update(error_outcome(e))
        return case
    case.update(canonical_outcome(rec))
    return case


ABSENT = "$absent"


def serialize_case(canonical: Any, version: Any = ABSENT, policy: str = "default") -> dict:
    case = {"op": "serialize", "input": enc_built(canonical), "version": version if version == ABSENT else enc(version),
            "policy": policy}
    request = _sc().SubmissionCreateRequest.model_validate(built(canonical), context=catalog_validation_context())
    case["canonical_json_set"] = request.model_dump_json(exclude_unset=True)
    kwargs = {"policy": POLICIES[policy]}
    if version != ABSENT:
        kwargs["version"] = version
    try:
        out = serialize_submission_create_request(request, **kwargs)
    except Exception as e:  # noqa: BLE001
        case.update(error_outcome(e))
        return case
    back = validate_submission_create_request(out, policy=POLICIES[policy])
    case.update(ok=True, repr=repr(out), json=json.dumps(out), back_json_set=back.model_dump_json(exclude_unset=True),
                back_fields_set=sorted(back.model_fields_set))
    return case


def enc_built(v: Any) -> Any:
    if isinstance(v, dict) and list(v) == ["$built"]:
        return {"$built": [v["$built"][0], enc_built(v["$built"][1])]}
    if isinstance(v, dict):
        return {k: enc_built(x) for k, x in v.items()}
    if isinstance(v, list):
        return [enc_built(x) for x in v]
    return enc(v)


def canonical_request(*items, **fields) -> dict:
    d = dict(fields)
    d["items"] = list(items)
    return d


def entry_cases() -> list:
    out = []
    mfr, mdl_point, mdl_weight = manufacturer_item(), model_item(kind="point"), model_item(uid=U, kind="weight")
    point = spec_item("point")
    # The version column, on a valid version-3 request whose point carries a fit size.
    v3_items = [mfr, mdl_point, spec_item("point", payload_extra={"fit_size": " 5/16 "})]
    for version in VERSION_VALUES + ["2", 2.0]:
        out.append(validate_case(request(version, v3_items)))
    for n in (1, 2, 3):
        out.append(validate_case(request(n, [mfr, mdl_point, point]), "narrow"))
        out.append(validate_case(request(n, [mfr, mdl_point, point], notes_from_submitter=None,
                                         basis_catalog_last_saved_uuid7=U7)))
        out.append(validate_case(request(n, [mfr, mfr])))
        out.append(validate_case(request(n, [point])))
        out.append(validate_case(request(n, [mfr, model_item(kind="shaft"), point])))
        out.append(validate_case(request(n, [mfr, mdl_point, spec_item("point", payload_extra={"weight_gr": "400"})])))
        out.append(validate_case(request(n, [mfr, model_item(kind="shaft"),
                                             spec_item("shaft", payload_extra={"shaft": "x"})])))
        out.append(validate_case(request(n, [mfr, model_item(kind="front_collar"),
                                             spec_item("front_collar", payload_extra={"shaft": "  Spine 400 "})])))
    # Sizes of version 2 and 3 points, weights and collars.
    for s in ("TBD", "-", "?", "na", " 5/16 ", None, ABSENT, "N/A"):
        extra = {} if s == ABSENT else {"point_size": s}
        out.append(validate_case(request(2, [mfr, mdl_point, spec_item("point", payload_extra=extra)])))
        extra = {} if s == ABSENT else {"fit_size": s}
        out.append(validate_case(request(3, [mfr, mdl_weight, spec_item("weight", uid=M3, payload_extra=dict(
            extra, mdl_uid=U))])))
    # Items without tags reach the normaliser only as records.
    untagged_point = {"$built": ["V2SpecItem", {"client_entity_uid": M3, "payload": {
        "$built": ["V2PointSpecSubmissionCreate", {"mdl_uid": M2, "weight_gr": 100, "point_size": "x"}]}}]}
    out.append(validate_case({"submission_contract_version": 2, "items": [mfr, mdl_point, untagged_point]}))
    # Not a mapping, a record of version 1, a read-only view.
    for data in ([], "x", None, 5, [request(1, [mfr])]):
        out.append(validate_case(data))
    out.append(validate_case({"$built": ["V1SubmissionCreateRequest", request(1, [mfr])]}))
    out.append(validate_case({"$built": ["V3SubmissionCreateRequest", request(3, [mfr])]}))
    # The specification entry point.
    for data in (spec("point", {"fit_size": " 5/16 "}), spec("point", {"fit_size": "tbd"}), spec("nock", tag=False),
                 dict(spec("nock"), component_type="NOCK"), spec("wrap", {"length_in": "7"}), [1]):
        for policy in ("default", "narrow"):
            out.append(spec_entry_case(data, policy))

    # Serialisation: the fit-size table, for every version.
    sized = {"point": (mdl_point, "point"), "weight": (mdl_weight, "weight"),
             "nock_bushing": (model_item(uid=U, kind="nock_bushing"), "nock_bushing"),
             "front_collar": (model_item(uid=U, kind="front_collar"), "front_collar")}
    for kind, (mdl, _) in sized.items():
        for state in (ABSENT, None, "5/16"):
            payload_extra = {"mdl_uid": mdl["client_entity_uid"]}
            if state != ABSENT:
                payload_extra["fit_size"] = state
            canonical = canonical_request(mfr, mdl, spec_item(kind, payload_extra=payload_extra))
            for version in (ABSENT, 3, 2, 1):
                out.append(serialize_case(canonical, version))
    # Kinds without sizes, the unsupported versions, a stricter policy.
    plain = canonical_request(mfr, model_item(kind="shaft"), spec_item("shaft", payload_extra={"spine": "400"}),
                              notes_from_submitter="n", basis_catalog_last_saved_uuid7=U7.upper())
    for version in (3, 2, 1, True, 0, 4, "3", 3.0, None, 2**64):
        out.append(serialize_case(plain, version))
    out.append(serialize_case(canonical_request(mfr, mdl_point, spec_item("point", payload_extra={"weight_gr": 200})),
                              3, "narrow"))
    # Presence: nulls given, upstream_uid, the shaft designation across versions.
    out.append(serialize_case(canonical_request(manufacturer_item(upstream_uid=None), notes_from_submitter=None,
                                                basis_catalog_last_saved_uuid7=None), 1))
    out.append(serialize_case(canonical_request(manufacturer_item(upstream_uid=U7)), 2))
    collar = canonical_request(mfr, model_item(kind="nock_collar"),
                               spec_item("nock_collar", payload_extra={"shaft": " Spine 400 ", "weight_gr": 100}))
    for version in (3, 2, 1):
        out.append(serialize_case(collar, version))
    # Records built without their tags.
    untagged = canonical_request(
        {"$built": ["ManufacturerItem", {"client_entity_uid": M1, "payload": {"name": " Acme "}}]},
        {"$built": ["ModelItem", {"client_entity_uid": M2, "payload": {"component_type": "weight", "model": "W",
                                                                         "mfr_uid": M1}}]},
        {"$built": ["SpecItem", {"client_entity_uid": M3, "payload": {"$built": ["WeightSpecSubmissionCreate", {
            "mdl_uid": M2, "weight_gr": 25, "fit_size": None}]}}]})
    for version in (3, 2, 1):
        out.append(serialize_case(untagged, version))
    # A mixed request in every version.
    mixed = canonical_request(mfr, model_item(kind="shaft", upstream_uid=U), model_item(uid=U, kind="point"),
                              spec_item("shaft", uid=U7, payload_extra={"spine": 400, "inner_diameter": 0}),
                              spec_item("point", payload_extra={"mdl_uid": U, "fit_size": None,
                                                                "weight_loc_in": "-1"}))
    for version in (3, 2, 1):
        out.append(serialize_case(mixed, version))
    return out


# ---------------------------------------------------------------------------
def main() -> None:
    cases = payload_cases() + request_cases() + entry_cases()
    doc = {
        "command": "python3 tools/gen_submission_versions_fixtures.py",
        "pydantic": pydantic.VERSION,
        "fields": {name: list(cls.model_fields) for name, cls in WIRE.items() if not isinstance(cls, TypeAdapter)},
        "cases": cases,
    }
    write_fixture(doc, default="tests/vxl_shared/contracts/submissions/fixtures/submission_versions.json", indent=0)


if __name__ == "__main__":
    main()
