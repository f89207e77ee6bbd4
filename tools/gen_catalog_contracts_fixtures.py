#!/usr/bin/env python3
"""Writes the expected behaviour of the catalog contracts, as pydantic 2.13 shows it.

Usage: python3 tools/gen_catalog_contracts_fixtures.py [OUTPUT.json]
       (default tests/vxl_shared/contracts/catalog/fixtures/catalog_contracts.json;
       "-" writes to stdout)

The script holds its own model of the catalog validation policy, the four
base schemas and the twenty spec records (base schema and Create form of
each of the ten component kinds), written from their descriptions. It runs a
corpus of inputs through each record under several validation contexts and
records either the error entries (type, loc, msg, input, ctx) and the
error's text, or the record's repr and its Python and JSON-mode dumps. The
C++ tests replay every case.

Inputs are JSON text ("mode": "json"; {"$bytes": hex} for text that is not
UTF-8) or Python values ("mode": "python"), encoded as one-key objects where
JSON cannot hold them: {"$int": "123..."}, {"$float": "nan"},
{"$enum": [type, member]}, {"$uuid": "..."}, {"$datetime": "iso"}.

Contexts: "none" (no context), "text" (a context that is not a dict),
"empty" ({}), "wrong" ({"validation_policy": {...}}, a dict that is no
policy), "default" (the default policy), "derived" (a type derived from the
policy, with the default limits), or ["policy", twelve floats].

Unknown keys: pydantic lists them before the field entries when it reads
JSON text and after them when it reads a value; the contracts list them
after the field entries in both cases, so JSON cases are recorded with the
unknown-key entries moved after the others (the error text likewise).
"""
import dataclasses
import datetime
import enum
import json
import math
import uuid
from typing import Any, Callable, List, Literal, Optional

from json_fixtures import encode, require_pydantic, write_fixture

pydantic = require_pydantic()

from typing_extensions import Annotated  # noqa: E402
from pydantic import (  # noqa: E402
    AfterValidator,
    BaseModel,
    BeforeValidator,
    ConfigDict,
    Field,
    StrictStr,
    ValidationError,
    ValidationInfo,
    field_validator,
)


# ---------------------------------------------------------------------------
# Shared values.
class ComponentType(enum.StrEnum):
    FLETCHING = "fletching"
    POINT = "point"
    POINT_ADAPTER = "point_adapter"
    NOCK = "nock"
    NOCK_BUSHING = "nock_bushing"
    SHAFT = "shaft"
    FRONT_COLLAR = "front_collar"
    NOCK_COLLAR = "nock_collar"
    WRAP = "wrap"
    WEIGHT = "weight"


class CatalogEntityType(enum.StrEnum):
    manufacturer = "manufacturer"
    model = "model"
    spec = "spec"


class CommunityLinkState(enum.StrEnum):
    unlinked = "unlinked"
    pending_submission = "pending_submission"
    linked = "linked"
    rejected = "rejected"
    conflict = "conflict"
    possible_match = "possible_match"


def parse_float(v: Any) -> Optional[float]:
    if v is None:
        return None
    if isinstance(v, (int, float)):
        try:
            return float(v)
        except OverflowError as exc:  # a field error, not an escaping OverflowError
            raise ValueError(str(exc)) from exc
    s = str(v).strip()
    if not s:
        return None
    return float(s.replace(",", ""))


ParsedFloat = Annotated[float, BeforeValidator(parse_float)]
OptionalParsedFloat = Annotated[Optional[float], BeforeValidator(parse_float)]
OptionalNonNegativeParsedFloat = Annotated[
    Optional[Annotated[float, Field(ge=0, allow_inf_nan=False)]], BeforeValidator(parse_float)
]


def in_policy_range(policy_type, min_value, max_value, field_name, *, value_converter=None,
                    context_key="validation_policy"):
    def check(value, info: ValidationInfo):
        if value is None:
            return value
        ctx = info.context
        if not isinstance(ctx, dict):
            raise ValueError(f"Missing validation context for '{field_name}'.")
        policy = ctx.get(context_key)
        if not isinstance(policy, policy_type):
            raise ValueError(f"Missing or malformed validation policy for '{field_name}'.")
        try:
            if value_converter is not None:
                comparable = value_converter(value)
            else:
                try:
                    comparable = float(value)
                except OverflowError as exc:
                    raise ValueError(str(exc)) from exc
            lo = min_value(policy)
            hi = max_value(policy)
        except (TypeError, ValueError) as exc:
            raise ValueError(f"{value} is not valid for '{field_name}'.") from exc
        if lo <= comparable <= hi:
            return value
        raise ValueError(f"{comparable} is out of range [{lo}, {hi}] for field '{field_name}'.")

    return check


