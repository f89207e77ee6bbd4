#!/usr/bin/env python3
"""Writes the expected behaviour of the validation layer, as pydantic 2.13 shows it.

Usage: python3 tools/gen_validation_fixtures.py [OUTPUT.json]
       (default tests/core/utils/validation/fixtures/pydantic_cases.json; "-" writes to stdout)

The test records below are this script's own; tests/core/utils/validation/
declares the same records in C++ and replays every case. Each case gives the
record, the input (in the encoding of `enc`), how it is validated (a Python
value or JSON text), the validation context, and either the error (title,
entries, str() text) or the record's dumps, its repr and its set fields.

Python values that JSON cannot hold are written as one-key objects:
{"$int": "123..."}, {"$float": "nan"}, {"$bytes": "hex"}, {"$tuple": [...]},
{"$enum": ["K", "shaft"]}, {"$uuid": "..."}, {"$datetime": "iso"},
{"$date": "iso"}, {"$dict": [[key, value], ...]} (keys that are no text),
{"$set": [...]}, {"$model": [name, {set fields}]} (a record built beforehand).

Input entries order: pydantic lists unknown keys before the fields when it
validates JSON text; the layer lists them after the fields, as it does for
values. JSON cases with unknown keys are therefore fed to pydantic as the
parsed value's equivalent only where the two agree (no unknown keys), and
the unknown-key order is taken from the value path.
"""
import datetime
import enum
import json
import uuid
from typing import Any, Dict, List, Literal, Optional, Union

from json_fixtures import encode, require_pydantic, write_fixture

pydantic = require_pydantic()

from typing_extensions import Annotated  # noqa: E402
from pydantic import (  # noqa: E402
    AfterValidator,
    BaseModel,
    BeforeValidator,
    ConfigDict,
    Field,
    ValidationError,
    ValidationInfo,
    computed_field,
    field_validator,
    model_validator,
)
from pydantic_core import InitErrorDetails, PydanticCustomError  # noqa: E402,F401


# ---------------------------------------------------------------------------
# Test enumerations and records.
class K(str, enum.Enum):
    shaft = "shaft"
    nock = "nock"


class Code(str, enum.Enum):
    a = "a"
    b = "b"


class Lax(BaseModel):
    i: int = 0
    f: float = 0.0
    b: bool = False
    s: str = ""
    k: K = K.shaft
    u: Optional[uuid.UUID] = None
    dt: Optional[datetime.datetime] = None
    d: Optional[datetime.date] = None
    n: Optional[int] = None


class Strict(BaseModel):
    i: int = Field(0, strict=True)
    f: float = Field(0.0, strict=True)
    b: bool = Field(False, strict=True)
    s: str = Field("", strict=True)
    k: K = Field(K.shaft, strict=True)
    u: Optional[uuid.UUID] = Field(None, strict=True)
    dt: Optional[datetime.datetime] = Field(None, strict=True)


class Constrained(BaseModel):
    short: str = Field("", max_length=3)
    atleast: str = Field("", min_length=2)
    nonneg: int = Field(0, ge=0)
    pos: float = Field(1.0, gt=0)
    small: int = Field(0, le=10)
    below: float = Field(0.0, lt=5)
    finite: float = Field(0.0, allow_inf_nan=False)
    maybe: Optional[float] = Field(None, ge=0, allow_inf_nan=False)
    few: List[int] = Field(default_factory=list, min_length=1, max_length=2)
    lit: Literal[K.shaft] = K.shaft
    lit_int: Literal[3] = 3


class Item(BaseModel):
    model_config = ConfigDict(extra="forbid")
    id: str
    qty: Optional[int] = None


class Required(BaseModel):
    model_config = ConfigDict(extra="forbid")
    name: str
    count: int
    tags: List[str] = Field(default_factory=list)
    items: List[Item] = Field(default_factory=list)
    table: Dict[str, int] = Field(default_factory=dict)
    child: Optional[Item] = None


class Ignoring(BaseModel):
    name: str
    note: Optional[str] = None


class Shaft(BaseModel):
    model_config = ConfigDict(extra="forbid")
    component_type: Literal[K.shaft] = K.shaft
    gpi: float


class Nock(BaseModel):
    model_config = ConfigDict(extra="forbid")
    component_type: Literal[K.nock] = K.nock
    size: str = "m"


class Holder(BaseModel):
    model_config = ConfigDict(extra="forbid")
    payload: Annotated[Union[Shaft, Nock], Field(discriminator="component_type")]
    parts: List[Annotated[Union[Shaft, Nock], Field(discriminator="component_type")]] = Field(
        default_factory=list
    )