PLACEHOLDERS = {"-", "?", "n/a", "na", "none", "tbd", "unknown"}


def normalize_fit_size(value):
    if value is None:
        return None
    if not isinstance(value, str):
        raise ValueError("Fit size must be a string or null")
    v = value.strip().lower()
    if not v or v in PLACEHOLDERS:
        raise ValueError("Fit size must be a known, nonblank designation")
    return v


def normalize_shaft(value):
    if not isinstance(value, str) or not value.strip():
        raise ValueError("Shaft designation is required")
    return value.strip().lower()


def string_normalize(s):
    if not s:
        return ""
    return s.strip().lower()


# ---------------------------------------------------------------------------
# The validation policy.
class ComponentCatalogValidationKey(enum.StrEnum):
    MIN__WEIGHT_GR = "min__weight_gr"
    MAX__WEIGHT_GR = "max__weight_gr"
    MIN__CENTER_OF_GRAVITY = "min__center_of_gravity"
    MAX__CENTER_OF_GRAVITY = "max__center_of_gravity"
    MIN__LENGTH_IN = "min__length_in"
    MAX__LENGTH_IN = "max__length_in"
    MIN__EXTERNAL_LENGTH_IN = "min__external_length_in"
    MAX__EXTERNAL_LENGTH_IN = "max__external_length_in"
    MIN__WEIGHT_LOC_IN = "min__weight_loc_in"
    MAX__WEIGHT_LOC_IN = "max__weight_loc_in"
    MIN__GPI = "min__gpi"
    MAX__GPI = "max__gpi"


K = ComponentCatalogValidationKey
COMPONENT_CATALOG_VALIDATION_DEFAULTS = {
    K.MIN__WEIGHT_GR: 0.0,
    K.MAX__WEIGHT_GR: 350.0,
    K.MIN__CENTER_OF_GRAVITY: -5.0,
    K.MAX__CENTER_OF_GRAVITY: 5.0,
    K.MIN__LENGTH_IN: 0.0,
    K.MAX__LENGTH_IN: 10.0,
    K.MIN__EXTERNAL_LENGTH_IN: 0.0,
    K.MAX__EXTERNAL_LENGTH_IN: 10.0,
    K.MIN__WEIGHT_LOC_IN: -3.0,
    K.MAX__WEIGHT_LOC_IN: 1.0,
    K.MIN__GPI: 3.0,
    K.MAX__GPI: 20.0,
}
FIELD_OF_KEY = {
    K.MIN__WEIGHT_GR: "min_weight_gr",
    K.MAX__WEIGHT_GR: "max_weight_gr",
    K.MIN__CENTER_OF_GRAVITY: "min_center_of_gravity",
    K.MAX__CENTER_OF_GRAVITY: "max_center_of_gravity",
    K.MIN__LENGTH_IN: "min_length_in",
    K.MAX__LENGTH_IN: "max_length_in",
    K.MIN__EXTERNAL_LENGTH_IN: "min_external_length_in",
    K.MAX__EXTERNAL_LENGTH_IN: "max_external_length_in",
    K.MIN__WEIGHT_LOC_IN: "min_weight_loc_in",
    K.MAX__WEIGHT_LOC_IN: "max_weight_loc_in",
    K.MIN__GPI: "min_gpi",
    K.MAX__GPI: "max_gpi",
}


@dataclasses.dataclass(frozen=True)
class CatalogValidationPolicy:
    min_weight_gr: float
    max_weight_gr: float
    min_center_of_gravity: float
    max_center_of_gravity: float
    min_length_in: float
    max_length_in: float
    min_external_length_in: float
    max_external_length_in: float
    min_weight_loc_in: float
    max_weight_loc_in: float
    min_gpi: float
    max_gpi: float

    def to_validation_limits(self):
        return {key: getattr(self, FIELD_OF_KEY[key]) for key in ComponentCatalogValidationKey}


@dataclasses.dataclass(frozen=True)
class DerivedPolicy(CatalogValidationPolicy):
    pass


def default_policy(cls=CatalogValidationPolicy):
    return cls(*[float(COMPONENT_CATALOG_VALIDATION_DEFAULTS[k]) for k in ComponentCatalogValidationKey])


P = CatalogValidationPolicy


def ranged(required: bool, lo: Callable, hi: Callable, label: str):
    base = ParsedFloat if required else OptionalParsedFloat
    return Annotated[base, AfterValidator(in_policy_range(P, lo, hi, label))]


RangedLength = ranged(True, lambda p: p.min_length_in, lambda p: p.max_length_in, "Overall Length")
OptRangedLength = ranged(False, lambda p: p.min_length_in, lambda p: p.max_length_in, "Overall Length")
RangedWeight = ranged(True, lambda p: p.min_weight_gr, lambda p: p.max_weight_gr, "Weight")
OptRangedCog = ranged(False, lambda p: p.min_center_of_gravity, lambda p: p.max_center_of_gravity,
                      "Center of Gravity")
OptRangedExternal = ranged(False, lambda p: p.min_external_length_in, lambda p: p.max_external_length_in,
                           "External Length")
OptRangedWeightLoc = ranged(False, lambda p: p.min_weight_loc_in, lambda p: p.max_weight_loc_in,
                            "Weight Location")
RangedGpi = ranged(True, lambda p: p.min_gpi, lambda p: p.max_gpi, "Shaft GPI")
FitSize = Annotated[Optional[StrictStr], AfterValidator(normalize_fit_size)]


# ---------------------------------------------------------------------------
# Base schemas.
class ManufacturerBaseSchema(BaseModel):
    name: str


class ModelBaseSchema(BaseModel):
    component_type: ComponentType
    model: str
    mfr_uid: Optional[uuid.UUID] = None


class SpecBaseSchema(BaseModel):
    model_config = ConfigDict(extra="forbid")
    component_type: ComponentType
    mdl_uid: Optional[uuid.UUID] = None


class CommunityLinkBaseSchema(BaseModel):
    entity_type: CatalogEntityType
    local_uid: uuid.UUID
    community_uid: Optional[uuid.UUID] = None
    link_state: str = CommunityLinkState.unlinked.value
    submission_uid: Optional[uuid.UUID] = None
    submitted_at: Optional[datetime.datetime] = None
    resolved_at: Optional[datetime.datetime] = None
    community_snapshot_id: Optional[str] = None
    local_content_hash: Optional[str] = None
    community_content_hash: Optional[str] = None


# ---------------------------------------------------------------------------
# Spec records.
class ShaftSpecBaseSchema(SpecBaseSchema):
    component_type: Literal[ComponentType.SHAFT] = ComponentType.SHAFT
    spine: int
    gpi: float = Field(gt=0)
    inner_diameter: Optional[float] = Field(None, ge=0, allow_inf_nan=False)
    outer_diameter: Optional[float] = Field(None, ge=0, allow_inf_nan=False)


class ShaftSpecCreate(ShaftSpecBaseSchema):
    model_config = ConfigDict(extra="forbid")
    gpi: RangedGpi
    inner_diameter: OptionalNonNegativeParsedFloat = None
    outer_diameter: OptionalNonNegativeParsedFloat = None


class FletchSpecBaseSchema(SpecBaseSchema):
    component_type: Literal[ComponentType.FLETCHING] = ComponentType.FLETCHING
    length_in: Optional[float] = Field(None, ge=0)
    weight_gr: float = Field(ge=0)
    center_of_gravity_in: Optional[float] = None


class FletchSpecCreate(FletchSpecBaseSchema):
    model_config = ConfigDict(extra="forbid")
    length_in: OptRangedLength = None
    weight_gr: RangedWeight
    center_of_gravity_in: OptRangedCog = None


class PointSpecBaseSchema(SpecBaseSchema):
    fit_size: FitSize = None
    component_type: Literal[ComponentType.POINT] = ComponentType.POINT
    weight_loc_in: Optional[float] = None
    external_length_in: Optional[float] = Field(None, ge=0)
    weight_gr: float = Field(ge=0)
    center_of_gravity_in: Optional[float] = None


class PointSpecCreate(PointSpecBaseSchema):
    model_config = ConfigDict(extra="forbid")
    external_length_in: OptRangedExternal = None
    weight_loc_in: OptRangedWeightLoc = None
    weight_gr: RangedWeight
    center_of_gravity_in: OptRangedCog = None


class NockSpecBaseSchema(SpecBaseSchema):
    component_type: Literal[ComponentType.NOCK] = ComponentType.NOCK
    external_length_in: Optional[float] = Field(None, ge=0)
    weight_gr: float = Field(ge=0)
    center_of_gravity_in: Optional[float] = None


class NockSpecCreate(NockSpecBaseSchema):
    model_config = ConfigDict(extra="forbid")
    external_length_in: OptRangedExternal = None
    weight_gr: RangedWeight
    center_of_gravity_in: OptRangedCog = None