class Smart(BaseModel):
    code: Union[Code, str] = "a"
    scalar: Union[str, int, float, bool, None] = None
    context: Dict[str, Union[str, int, float, bool, None]] = Field(default_factory=dict)
    num: Union[int, float] = 0


def not_blank(v: str) -> str:
    if not v.strip():
        raise ValueError("must not be blank")
    return v


def parse_commas(v: Any) -> Any:
    if isinstance(v, str):
        return v.replace(",", "")
    return v


def at_most_100(v: float, info: ValidationInfo) -> float:
    if v > 100:
        raise ValueError(f"{v} is above 100 for {info.field_name}")
    return v


class Validated(BaseModel):
    model_config = ConfigDict(extra="forbid")
    label: Annotated[str, AfterValidator(not_blank)]
    amount: Annotated[float, BeforeValidator(parse_commas)] = 0.0
    ranged: Annotated[float, BeforeValidator(parse_commas), AfterValidator(at_most_100)] = 0.0
    flag: Optional[str] = None
    inner: Optional["Checked"] = None

    @field_validator("flag")
    @classmethod
    def _flag(cls, v: Optional[str], info: ValidationInfo) -> Optional[str]:
        if v is not None and isinstance(info.context, dict) and info.context.get("refuse") == v:
            raise ValueError(f"refused by context: {v}")
        return v

    @model_validator(mode="after")
    def _whole(self) -> "Validated":
        if self.label == "whole":
            raise ValueError("whole record refused")
        return self


class Checked(BaseModel):
    model_config = ConfigDict(extra="forbid")
    value: int = 0

    @field_validator("value")
    @classmethod
    def _value(cls, v: int, info: ValidationInfo) -> int:
        if isinstance(info.context, dict) and "limit" in info.context and v > info.context["limit"]:
            raise ValueError(f"{v} above the limit {info.context['limit']}")
        return v


Validated.model_rebuild()


class Metadata(BaseModel):
    """Drops a checked "meta" namespace before its fields."""

    model_config = ConfigDict(extra="forbid")
    text: str

    @model_validator(mode="before")
    @classmethod
    def _discard(cls, value: Any) -> Any:
        if not isinstance(value, dict) or "meta" not in value:
            return value
        meta = value["meta"]
        errors = []
        if not isinstance(meta, dict):
            errors.append(InitErrorDetails(type="dict_type", loc=("meta",), input=meta))
        else:
            for key, text in meta.items():
                if key != "note":
                    errors.append(InitErrorDetails(type="extra_forbidden", loc=("meta", str(key)), input=text))
                elif not isinstance(text, str):
                    errors.append(InitErrorDetails(type="string_type", loc=("meta", str(key)), input=text))
        if errors:
            raise ValidationError.from_exception_data("ResponseMetadata", errors)
        out = dict(value)
        del out["meta"]
        return out


class Envelope(BaseModel):
    model_config = ConfigDict(extra="forbid")
    error: Metadata


class Frozen(BaseModel):
    model_config = ConfigDict(frozen=True, extra="forbid")
    name: str
    size: int = 1


class Base(BaseModel):
    model_config = ConfigDict(extra="forbid")
    kind: K
    parent: Optional[uuid.UUID] = None
    note: str = ""


class Derived(Base):
    extra_field: int = 0
    parent: uuid.UUID
    kind: Literal[K.nock] = K.nock


class WithComputed(BaseModel):
    name: str
    when: Optional[datetime.datetime] = None
    uid: Optional[uuid.UUID] = None
    ratio: float = 0.5
    kind: K = K.shaft
    tags: List[str] = Field(default_factory=list)

    @computed_field
    @property
    def normalized(self) -> str:
        return self.name.strip().lower()


class Times(BaseModel):
    dt: Optional[datetime.datetime] = None
    d: Optional[datetime.date] = None
    u: Optional[uuid.UUID] = None


class Floats(BaseModel):
    x: float = 0.0
    xs: List[float] = Field(default_factory=list)
    anything: Any = None


class A1(BaseModel):
    x: int = 0


class A2(BaseModel):
    x: int = 0
    y: int = 0


class B1(BaseModel):
    a: A1 = A1()


class B2(BaseModel):
    a: A2 = A2()


class Unions(BaseModel):
    """Smart unions of records: the member setting the most fields wins."""

    pick: Optional[Union[A1, A2]] = None
    back: Union[A2, A1] = A2()
    nested: Optional[Union[B1, B2]] = None
    mixed: Union[int, A1, A2] = 0


MODELS = {
    cls.__name__: cls
    for cls in [
        Lax, Strict, Constrained, Item, Required, Ignoring, Holder, Smart, Validated,
        Checked, Metadata, Envelope, Frozen, Base, Derived, WithComputed, Times, Floats,
        A1, A2, B1, B2, Unions,
    ]
}