class WeightSpecBaseSchema(SpecBaseSchema):
    fit_size: FitSize = None
    component_type: Literal[ComponentType.WEIGHT] = ComponentType.WEIGHT
    length_in: Optional[float] = Field(None, ge=0)
    weight_gr: float = Field(ge=0)
    center_of_gravity_in: Optional[float] = None


class WeightSpecCreate(WeightSpecBaseSchema):
    model_config = ConfigDict(extra="forbid")
    length_in: OptRangedLength = None
    weight_gr: RangedWeight
    center_of_gravity_in: OptRangedCog = None


class WrapSpecBaseSchema(SpecBaseSchema):
    component_type: Literal[ComponentType.WRAP] = ComponentType.WRAP
    length_in: float = Field(0.0, ge=0)
    weight_gr: float = Field(ge=0)
    width: str

    @field_validator("width")
    @classmethod
    def _validate_width(cls, v: str) -> str:
        v = v.strip().lower()
        return v or "unknown"


class WrapSpecCreate(WrapSpecBaseSchema):
    model_config = ConfigDict(extra="forbid")
    length_in: RangedLength
    weight_gr: RangedWeight


def shaft_fitted(kind: ComponentType, with_weight_loc: bool):
    """The base schema and Create form of one shaft-fitted kind."""
    base_ns = {
        "__annotations__": {
            "component_type": Literal[kind],
            "fit_size": FitSize,
        },
        "component_type": kind,
        "fit_size": None,
    }
    ann = base_ns["__annotations__"]
    if with_weight_loc:
        ann["weight_loc_in"] = Optional[float]
        base_ns["weight_loc_in"] = None
    ann["external_length_in"] = Optional[float]
    base_ns["external_length_in"] = Field(None, ge=0)
    ann["weight_gr"] = float
    base_ns["weight_gr"] = Field(ge=0)
    ann["center_of_gravity_in"] = Optional[float]
    base_ns["center_of_gravity_in"] = None
    ann["shaft"] = str

    def _validate_shaft(cls, value: str) -> str:
        return normalize_shaft(value)

    base_ns["_validate_shaft"] = field_validator("shaft")(classmethod(_validate_shaft))
    names = {
        ComponentType.NOCK_BUSHING: "NockBushing",
        ComponentType.POINT_ADAPTER: "PointAdapter",
        ComponentType.FRONT_COLLAR: "FrontCollar",
        ComponentType.NOCK_COLLAR: "NockCollar",
    }
    base = type(f"{names[kind]}SpecBaseSchema", (SpecBaseSchema,), base_ns)
    create_ns = {"__annotations__": {}, "model_config": ConfigDict(extra="forbid")}
    cann = create_ns["__annotations__"]
    if with_weight_loc:
        cann["weight_loc_in"] = OptRangedWeightLoc
        create_ns["weight_loc_in"] = None
    cann["external_length_in"] = OptRangedExternal
    create_ns["external_length_in"] = None
    cann["weight_gr"] = RangedWeight
    cann["center_of_gravity_in"] = OptRangedCog
    create_ns["center_of_gravity_in"] = None
    create = type(f"{names[kind]}SpecCreate", (base,), create_ns)
    return base, create


NockBushingSpecBaseSchema, NockBushingSpecCreate = shaft_fitted(ComponentType.NOCK_BUSHING, False)
PointAdapterSpecBaseSchema, PointAdapterSpecCreate = shaft_fitted(ComponentType.POINT_ADAPTER, True)
FrontCollarSpecBaseSchema, FrontCollarSpecCreate = shaft_fitted(ComponentType.FRONT_COLLAR, False)
NockCollarSpecBaseSchema, NockCollarSpecCreate = shaft_fitted(ComponentType.NOCK_COLLAR, False)

BASES = [ManufacturerBaseSchema, ModelBaseSchema, SpecBaseSchema, CommunityLinkBaseSchema]
SPECS = [
    (ShaftSpecBaseSchema, ShaftSpecCreate),
    (FletchSpecBaseSchema, FletchSpecCreate),
    (PointSpecBaseSchema, PointSpecCreate),
    (NockSpecBaseSchema, NockSpecCreate),
    (WeightSpecBaseSchema, WeightSpecCreate),
    (WrapSpecBaseSchema, WrapSpecCreate),
    (NockBushingSpecBaseSchema, NockBushingSpecCreate),
    (PointAdapterSpecBaseSchema, PointAdapterSpecCreate),
    (FrontCollarSpecBaseSchema, FrontCollarSpecCreate),
    (NockCollarSpecBaseSchema, NockCollarSpecCreate),
]
MODELS = {cls.__name__: cls for cls in BASES + [c for pair in SPECS for c in pair]}
assert len(MODELS) == 24


# ---------------------------------------------------------------------------
# Contexts and encoding.
NARROW = [1.0, 100.0, -1.0, 1.0, 1.0, 5.0, 0.5, 3.0, -1.0, 0.5, 5.0, 10.0]
NEGATIVE = [-50.0, 350.0, -5.0, 5.0, -2.0, 10.0, -1.0, 10.0, -3.0, 1.0, 0.0, 20.0]
TINY_HUGE = [0.0001, 1e16, -5.0, 5.0, 0.0001, 1e16, 0.0001, 1e16, -3.0, 1.0, 0.0001, 1e16]


def context_of(c: Any) -> Any:
    if c == "none":
        return None
    if c == "text":
        return "validation_policy"
    if c == "empty":
        return {}
    if c == "wrong":
        return {"validation_policy": dict(zip(FIELD_OF_KEY.values(), NARROW))}
    if c == "default":
        return {"validation_policy": default_policy()}
    if c == "derived":
        return {"validation_policy": default_policy(DerivedPolicy)}
    assert c[0] == "policy"
    return {"validation_policy": CatalogValidationPolicy(*c[1])}


enc = encode


def ctx_repr(ctx: Optional[dict]) -> Optional[str]:
    if ctx is None:
        return None
    return repr({k: (str(v) if isinstance(v, Exception) else v) for k, v in ctx.items()})


def entries_of(e: ValidationError) -> list:
    return [
        {
            "type": item["type"],
            "loc": list(item["loc"]),
            "msg": item["msg"],
            "input": repr(item["input"]),
            "ctx": ctx_repr(item.get("ctx")),
        }
        for item in e.errors(include_url=False)
    ]


def unknown_keys_last(entries: list, text: str) -> tuple:
    """JSON-mode entries with the unknown keys after the field entries."""
    order = [i for i, x in enumerate(entries) if x["type"] != "extra_forbidden"] + \
            [i for i, x in enumerate(entries) if x["type"] == "extra_forbidden"]
    if order == list(range(len(entries))):
        return entries, text
    lines = text.split("\n")
    head, blocks = lines[0], []
    for line in lines[1:]:
        if line.startswith(" ") and blocks:
            blocks[-1].append(line)
        else:
            blocks.append([line])
    assert len(blocks) == len(entries)
    return [entries[i] for i in order], "\n".join([head] + ["\n".join(blocks[i]) for i in order])


def run_case(model: str, mode: str, data: Any, context: Any) -> dict:
    cls = MODELS[model]
    case = {"model": model, "mode": mode, "context": context}
    if mode == "json":
        case["input"] = data if isinstance(data, str) else {"$bytes": data.hex()}
    else:
        case["input"] = enc(data)
    try:
        if mode == "json":
            m = cls.model_validate_json(data, context=context_of(context))
        else:
            m = cls.model_validate(data, context=context_of(context))
    except ValidationError as e:
        entries, text = entries_of(e), str(e)
        if mode == "json":
            entries, text = unknown_keys_last(entries, text)
        case.update(ok=False, title=e.title, errors=entries, str=text)
        return case
    case.update(ok=True, repr=repr(m), python=repr(m.model_dump()), json=m.model_dump_json())
    return case


# ---------------------------------------------------------------------------
# The corpus.
U = "0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d"
U7 = "01890a5d-ac96-774b-bcce-b302099a8057"
BIG = "1" + "0" * 400

# A valid input of each spec kind (JSON values), with every field given.
FULL = {
    "shaft": {"component_type": "shaft", "mdl_uid": U, "spine": 400, "gpi": "8.5", "inner_diameter": "0.246",
              "outer_diameter": 0.3},
    "fletching": {"component_type": "fletching", "mdl_uid": None, "length_in": "2.5", "weight_gr": "7",
                  "center_of_gravity_in": -0.5},
    "point": {"component_type": "point", "mdl_uid": U7, "fit_size": " 8-32 ", "weight_loc_in": "-1,0",
              "external_length_in": 0.75, "weight_gr": "100", "center_of_gravity_in": "0.25"},
    "nock": {"component_type": "nock", "external_length_in": "0.3", "weight_gr": 9.5, "center_of_gravity_in": None},
    "weight": {"component_type": "weight", "fit_size": "5/16", "length_in": 1, "weight_gr": "25",
               "center_of_gravity_in": 0},
    "wrap": {"component_type": "wrap", "length_in": "4", "weight_gr": "3.5", "width": "  Wide Blue "},
    "nock_bushing": {"component_type": "nock_bushing", "fit_size": "G", "external_length_in": None,
                     "weight_gr": "11", "center_of_gravity_in": "0.1", "shaft": " X10 "},
    "point_adapter": {"component_type": "point_adapter", "fit_size": "HIT", "weight_loc_in": "0.5",
                      "external_length_in": "1", "weight_gr": 40, "center_of_gravity_in": 0.2, "shaft": "ACE"},
    "front_collar": {"component_type": "front_collar", "fit_size": "0.166", "external_length_in": 0.2,
                     "weight_gr": "12,5", "shaft": "FMJ 5mm"},
    "nock_collar": {"component_type": "nock_collar", "weight_gr": 5, "shaft": "n/a"},
}
MINIMAL = {
    "shaft": {"spine": 350, "gpi": 9},
    "fletching": {"weight_gr": 7},
    "point": {"weight_gr": 100},
    "nock": {"weight_gr": 9},
    "weight": {"weight_gr": 25},
    "wrap": {"weight_gr": 3, "length_in": 4, "width": ""},
    "nock_bushing": {"weight_gr": 11, "shaft": "x"},
    "point_adapter": {"weight_gr": 40, "shaft": "x"},
    "front_collar": {"weight_gr": 12, "shaft": "x"},
    "nock_collar": {"weight_gr": 5, "shaft": "x"},
}