# ---------------------------------------------------------------------------
# Encoding of Python values.
enc = encode


def ctx_repr(ctx: Optional[dict]) -> Optional[str]:
    if ctx is None:
        return None
    return repr({k: (str(v) if isinstance(v, Exception) else v) for k, v in ctx.items()})


def entries_of(e: ValidationError) -> list:
    out = []
    for item in e.errors(include_url=False):
        out.append(
            {
                "type": item["type"],
                "loc": list(item["loc"]),
                "msg": item["msg"],
                "input": repr(item["input"]),
                "ctx": ctx_repr(item.get("ctx")),
            }
        )
    return out


DUMP_OPTIONS = [
    {},
    {"exclude_unset": True},
    {"exclude_none": True},
]


def raised_or(dump) -> str:
    """The dump's text, or "!Type: message" of what it raised."""
    try:
        return dump()
    except (ValueError, TypeError) as e:
        return f"!{type(e).__name__}: {e}"


def nested(depth: int, kind: str) -> Any:
    v: Any = [] if kind == "list" else {}
    for _ in range(depth - 1):
        v = [v] if kind == "list" else {"k": v}
    return v


def deep_dumps() -> list:
    """JSON dumps of an `Any` field holding containers nested `depth` deep."""
    out = []
    for kind in ("list", "dict"):
        for depth in (255, 256, 100000):
            m = Floats(anything=nested(depth, kind))
            out.append({"kind": kind, "depth": depth, "json": raised_or(m.model_dump_json),
                        "json_mode": raised_or(lambda: len(repr(m.model_dump(mode="json"))))})
    return out


def deep_tags() -> list:
    """A union tag holding lists nested `depth` deep: too deep to print, it is
    shown as pydantic shows what it cannot print."""
    out = []
    for depth in (10, 1500, 100000):
        try:
            Holder.model_validate({"payload": {"component_type": nested(depth, "list")}})
        except ValidationError as e:
            out.append({"depth": depth, "str": str(e), "tag": e.errors()[0]["ctx"]["tag"]})
    return out


def run_assign(model: str, data: Any, name: str, value: Any) -> dict:
    """Assignment to a field of a validated record (mode "assign")."""
    m = MODELS[model].model_validate(data)
    case = {"model": model, "mode": "assign", "context": None, "input": enc(data), "field": name,
            "value": enc(value)}
    try:
        setattr(m, name, value)
    except ValidationError as e:
        case["ok"] = False
        case["title"] = e.title
        case["errors"] = entries_of(e)
        case["str"] = str(e)
        return case
    case["ok"] = True
    case["repr"] = repr(m)
    case["fields_set"] = [n for n in type(m).model_fields if n in m.model_fields_set]
    case["dumps"] = []
    return case


def run_case(model: str, mode: str, data: Any, context: Any = None, exclude: Optional[List[str]] = None) -> dict:
    cls = MODELS[model]
    case = {"model": model, "mode": mode, "context": enc(context)}
    if mode == "json":
        case["input"] = data
    else:
        case["input"] = enc(data)
    try:
        if mode == "json":
            m = cls.model_validate_json(data, context=context)
        else:
            m = cls.model_validate(data, context=context)
    except ValidationError as e:
        case["ok"] = False
        case["title"] = e.title
        case["errors"] = entries_of(e)
        case["str"] = str(e)
        return case
    case["ok"] = True
    case["repr"] = repr(m)
    case["fields_set"] = [n for n in type(m).model_fields if n in m.model_fields_set]
    dumps = []
    for opts in DUMP_OPTIONS:
        dumps.append(
            {
                "options": opts,
                "python": repr(m.model_dump(**opts)),
                "json_mode": raised_or(lambda: json.dumps(enc(m.model_dump(mode="json", **opts)))),
                "json_mode_repr": raised_or(lambda: repr(m.model_dump(mode="json", **opts))),
                "json": raised_or(lambda: m.model_dump_json(**opts)),
            }
        )
    if exclude:
        dumps.append(
            {
                "options": {"exclude": exclude},
                "python": repr(m.model_dump(exclude=set(exclude))),
                "json_mode": json.dumps(enc(m.model_dump(mode="json", exclude=set(exclude)))),
                "json_mode_repr": repr(m.model_dump(mode="json", exclude=set(exclude))),
                "json": m.model_dump_json(exclude=set(exclude)),
            }
        )
    if any(True for _ in type(m).model_computed_fields):
        dumps.append(
            {
                "options": {"exclude_computed_fields": True},
                "python": repr(m.model_dump(exclude_computed_fields=True)),
                "json_mode": json.dumps(enc(m.model_dump(mode="json", exclude_computed_fields=True))),
                "json_mode_repr": repr(m.model_dump(mode="json", exclude_computed_fields=True)),
                "json": m.model_dump_json(exclude_computed_fields=True),
            }
        )
    case["dumps"] = dumps
    return case