# Values tried in every measurement field (JSON texts).
MEASUREMENTS = ['"400"', "400", "350", "0", "-0.5", '"1,234.5"', '"12,5"', '"abc"', '""', '"   "', "null", "true",
                "false", '"1e-05"', "1e+17", "NaN", "Infinity", "-Infinity", '"inf"', '"nan"', BIG, '"' + BIG + '"',
                "[]", "{}", '"0x10"', '"1_000"', '" 2.5 "']
SHORT_MEASUREMENTS = ['"400"', "0", "-0.5", '"12,5"', '"abc"', '"  "', "null", "Infinity", "NaN"]
FIT_SIZES = ['" 11/32 "', '"TBD"', '" tbd "', '"Tbd"', '""', '"   "', "5", "null", '"N/A"', '"none"', '"-"', '"?"',
             '"na"', '"unknown"', '"8-32"', "true", "[]"]
TEXTS = ['"  Spine 400 "', '"   "', '""', "null", '"unknown"', '"n/a"', '"-"', "400", '"\\u03a3X"', "true"]
SPINES = ['"1,000"', '"400"', "400", "400.0", "400.5", '"400.0"', "null", "true", BIG, '"abc"', '" 500 "']
KINDS = ['"shaft"', '"nock"', '"SHAFT"', '" shaft"', '""', "null", "5", "true", '"point_adapter"', '"wrap"']
UUIDS = ['"' + U + '"', '"' + U.upper() + '"', '"{' + U + '}"', '"' + U.replace("-", "") + '"', '"urn:uuid:' + U + '"',
         '"' + U7 + '"', '"not-a-uuid"', "5", "null", '""']
TIMES = ['"2024-01-02T03:04:05"', '"2024-01-02T03:04:05Z"', '"2024-01-02T03:04:05+05:30"',
         '"2024-01-02T03:04:05.250-00:00"', "1700000000", '"2024-13-01T00:00:00"', '"x"', "null", '"2024-01-02"']
CONTEXTS = ["none", "text", "empty", "wrong", "default", "derived", ["policy", NARROW]]


def kind_of(cls) -> Optional[str]:
    f = cls.model_fields.get("component_type")
    if f is None or f.default is None or not isinstance(f.default, ComponentType):
        return None
    return f.default.value


def dumps(d: dict) -> str:
    return json.dumps(d, ensure_ascii=False)


def with_field(d: dict, name: str, text: str) -> str:
    """JSON text of `d` with the field `name` given as the JSON text `text`."""
    parts = []
    done = False
    for k, v in d.items():
        if k == name:
            parts.append(json.dumps(k) + ": " + text)
            done = True
        else:
            parts.append(json.dumps(k) + ": " + json.dumps(v))
    if not done:
        parts.append(json.dumps(name) + ": " + text)
    return "{" + ", ".join(parts) + "}"


def spec_cases(base, create) -> list:
    out = []
    kind = kind_of(base)
    full, minimal = FULL[kind], MINIMAL[kind]
    measurement_fields = [n for n, f in create.model_fields.items() if n in (
        "length_in", "weight_gr", "center_of_gravity_in", "external_length_in", "weight_loc_in", "gpi",
        "inner_diameter", "outer_diameter")]
    for cls in (base, create):
        name = cls.__name__
        default = "default" if cls is create else "none"
        # Every context on the full input and the minimal one (the base schemas read none).
        for c in (CONTEXTS if cls is create else ["none", "default"]):
            out.append(run_case(name, "json", dumps(full), c))
            out.append(run_case(name, "json", dumps(minimal), c))
        out.append(run_case(name, "json", "{}", "default"))
        # The required measurement with every value, the others with a few;
        # under narrowed policies, the bounds.
        for field in measurement_fields:
            required = create.model_fields[field].is_required()
            for text in (MEASUREMENTS if required else SHORT_MEASUREMENTS):
                out.append(run_case(name, "json", with_field(minimal, field, text), default))
            if cls is create:
                for c in ("none", "empty", ["policy", NARROW], ["policy", NEGATIVE], ["policy", TINY_HUGE]):
                    for text in ("0", '"-1"', '"1e-05"', "1e+17", "null"):
                        out.append(run_case(name, "json", with_field(minimal, field, text), c))
        if "fit_size" in cls.model_fields:
            for text in FIT_SIZES:
                out.append(run_case(name, "json", with_field(minimal, "fit_size", text), default))
        for text_field in ("shaft", "width"):
            if text_field in cls.model_fields:
                for text in TEXTS:
                    out.append(run_case(name, "json", with_field(minimal, text_field, text), default))
                out.append(run_case(name, "json", dumps({k: v for k, v in minimal.items() if k != text_field}),
                                    default))
        if "spine" in cls.model_fields:
            for text in SPINES:
                out.append(run_case(name, "json", with_field(minimal, "spine", text), default))
        for text in KINDS:
            out.append(run_case(name, "json", with_field(minimal, "component_type", text), default))
        for text in UUIDS:
            out.append(run_case(name, "json", with_field(minimal, "mdl_uid", text), default))
        # Unknown keys, several errors at once, the order of validators.
        out.append(run_case(name, "json", with_field(minimal, "zz_unknown", "1"), default))
        out.append(run_case(name, "json", '{"aa": 1, ' + with_field(minimal, "weight_gr", '"x"')[1:-1] +
                            ', "fit_size_typo": null, "width_x": 5}', default))
        if "fit_size" in cls.model_fields and "shaft" in cls.model_fields:
            out.append(run_case(name, "json", with_field(with_field_dict(minimal, "shaft", "  "), "fit_size",
                                                         '"TBD"'), default))
            out.append(run_case(name, "json", dumps({"fit_size": "n/a", "weight_gr": "x", "shaft": " ",
                                                     "center_of_gravity_in": "99"}), default))
        if kind == "wrap":
            out.append(run_case(name, "json", dumps({"length_in": "x", "weight_gr": -1, "width": None}), default))
            out.append(run_case(name, "json", dumps({"length_in": 2, "weight_gr": 3, "width": "w"}), "none"))
        # Not an object, bad JSON, bad UTF-8.
        for text in ["[1]", "null", "5", '"x"', '{"weight_gr": ', "", b'{"weight_gr": "\xff"}',
                     b'{"width": "\xc3(", "weight_gr": 1}']:
            out.append(run_case(name, "json", text, default))
        # Python values: members, UUID objects, floats JSON cannot hold, huge integers.
        py = dict(json.loads(dumps(minimal)))
        for field, v in [("component_type", ComponentType(kind)), ("component_type", ComponentType.SHAFT),
                         ("mdl_uid", uuid.UUID(U)), ("weight_gr", float("nan")), ("weight_gr", float("inf")),
                         ("weight_gr", 10**400), ("weight_gr", True), ("weight_gr", "1,234.5"),
                         ("weight_gr", 2**70), ("weight_gr", -0.0)]:
            d = dict(py)
            d[field] = v
            out.append(run_case(name, "python", d, default))
        out.append(run_case(name, "python", py, "none"))
        out.append(run_case(name, "python", py, ["policy", TINY_HUGE]))
    return out


def with_field_dict(d: dict, name: str, v: Any) -> dict:
    out = dict(d)
    out[name] = v
    return out