U = "12345678-1234-5678-1234-567812345678"


def cases() -> list:
    out = []

    def py(model, data, context=None, exclude=None):
        out.append(run_case(model, "python", data, context, exclude))

    def js(model, text, context=None, exclude=None):
        out.append(run_case(model, "json", text, context, exclude))

    # int
    for v in ["12.5", "0x10", "\uff11\uff12", "12.0", " 1_0 ", "1_000", "-7", "+3", "", " ", "1e3", "00012",
              12.5, 1e19, -1e19, 3.0, float("nan"), float("inf"), None, True, False, 2**70, -(2**63),
              b"12", [1], {"a": 1}, Code.a, "9" * 30]:
        py("Lax", {"i": v})
    # float
    for v in ["1,5", "\uff11\uff12", "1_e5", "1e5", " 2.5 ", "inf", "-Infinity", "nan", "NaN", "1e400", "",
              "0x1p3", "1_000.5", 3, True, None, 2**70, b"1.5", "abc", Code.a]:
        py("Lax", {"f": v})
    # bool
    for v in ["1.0", 2, "0", "1", "f", "t", "n", "y", "no", "on", "off", "yes", "true", "false", "TRUE",
              "Yes", "OFF", 0, 1, 0.5, 1.0, 0.0, None, "", " true", b"true", Code.a]:
        py("Lax", {"b": v})
    # str
    for v in [5, b"x", b"\xff", Code.a, K.nock, None, 1.5, True, ["a"], "\u00e9\U0001F600", "x" * 100]:
        py("Lax", {"s": v})
    # enum
    for v in ["A", "shaft", "nock", K.nock, Code.a, "Shaft", " shaft", 1, None, b"shaft"]:
        py("Lax", {"k": v})
    # uuid
    for v in ["xyz", U, U.replace("-", ""), "{" + U + "}", "urn:uuid:" + U, U.upper(), uuid.UUID(U),
              bytes(range(16)), "12345678-1234-5678-1234-56781234567", "12345678-1234-5678-1234-5678123456789",
              "1234567g-1234-5678-1234-567812345678", "12345678x1234-5678-1234-567812345678", 5, "", None,
              U + " ", "12345678123456781234567812345678", "a" * 33]:
        py("Lax", {"u": v})
    # datetime
    for v in ["2024-01-02T03:04:05", "2024-01-02T03:04:05Z", "2024-01-02 03:04:05+00:00", "2024-01-02t03:04:05",
              "2024-01-02_03:04:05", "2024-01-02T03:04:05.5", "2024-01-02T03:04:05,25", "2024-01-02T03:04:05-00:00",
              "2024-01-02T03:04:05+05:30", "2024-01-02T03:04:05.123456789", "2024-01-02", " 2024-01-02T03:04:05",
              "2024-01-02T03:04:05 ", "2024-13-02T03:04:05", "2024-02-30T03:04:05", "2024-01-02T25:04:05",
              "2024-01-02T03:04", "2024-01-02T03:04:05+2", "20240102T030405", "x", "", 0, 1700000000,
              1700000000.5, 2e10, 2.5e10, 1700000000000, -1, "1700000000", True, None,
              datetime.datetime(2024, 1, 2, 3, 4, 5), datetime.date(2024, 1, 2),
              "2024-01-02T03:04:05+24:00", "2024-01-02T03:04:60", "2024-01-02T03:04:05.", "0000-01-01T00:00:00",
              "2024-01-02T03:04:05+0530", "2024-01-02T03:04:05.000000Z"]:
        py("Lax", {"dt": v})
    # date
    for v in ["2024-01-02", "2024-1-2", "2024-01-02T00:00:00", "2024-01-02T03:00:00", 0, 1700000000 - 1700000000 % 86400,
              1700000000, "x", None, datetime.datetime(2024, 1, 2), datetime.date(2024, 1, 2), "2024-02-30"]:
        py("Lax", {"d": v})
    py("Lax", {"n": None})
    py("Lax", {"n": "5"})
    py("Lax", {})
    py("Lax", {"i": "x", "f": "y", "b": "z", "s": 1, "k": "q", "u": "v", "dt": "w", "d": "e", "n": "r"})
    py("Lax", [1, 2])
    py("Lax", "text")
    py("Lax", None)
    py("Lax", 5)
    # strict
    for field, vals in {
        "i": ["1", 1.0, True, 5, 2**70],
        "f": [1, "1.5", True, 1.5],
        "b": [1, "true", True],
        "s": [b"x", Code.a, 5, "ok"],
        "k": ["shaft", K.nock, Code.a],
        "u": [U, uuid.UUID(U)],
        "dt": ["2024-01-02T03:04:05", 1700000000, datetime.datetime(2024, 1, 2, 3, 4, 5)],
    }.items():
        for v in vals:
            py("Strict", {field: v})
    for field, text in [("i", '"1"'), ("i", "1.0"), ("i", "true"), ("f", "1"), ("f", '"1.5"'), ("b", "1"),
                        ("s", "5"), ("k", '"shaft"'), ("k", '"A"'), ("u", '"' + U + '"'),
                        ("dt", '"2024-01-02T03:04:05Z"'), ("dt", "1700000000")]:
        js("Strict", '{"%s": %s}' % (field, text))
    # constraints
    for field, v in [("short", "abcd"), ("short", "\u00e9\u00e9\u00e9"), ("short", "\u00e9\u00e9\u00e9\u00e9"),
                     ("atleast", "a"), ("nonneg", -1), ("nonneg", 0), ("pos", 0), ("pos", 0.0), ("pos", -1),
                     ("small", 11), ("below", 5), ("finite", float("inf")), ("finite", float("nan")),
                     ("finite", "inf"), ("maybe", None), ("maybe", -0.5), ("maybe", float("inf")),
                     ("few", []), ("few", [1, 2, 3]), ("few", [1, "x", 3]), ("few", (1, 2)), ("few", "12"),
                     ("few", {1, 2}), ("few", {"a": 1}), ("lit", "shaft"), ("lit", K.shaft), ("lit", "nock"),
                     ("lit", K.nock), ("lit", Code.a), ("lit_int", 3), ("lit_int", 4), ("lit_int", "3"),
                     ("lit_int", True), ("lit_int", 3.0), ("lit_int", 2**64), ("pos", float("nan"))]:
        py("Constrained", {field: v})
    js("Constrained", '{"finite": NaN}')
    js("Constrained", '{"finite": Infinity}')
    js("Constrained", '{"pos": -Infinity}')
    js("Constrained", '{"lit_int": 3.0}')
    js("Constrained", '{"lit_int": 18446744073709551616}')
    js("Constrained", '{"lit": "nock"}')
    # required, missing, extra, nesting
    py("Required", {})
    py("Required", {"name": "n", "count": 1})
    py("Required", {"name": "n", "count": 1, "zzz": 1, "aaa": 2})
    py("Required", {"zzz": 1, "name": 5, "aaa": 2})
    py("Required", {"name": "n", "count": 1, "tags": ["a", 5, None], "items": [{"id": "x"}, {"qty": "q", "z": 1}, 5]})
    py("Required", {"name": "n", "count": 1, "table": {"a": 1, "b": "x", "c": None}})
    py("Required", {"name": "n", "count": 1, "table": {1: 1}})
    py("Required", {"name": "n", "count": 1, "table": [1]})
    py("Required", {"name": "n", "count": 1, "child": {"id": "c", "qty": 2}, "items": [Item(id="built")]})
    py("Required", {"name": "n", "count": 1, "child": Item(id="built", qty=3)})
    py("Required", {"name": "n", "count": 1, "child": 5})
    py("Required", {"name": "n", "count": 1, "child": [1]})
    py("Required", {"name": "n", "count": 1, "items": "x"})
    py("Required", {"name": "n", "count": 1, "items": ({"id": "t"},)})
    js("Required", '{"name": "n", "count": 1, "tags": ["\\u00e9", "\\ud83d\\ude00"], "table": {"a": 1, "a": 2}}')
    js("Required", '{"name": "n", "count": 1, "items": [{"id": "x", "qty": 1}], "child": null}')
    js("Required", '{"name": "n", "count": 1, "items": [5], "child": [], "tags": {}}')
    js("Required", "[1, 2]")
    js("Required", '"text"')
    js("Required", "null")
    js("Required", '{"name": "n", "count": 1}')
    for bad in ['{"name": "n", "count": 1', '{"name": "n", "count": 1,', '{"name": "n" "count": 1}', '{"name": }',
                '{"name": "n", "count": 1} x', '{"name": "n\\q"}', '{"name": "\\ud800"}', '{"name": "\\udc00x"}',
                '{"name": "\\u12"}', '{"name": "a\x01"}', '{name: 1}', '', ' ', '[', '{"a": [1, 2}', '{"a": tru}',
                '{"a": 01}', '{"a": 1.}', '{"a": -}', '{"a": 1e}', '{"name": "n", "count": 1,}', '{"a": [1,]}',
                '\n\n  {"a": x}', '{"a": "\\ud83d\\u0041"}', '{"a": nan}', '{"a": +1}', '{"a": .5}',
                '{"a": "\\uD83D"}', '{"a": Infinit}', '{"a": "x']:
        js("Required", bad)
    js("Required", '{"name": "n", "count": 1e400}')
    js("Required", '{"name": "n", "count": 123456789012345678901234567890}')
    js("Required", '{"name": "n", "count": 1' + "0" * 5000 + "}")
    js("Required", '{"name": "n", "count": -1' + "0" * 4300 + "}")
    js("Required", '{"name": "n", "count": 1' + "0" * 4299 + "}")
    js("Required", '{"name": "n", "count": "1' + "0" * 5000 + '"}')
    js("Required", '{"name": "\u00e9\u4e2d", "count": 1, "tags": ["' + "\u00e9" * 60 + '"], "zz": "' + "\u00e9" * 60 + '"}')
    js("Required", '{"name": "n", "count": 1.0}')
    js("Required", '{"name": "n", "count": 1.5}')
    js("Required", '{"name": "n", "count": "7"}')
    js("Required", '{"name": "n", "count": -0}')
    js("Required", '{"name": "n", "count": 1E2}')
    js("Required", "[" * 300 + "]" * 300)
    js("Required", '{"name": "n", "count": 1, "tags": ' + "[" * 250 + "]" * 250 + "}")
    py("Ignoring", {"name": "n", "other": 1, "note": None})
    py("Ignoring", {"other": 1})
    js("Ignoring", '{"name": "n", "other": {"deep": [1, 2]}}')
    # tagged unions
    py("Holder", {"payload": {"component_type": "shaft", "gpi": "7.5"}})
    py("Holder", {"payload": {"component_type": K.nock}})
    py("Holder", {"payload": {"gpi": 1}})
    py("Holder", {"payload": {"component_type": "SHAFT", "gpi": 1}})
    py("Holder", {"payload": {"component_type": "shaft", "gpi": "x", "zz": 1}})
    py("Holder", {"payload": {"component_type": 5}})
    py("Holder", {"payload": 5})
    py("Holder", {"payload": None})
    py("Holder", {"payload": Shaft(gpi=1.0)})
    py("Holder", {"payload": Nock(size="s")})
    py("Holder", {"payload": {"component_type": "nock"}, "parts": [{"component_type": "shaft", "gpi": 1},
                                                                    {"component_type": "nock", "size": 3}, {}]})
    js("Holder", '{"payload": {"component_type": "shaft", "gpi": 2}}')
    js("Holder", '{"payload": {"component_type": "x"}}')
    # smart unions
    for v in ["rate_limited", "a", Code.b, 5, None, 1.5, b"a"]:
        py("Smart", {"code": v})
    for v in ["rate_limited", True, 1, 1.5, None, [1], "1", 2**70]:
        py("Smart", {"scalar": v})
    py("Smart", {"context": {"s": "x", "i": 1, "f": 1.0, "b": True, "n": None}})
    py("Smart", {"context": {"o": {"x": 1}}})
    py("Smart", {"context": {"l": [1]}})
    for v in [1, 1.5, "1", "1.5", True, "x"]:
        py("Smart", {"num": v})
    js("Smart", '{"code": "a", "scalar": true, "context": {"s": "x", "i": 1, "f": 1.0, "b": false, "n": null}, "num": 2.0}')
    js("Smart", '{"code": 5, "scalar": {}}')
    js("Smart", '{"scalar": "rate_limited", "num": "1"}')
    # validators and context
    py("Validated", {"label": "ok", "amount": "1,234.5"})
    py("Validated", {"label": "  "})
    py("Validated", {"label": "whole"})
    py("Validated", {"label": "  ", "amount": "x", "zz": 1})
    py("Validated", {"label": "ok", "flag": "no"}, context={"refuse": "no"})
    py("Validated", {"label": "ok", "flag": "no"}, context=None)
    py("Validated", {"label": "ok", "flag": "no"}, context="not a dict")
    py("Validated", {"label": "ok", "inner": {"value": 7}}, context={"limit": 5})
    py("Validated", {"label": "ok", "inner": {"value": 3}}, context={"limit": 5})
    py("Validated", {"label": "whole", "inner": {"value": 9}}, context={"limit": 5})
    py("Validated", {"label": 5})
    py("Validated", {"label": "ok", "ranged": "1,000"})
    py("Validated", {"label": "ok", "ranged": "9,9"})
    py("Validated", {"label": "ok", "ranged": None})
    py("Validated", {"label": "ok", "ranged": "x,y"})
    js("Validated", '{"label": "ok", "amount": "2,5", "inner": {"value": 9}}', context={"limit": 5})
    py("Checked", {"value": 9}, context={"limit": 5})
    py("Metadata", {"text": "t", "meta": {"note": "n"}})
    py("Metadata", {"text": 5, "meta": {"note": 1, "other": "x", 7: "y"}, "zz": 1})
    py("Metadata", {"text": 5, "meta": None})
    py("Metadata", "not a mapping")
    py("Envelope", {"error": {"text": "t", "meta": {"other": 1}}})
    py("Envelope", {"error": {"text": "t", "meta": {"note": "n"}}})
    py("Envelope", {"error": None})
    py("Envelope", {"error": {"text": 1}, "meta": {}})
    # frozen
    py("Frozen", {"name": "a"})
    py("Frozen", {"name": "a", "size": "2"})
    out.append(run_assign("Frozen", {"name": "a"}, "size", 2))
    out.append(run_assign("Frozen", {"name": "a"}, "name", "b" * 60))
    out.append(run_assign("Ignoring", {"name": "a"}, "note", "n"))
    # derivation
    py("Base", {"kind": "shaft"})
    py("Derived", {"parent": U})
    py("Derived", {"kind": "shaft", "note": 1, "extra_field": "x"})
    py("Derived", {"kind": "nock", "parent": None, "zz": 0})
    py("Derived", {"parent": U, "kind": "nock", "note": "n", "extra_field": 2})
    # dumps and computed fields
    py("WithComputed", {"name": " Hello ", "when": "2024-01-02T03:04:05Z", "uid": U.upper(), "kind": "nock",
                        "tags": ["\u00e9", "x"]}, exclude=["uid", "normalized"])
    py("WithComputed", {"name": "A", "when": "2024-01-02T03:04:05.123+05:30"}, exclude=["name"])
    py("WithComputed", {"name": "A", "when": datetime.datetime(2024, 1, 2, 3, 4, 5, 600), "ratio": 1e-7})
    py("WithComputed", {"name": "A", "when": None, "ratio": 0.00001})
    py("WithComputed", {"name": "A", "ratio": 1e16})
    py("WithComputed", {"name": "A", "ratio": 123456789012345680.0})
    py("WithComputed", {"name": "A", "ratio": float("inf")})
    py("WithComputed", {"name": "A", "ratio": float("nan")})
    py("WithComputed", {"name": "A", "ratio": -0.0})
    py("WithComputed", {"name": "A", "ratio": 1.5e300})
    py("WithComputed", {"name": "\u00e9\u4e2d\U0001F600\x01\x7f\"\\/", "ratio": 0.1})
    py("WithComputed", {"name": "A", "ratio": 2**60})
    py("WithComputed", {"name": "A", "ratio": 5e-324})
    py("WithComputed", {"name": "A", "ratio": 0.0001})
    py("WithComputed", {"name": "A", "ratio": 1e15})
    py("WithComputed", {"name": "A", "ratio": 1.2345678901234567e-5})
    py("Times", {"dt": "2024-01-02T03:04:05-00:00", "d": "2024-01-02", "u": "{" + U.upper() + "}"})
    py("Times", {"dt": "2024-01-02T03:04:05.000100+01:00"})
    py("Times", {"dt": "2024-01-02T03:04:05+00:00:30"})
    py("Times", {"dt": 1700000000123, "u": bytes(range(16))})
    py("Times", {"dt": -1700000000.25})
    py("Times", {"dt": "2024-01-02T03:04:05.1234567"})
    py("Times", {"dt": "2024-01-02T03:04:05+23:59"})
    py("Times", {"dt": "2024-01-02T03:04:05+00:00:60"})
    js("Times", '{"dt": "2024-01-02T03:04:05.5Z", "u": "urn:uuid:' + U + '"}')
    js("Floats", '{"x": 1e400, "xs": [NaN, Infinity, -Infinity, 1e-7, 0.00001, 1e16, 123456789012345678901234567890], "anything": {"a": [1, 2.5, "x", null, true]}}')
    js("Floats", '{"x": -1e400, "anything": 123456789012345678901234567890}')
    py("Floats", {"x": 1, "xs": [1, "2", True], "anything": {"k": (1, 2)}})
    js("Floats", '{"xs": [1.0, 2, "3.5"], "x": "1e400"}')
    # smart unions of records score the fields each member sets, nested records included
    for data in [{"pick": {"x": 1, "y": 2}}, {"pick": {"x": 1}}, {"pick": {}}, {"pick": {"x": 1, "y": "q"}},
                 {"pick": {"x": "1", "y": 2}}, {"back": {"x": 1}}, {"back": {"x": 1, "y": 2}}, {"back": {}},
                 {"nested": {"a": {"x": 1, "y": 2}}}, {"nested": {"a": {"x": 1}}}, {"nested": {}},
                 {"nested": {"a": {"y": 2}}}, {"mixed": {"y": 2}}, {"mixed": "5"}, {"mixed": {"x": "q"}},
                 {"pick": A1(x=3)}, {"pick": A2(x=1, y=2)}, {"pick": {"x": 1, "y": 2, "z": 3}}, {"pick": 5},
                 {"nested": {"a": A1(x=1)}}, {"pick": {"x": 1, "y": 2}, "nested": {"a": {"y": 2}}, "mixed": {"x": 1}}]:
        py("Unions", data)
    js("Unions", '{"pick": {"x": 1, "y": 2}, "back": {"x": 3}, "nested": {"a": {"y": 2}}, "mixed": {"x": 1, "y": 1}}')
    js("Unions", '{"pick": {"x": "1"}, "mixed": 7}')
    # JSON-mode dumps of Any: keys become text, inf and nan None; bytes must be UTF-8
    for anything in [{1: 2, 2.5: 3, None: 4, True: 5}, [float("nan"), float("inf"), -float("inf")],
                     {float("nan"): 1, None: 2}, {(1, "a", (2, 3)): 1, (): 2}, {1e-7: 1, 1e16: 2, -0.0: 3, 2**70: 4},
                     {False: 1, K.nock: 2, uuid.UUID(U): 3, datetime.date(2024, 1, 2): 4}, {b"ab": 1},
                     b"\xff", b"ab\xe2\x82", b"ab\xe2\x82x", b"\xed\xa0\x80", {b"\xff": 1},
                     {"k": {1.5: [{None: float("-inf")}]}}]:
        py("Floats", {"anything": anything})
    # float timestamps are rounded to the microsecond; out of range on either side
    for v in [1700000000.1234567, 0.1234567, 1e-07, 5e-07, 1700000000123.4568, -1700000000123.4568, 0.9999995,
              -0.1234567, 20000000000.5, -20000000000.5, 20000000001.5, 253402300799999.9, 253402300800000,
              253402300799999, -62135596800000, -62135596800001, -62167219200001, 2**63, 2**63 - 1, -(2**63),
              -(2**63) - 1, 2**64, -(2**70), 1e19, -1e19, 2e16, -1e17, 9.3e18, float("inf"), -float("inf"),
              1e300, "1700000000.1234567", "0.1234567", "1700000000.9999999"]:
        py("Lax", {"dt": v})
    for v in [1700000000.1234567, 86400.0000001, 1e-7, 2**63, -(2**64), 1e19, 2e16, 253402300800]:
        py("Lax", {"d": v})
    for text in ["1700000000.1234567", "1e-07", "1700000000123.4568", "9223372036854775808", "1e19", "2e16",
                 "-2e16", "-9223372036854775809"]:
        js("Lax", '{"dt": %s}' % text)
    js("Lax", '{"d": 9223372036854775808}')
    js("Lax", '{"d": 1e19}')
    # keys that are no text, where extra keys are forbidden
    py("Item", {"id": "a", 1: "x", (2, 3): "y"})
    py("Required", {"name": "n", "count": 1, "child": {5: 1, "id": "c"}})
    py("Required", {"name": "n", "count": 1, "items": [{"id": "x"}, {None: 1, "id": "y"}]})
    py("Ignoring", {"name": "n", 1: 2})
    # dict fields in JSON mode
    js("Required", '{"name": "n", "count": 1, "table": null}')
    js("Required", '{"name": "n", "count": 1, "table": [1]}')
    js("Required", '{"name": "n", "count": 1, "child": {"id": "c"}, "items": [{"id": "x", "qty": {}}]}')
    # entries raised inside a validator are worded for the JSON input too
    js("Metadata", '{"text": "t", "meta": null}')
    js("Metadata", '{"text": "t", "meta": [1]}')
    js("Envelope", '{"error": {"text": "t", "meta": null}}')
    js("Envelope", '{"error": {"text": "t", "meta": {"note": 5}}}')
    return out


def main() -> None:
    doc = {
        "command": "python3 tools/gen_validation_fixtures.py",
        "pydantic": pydantic.VERSION,
        "cases": cases(),
        "deep_dumps": deep_dumps(),
        "deep_tags": deep_tags(),
    }
    write_fixture(doc, default="tests/core/utils/validation/fixtures/pydantic_cases.json")


if __name__ == "__main__":
    main()