def base_cases() -> list:
    out = []

    def js(model, text, c="none"):
        out.append(run_case(model, "json", text, c))

    def py(model, data, c="none"):
        out.append(run_case(model, "python", data, c))

    for c in CONTEXTS:
        js("ManufacturerBaseSchema", '{"name": "Easton"}', c)
    for text in ['""', '"  "', "5", "null", "true", '"\\u00e9\\u4e2d"']:
        js("ManufacturerBaseSchema", '{"name": %s}' % text)
    js("ManufacturerBaseSchema", "{}")
    js("ManufacturerBaseSchema", '{"name": "n", "zz": 1, "normalized_name": "x"}')
    for text in ["[1]", "null", '{"name": ', b'{"name": "\xff"}']:
        js("ManufacturerBaseSchema", text)
    for kind in KINDS + ['"fletching"']:
        js("ModelBaseSchema", '{"component_type": %s, "model": "X"}' % kind)
    for text in UUIDS:
        js("ModelBaseSchema", '{"component_type": "nock", "model": "X", "mfr_uid": %s}' % text)
    js("ModelBaseSchema", '{"component_type": "nock", "model": 5, "extra": [1]}')
    js("ModelBaseSchema", "{}")
    py("ModelBaseSchema", {"component_type": ComponentType.WRAP, "model": "M", "mfr_uid": uuid.UUID(U)})
    for c in CONTEXTS:
        js("SpecBaseSchema", '{"component_type": "shaft"}', c)
    for kind in KINDS:
        js("SpecBaseSchema", '{"component_type": %s}' % kind)
    for text in UUIDS:
        js("SpecBaseSchema", '{"component_type": "nock", "mdl_uid": %s}' % text)
    js("SpecBaseSchema", '{"component_type": "nock", "zz": 1, "aa": 2}')
    js("SpecBaseSchema", '{"zz": 1, "component_type": "x", "mdl_uid": 5, "aa": 2}')
    js("SpecBaseSchema", "{}")
    py("SpecBaseSchema", {"component_type": "nock", "zz": 1, "mdl_uid": "x", "aa": 2})
    link = {"entity_type": "spec", "local_uid": U}
    for c in CONTEXTS:
        js("CommunityLinkBaseSchema", dumps(link), c)
    for text in ['"spec"', '"Spec"', '" spec"', '"manufacturer"', '"model"', "null", "3"]:
        js("CommunityLinkBaseSchema", with_field(link, "entity_type", text))
    for text in UUIDS:
        js("CommunityLinkBaseSchema", with_field(link, "local_uid", text))
        js("CommunityLinkBaseSchema", with_field(link, "community_uid", text))
    for text in ['"linked"', '"not a state"', '""', "null", "5"]:
        js("CommunityLinkBaseSchema", with_field(link, "link_state", text))
    for text in TIMES:
        js("CommunityLinkBaseSchema", with_field(link, "submitted_at", text))
    js("CommunityLinkBaseSchema", dumps({
        "entity_type": "model", "local_uid": U.upper(), "community_uid": "{" + U7 + "}", "link_state": "linked",
        "submission_uid": U7.replace("-", ""), "submitted_at": "2024-01-02T03:04:05", "resolved_at":
        "2024-01-03T00:00:00Z", "community_snapshot_id": "snap", "local_content_hash": "ab" * 32,
        "community_content_hash": None, "zz": 1}))
    js("CommunityLinkBaseSchema", '{"zz": 1}')
    js("CommunityLinkBaseSchema", dumps({"entity_type": "x", "local_uid": "y", "submitted_at": "z",
                                         "community_snapshot_id": 5, "local_content_hash": []}))
    py("CommunityLinkBaseSchema", {"entity_type": CatalogEntityType.model, "local_uid": uuid.UUID(U),
                                   "submitted_at": datetime.datetime(2024, 1, 2, 3, 4, 5),
                                   "resolved_at": datetime.datetime(2024, 1, 2, 3, 4, 5, tzinfo=datetime.timezone.utc),
                                   "link_state": CommunityLinkState.linked})
    return out


def policy_section() -> dict:
    p = default_policy()
    limits = p.to_validation_limits()
    return {
        "repr": repr(p),
        "derived_repr": repr(default_policy(DerivedPolicy)),
        "limits": [[k.value, v] for k, v in limits.items()],
        "defaults": [[k.value, v] for k, v in COMPONENT_CATALOG_VALIDATION_DEFAULTS.items()],
        "limits_equal_defaults": limits == COMPONENT_CATALOG_VALIDATION_DEFAULTS and
        list(limits) == list(COMPONENT_CATALOG_VALIDATION_DEFAULTS),
        "equal_to_derived": p == default_policy(DerivedPolicy),
        "hash": hash(p),
    }


def main() -> None:
    cases = base_cases()
    for base, create in SPECS:
        cases += spec_cases(base, create)
    doc = {
        "command": "python3 tools/gen_catalog_contracts_fixtures.py",
        "pydantic": pydantic.VERSION,
        "fields": {name: list(cls.model_fields) for name, cls in MODELS.items()},
        "policy": policy_section(),
        "cases": cases,
    }
    write_fixture(doc, default="tests/vxl_shared/contracts/catalog/fixtures/catalog_contracts.json", indent=0)


if __name__ == "__main__":
    main()
