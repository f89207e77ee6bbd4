#!/usr/bin/env python3
"""Writes how pydantic 2.13 validates and dumps the service contracts.

Usage: python3.11 tools/gen_service_contracts_fixtures.py [OUTPUT.json]
       (default tests/vxl_shared/contracts/fixtures/service_contracts.json;
       "-" writes to stdout)

The records below are this script's own model of the service contracts
(error envelope, capabilities, help links, update check), written from their
description; tests/vxl_shared/contracts/ replays every case on the C++
records. Each case names the record, its input as JSON text, and how it is
validated ("python": the parsed value, "json": the text itself); the outcome
is either the JSON dump or the error's entries (type, loc, msg, repr of the
input, ctx) and title. URL cases give a text and AnyUrl's serialisation or
its message.
"""
import enum
import json
import re
from datetime import datetime
from typing import Any, Dict, FrozenSet, List, Mapping, Optional, Union

from json_fixtures import require_pydantic, write_fixture

pydantic = require_pydantic()

from pydantic import (  # noqa: E402
    AnyUrl,
    BaseModel,
    ConfigDict,
    Field,
    StrictBool,
    StrictInt,
    TypeAdapter,
    ValidationError,
    field_validator,
    model_validator,
)
from pydantic_core import InitErrorDetails  # noqa: E402

MAX_TEXT_LENGTH = 256


def discard_inert_metadata(value: Any, *, namespace: str, allowed_fields: FrozenSet[str]) -> Any:
    if not isinstance(value, Mapping) or namespace not in value:
        return value
    metadata = value[namespace]
    errors: List[InitErrorDetails] = []
    if not isinstance(metadata, Mapping):
        errors.append({"type": "dict_type", "loc": (namespace,), "input": metadata})
    else:
        for key, text in metadata.items():
            loc = (namespace, key if isinstance(key, str) else str(key))
            if not isinstance(key, str) or key not in allowed_fields:
                errors.append({"type": "extra_forbidden", "loc": loc, "input": text})
            elif not isinstance(text, str):
                errors.append({"type": "string_type", "loc": loc, "input": text})
            elif len(text) > MAX_TEXT_LENGTH:
                errors.append({"type": "string_too_long", "loc": loc, "input": text,
                               "ctx": {"max_length": MAX_TEXT_LENGTH, "actual_length": len(text)}})
            elif not text.strip():
                errors.append({"type": "value_error", "loc": loc, "input": text,
                               "ctx": {"error": ValueError("must not be blank")}})
    if errors:
        raise ValidationError.from_exception_data("ResponseMetadata", errors)
    out = dict(value)
    out.pop(namespace)
    return out


def not_blank(v: str) -> str:
    if not v.strip():
        raise ValueError("must not be blank")
    return v


def optional_not_blank(v: Optional[str]) -> Optional[str]:
    if v is not None:
        not_blank(v)
    return v


class ApiErrorCode(str, enum.Enum):
    internal_error = "internal_error"
    service_unavailable = "service_unavailable"
    upstream_provider_unavailable = "upstream_provider_unavailable"
    catalog_db_unavailable = "catalog_db_unavailable"
    validation_failed = "validation_failed"
    rate_limited = "rate_limited"
    invalid_semver_version = "invalid_semver_version"
    missing_authorization = "missing_authorization"
    invalid_authorization = "invalid_authorization"
    auth_signature_failed = "auth_signature_failed"
    replayed_nonce = "replayed_nonce"
    forbidden = "forbidden"
    desktop_auth_missing_headers = "desktop_auth_missing_headers"
    desktop_auth_unknown_app_id = "desktop_auth_unknown_app_id"
    desktop_auth_invalid_timestamp = "desktop_auth_invalid_timestamp"
    desktop_auth_timestamp_skew = "desktop_auth_timestamp_skew"
    release_metadata_missing = "release_metadata_missing"
    desktop_release_metadata_invalid = "desktop_release_metadata_invalid"
    duplicate_submission = "duplicate_submission"
    submission_not_found = "submission_not_found"
    submission_invalid_status = "submission_invalid_status"
    submission_storage_error = "submission_storage_error"


DIAGNOSTIC_FIELDS = frozenset({"operation", "source", "category"})
DESCRIPTIVE_METADATA_FIELDS = frozenset({"display_name", "description"})


class ApiErrorDetail(BaseModel):
    model_config = ConfigDict(extra="forbid")
    field: Optional[str] = None
    message: str
    code: Optional[str] = None

    @model_validator(mode="before")
    @classmethod
    def _discard_scoped_diagnostics(cls, v: Any) -> Any:
        return discard_inert_metadata(v, namespace="diagnostics", allowed_fields=DIAGNOSTIC_FIELDS)

    _f = field_validator("field", "code")(optional_not_blank)
    _m = field_validator("message")(not_blank)


class ApiErrorResponse(BaseModel):
    model_config = ConfigDict(extra="forbid")
    code: Union[ApiErrorCode, str]
    message: str
    retryable: StrictBool = False
    request_id: Optional[str] = None
    correlation_id: Optional[str] = None
    details: List[ApiErrorDetail] = Field(default_factory=list)
    context: Dict[str, Union[str, int, float, bool, None]] = Field(default_factory=dict)

    @model_validator(mode="before")
    @classmethod
    def _discard_scoped_diagnostics(cls, v: Any) -> Any:
        return discard_inert_metadata(v, namespace="diagnostics", allowed_fields=DIAGNOSTIC_FIELDS)

    @field_validator("code")
    @classmethod
    def _code_not_blank(cls, v):
        not_blank(v.value if isinstance(v, ApiErrorCode) else v)
        return v

    _m = field_validator("message")(not_blank)
    _ids = field_validator("request_id", "correlation_id")(optional_not_blank)


class ApiErrorEnvelope(BaseModel):
    model_config = ConfigDict(extra="forbid")
    error: ApiErrorResponse

    @model_validator(mode="before")
    @classmethod
    def _discard_scoped_diagnostics(cls, v: Any) -> Any:
        return discard_inert_metadata(v, namespace="diagnostics", allowed_fields=DIAGNOSTIC_FIELDS)


class CommunityCapabilitiesResponse(BaseModel):
    model_config = ConfigDict(extra="forbid", frozen=True)
    supported_submission_contract_versions: List[StrictInt]

    @field_validator("supported_submission_contract_versions")
    @classmethod
    def _validate_versions(cls, v: List[int]) -> List[int]:
        if any(x < 1 for x in v):
            raise ValueError("advertised submission contract versions must be positive")
        if len(set(v)) != len(v):
            raise ValueError("advertised submission contract versions must be unique")
        return v


class HelpLinkCapability(str, enum.Enum):
    getting_started = "getting_started"
    terminology = "terminology"
    tutorials = "tutorials"
    release_notes = "release_notes"
    support = "support"
    report_bug = "report_bug"
    request_feature = "request_feature"
    about = "about"


class HelpLinkStatus(str, enum.Enum):
    available = "available"
    unavailable = "unavailable"
    disabled = "disabled"


class HelpLinkRequest(BaseModel):
    model_config = ConfigDict(extra="forbid")
    capability: HelpLinkCapability
    platform: str
    channel: str
    app_version: str
    app_id: Optional[str] = None


class HelpLinkResponse(BaseModel):
    model_config = ConfigDict(extra="forbid")
    capability: HelpLinkCapability
    status: HelpLinkStatus
    label: Optional[str] = None
    url: Optional[str] = None

    @model_validator(mode="before")
    @classmethod
    def _discard_descriptive_metadata(cls, v: Any) -> Any:
        return discard_inert_metadata(v, namespace="metadata", allowed_fields=DESCRIPTIVE_METADATA_FIELDS)


class ReleaseChannel(str, enum.Enum):
    stable = "stable"
    beta = "beta"


class DesktopPlatform(str, enum.Enum):
    windows_x64 = "windows_x64"
    macos_arm64 = "macos_arm64"
    macos_x64 = "macos_x64"
    linux_x64 = "linux_x64"


class UpdateAvailability(str, enum.Enum):
    current = "current"
    update_available = "update_available"
    required_update = "required_update"
    unsupported = "unsupported"
    unavailable = "unavailable"
    disabled = "disabled"


DEFAULT_DESKTOP_APP_ID = "vxl-desktop"


class UpdateCheckRequest(BaseModel):
    model_config = ConfigDict(extra="forbid")
    app_id: str = DEFAULT_DESKTOP_APP_ID
    current_version: str
    platform: DesktopPlatform = DesktopPlatform.windows_x64
    channel: ReleaseChannel = ReleaseChannel.stable

    _b = field_validator("app_id", "current_version")(not_blank)


SHA256_RE = re.compile(r"[0-9a-f]{64}")
NO_UPDATE_STATUSES = frozenset({UpdateAvailability.current, UpdateAvailability.unsupported,
                                UpdateAvailability.unavailable, UpdateAvailability.disabled})


def https_url(v: Optional[AnyUrl]) -> Optional[AnyUrl]:
    if v is not None and v.scheme != "https":
        raise ValueError("URL must use HTTPS")
    return v


def discard_metadata(v: Any) -> Any:
    return discard_inert_metadata(v, namespace="metadata", allowed_fields=DESCRIPTIVE_METADATA_FIELDS)


class ReleaseArtifact(BaseModel):
    model_config = ConfigDict(extra="forbid")
    platform: DesktopPlatform
    download_url: AnyUrl
    sha256: str
    size_bytes: Optional[int] = Field(default=None, ge=0)
    signature_url: Optional[AnyUrl] = None

    _d = model_validator(mode="before")(classmethod(lambda cls, v: discard_metadata(v)))
    _u = field_validator("download_url", "signature_url")(https_url)

    @field_validator("sha256")
    @classmethod
    def _validate_sha256(cls, v: str) -> str:
        if not SHA256_RE.fullmatch(v):
            raise ValueError("sha256 must be exactly 64 lowercase hex characters")
        return v


class ReleaseInfo(BaseModel):
    model_config = ConfigDict(extra="forbid")
    version: str
    channel: ReleaseChannel
    released_at: datetime
    release_notes_url: Optional[AnyUrl] = None
    minimum_supported_version: Optional[str] = None
    artifacts: List[ReleaseArtifact] = Field(default_factory=list)

    _d = model_validator(mode="before")(classmethod(lambda cls, v: discard_metadata(v)))
    _u = field_validator("release_notes_url")(https_url)
    _v = field_validator("version")(not_blank)
    _m = field_validator("minimum_supported_version")(optional_not_blank)


class UpdateCheckResponse(BaseModel):
    model_config = ConfigDict(extra="forbid")
    status: UpdateAvailability
    update_available: bool
    required: bool = False
    current_version: str
    latest: Optional[ReleaseInfo] = None
    selected_artifact: Optional[ReleaseArtifact] = None
    message: Optional[str] = None

    _d = model_validator(mode="before")(classmethod(lambda cls, v: discard_metadata(v)))
    _c = field_validator("current_version")(not_blank)

    @model_validator(mode="after")
    def _validate_consistency(self):
        status, ua, req = self.status, self.update_available, self.required
        if status is UpdateAvailability.required_update:
            if not req:
                raise ValueError("status 'required_update' requires required=True")
            if not ua:
                raise ValueError("status 'required_update' requires update_available=True")
            if self.latest is not None and self.selected_artifact is None:
                raise ValueError("status 'required_update' requires selected_artifact when latest is present")
        elif status is UpdateAvailability.update_available:
            if not ua:
                raise ValueError("status 'update_available' requires update_available=True")
            if req:
                raise ValueError("status 'update_available' requires required=False")
        elif status in NO_UPDATE_STATUSES and ua:
            raise ValueError(f"status '{status.value}' requires update_available=False")
        if req and not ua:
            raise ValueError("required=True requires update_available=True")
        if self.selected_artifact is not None and self.latest is None:
            raise ValueError("selected_artifact requires latest to be present")
        return self


RECORDS = {c.__name__: c for c in (ApiErrorDetail, ApiErrorResponse, ApiErrorEnvelope, CommunityCapabilitiesResponse,
                                   HelpLinkRequest, HelpLinkResponse, UpdateCheckRequest, ReleaseArtifact, ReleaseInfo,
                                   UpdateCheckResponse)}


# ---------------------------------------------------------------------------
# The corpus.
SHA = "a" * 64
ART = {"platform": "windows_x64", "download_url": "https://dl.example.com/vxl.msi", "sha256": SHA}
REL = {"version": "2.2.0", "channel": "stable", "released_at": "2026-01-02T03:04:05Z", "artifacts": [ART]}
META = {"display_name": "Name", "description": "Text"}


def resp(**kw):
    d = {"status": "current", "update_available": False, "current_version": "2.1.0"}
    d.update(kw)
    return d


def cases():
    out = []

    def add(record, value, mode="python"):
        out.append((record, json.dumps(value, ensure_ascii=False) if not isinstance(value, str) else value, mode))

    # Error envelope, response, detail.
    E = "ApiErrorEnvelope"
    R = "ApiErrorResponse"
    D = "ApiErrorDetail"
    add(E, {"error": {"code": "rate_limited", "message": "Slow down"}})
    add(E, {"error": {"code": "rate_limited", "message": "Slow down"}}, "json")
    add(R, {"code": "rate_limited", "message": "m", "retryable": False})
    add(R, {"code": "brand_new_code", "message": "m"})
    add(R, {"code": "RATE_LIMITED", "message": "  m  "})
    for code in ["", "   ", "\t\n", 5, None, 1.5, True, [], {}]:
        add(R, {"code": code, "message": "m"})
    for msg in ["", "   ", None, 3]:
        add(R, {"code": "internal_error", "message": msg})
    for rid in ["", " ", None, "req-1", 7]:
        add(R, {"code": "forbidden", "message": "m", "request_id": rid, "correlation_id": rid})
    for r in [1, 0, "true", "false", None, 1.0, True]:
        add(R, {"code": "forbidden", "message": "m", "retryable": r})
        add(R, {"code": "forbidden", "message": "m", "retryable": r}, "json")
    add(R, {"code": "x", "message": "m", "context": {"i": 1, "f": 1.0, "b": True, "s": "t", "n": None,
                                                     "big": 123456789012345678901234567890, "neg": -2.5e300}})
    add(R, {"code": "x", "message": "m", "context": {"i": 1, "f": 1.0, "b": True, "s": "t", "n": None}}, "json")
    add(R, '{"code": "x", "message": "m", "context": {"nan": NaN, "inf": Infinity, "ninf": -Infinity}}')
    add(R, {"code": "x", "message": "m", "context": {"o": {"a": 1}}})
    add(R, {"code": "x", "message": "m", "context": {"l": [1]}})
    add(R, {"code": "x", "message": "m", "context": []})
    add(R, {"code": "x", "message": "m", "details": [{"message": "only"}]})
    add(R, {"code": "x", "message": "m", "details": [{"message": "ok", "field": " "}, {"message": "", "code": ""}]})
    add(R, {"code": "x", "message": "m", "details": {"message": "x"}})
    add(R, {"code": "x", "message": "m", "details": [5, None]})
    add(R, {"code": "x", "message": "m", "unknown": 1, "other": 2})
    add(E, {"error": {"code": "x", "message": "m"}, "extra": 1})
    add(E, {})
    add(E, {"error": None})
    add(E, {"error": "text"})
    add(E, [])
    add(E, "null")
    add(E, {"error": {"message": ""}, "zz": 1})
    # Diagnostics at each level.
    diag = {"operation": "op", "source": "svc", "category": "cat"}
    add(E, {"diagnostics": diag, "error": {"diagnostics": diag, "code": "x", "message": "m",
                                           "details": [{"diagnostics": diag, "message": "d"}]}})
    add(E, {"diagnostics": {"operation": "op", "title": "t"}, "error": {"code": "", "message": ""}, "zz": 1})
    add(E, {"error": {"diagnostics": {"operation": ""}, "code": "", "message": "", "zz": 1}})
    add(E, {"error": {"code": "x", "message": "m", "details": [{"diagnostics": [1], "message": ""}]}})
    add(E, {"error": {"code": "x", "message": "m", "details": [{"message": "ok"}, {"diagnostics": {"source": 5}}]}})
    add(E, {"diagnostics": None, "error": {"code": "x", "message": "m"}})
    add(E, {"diagnostics": {}, "error": {"code": "x", "message": "m"}})
    add(E, {"error": {"code": "x", "message": "m", "metadata": {"display_name": "n"}}})
    add(D, {"message": "m", "diagnostics": {"category": "c" * 256}})
    add(D, {"message": "m", "diagnostics": {"category": "c" * 257, "source": "   ", "operation": 1, "x": ""}})
    add(D, {"message": "m", "diagnostics": {"category": "\u00e9" * 256}})
    add(D, {"message": "m", "diagnostics": {"category": " a "}})
    add(D, {})
    # Capabilities.
    C = "CommunityCapabilitiesResponse"
    for versions in [[], [1, 2, 3], [3, 1], [1, 2, 99], [0], [-1, 1], [2, 2], [0, 0], [True], [1.0], ["1"],
                     [1, "2", 3.0], [10 ** 30], [10 ** 30, 10 ** 30], None, "1", {}]:
        add(C, {"supported_submission_contract_versions": versions})
    add(C, {"supported_submission_contract_versions": [True, 1.0]}, "json")
    add(C, {"supported_submission_contract_versions": [1], "extra": 1})
    add(C, {})
    # Help links.
    Q = "HelpLinkRequest"
    P = "HelpLinkResponse"
    add(Q, {"capability": "support", "platform": "", "channel": " ", "app_version": "1"})
    add(Q, {"capability": "help", "platform": "p", "channel": "c", "app_version": "1", "app_id": "a"})
    add(Q, {"capability": "support", "platform": "p", "channel": "c", "app_version": "1", "metadata": {}})
    add(Q, {"capability": "SUPPORT", "platform": 1, "channel": None})
    add(P, {"capability": "support", "status": "available", "metadata": {"display_name": "Support"}})
    add(P, {"capability": "support", "status": "available", "metadata": {"title": "T"}})
    add(P, {"capability": "support", "status": "available", "metadata": ["x"]})
    add(P, {"capability": "support", "status": "available", "metadata": {"display_name": "  "}})
    add(P, {"capability": "support", "status": "available", "metadata": {}})
    add(P, {"capability": "about", "status": "disabled", "label": "", "url": "not a url at all"})
    add(P, {"capability": "nope", "status": "gone", "metadata": {"display_name": ""}})
    # a namespace that is no object, from JSON text: worded for JSON
    add(P, {"capability": "support", "status": "available", "metadata": None}, "json")
    add(P, {"capability": "support", "status": "available", "metadata": [1]}, "json")
    add(E, {"error": {"code": "x", "message": "m", "details": [{"diagnostics": None, "message": "d"}]}}, "json")
    add(E, {"error": {"code": "x", "message": "m", "diagnostics": {"source": 5}}}, "json")
    add(P, {"capability": "nope", "status": "gone", "extra": 1})
    add(P, {"capability": "tutorials", "status": "unavailable", "url": "ftp://x"}, "json")
    # Update-check request.
    U = "UpdateCheckRequest"
    for d in [{"current_version": "2.1.0"}, {"current_version": "   "}, {"app_id": "", "current_version": ""},
              {"current_version": " 2.1.0 "}, {"app_id": "other", "current_version": "1"},
              {"current_version": "1", "platform": "windows"}, {"current_version": "1", "channel": "nightly"},
              {"current_version": "1", "channel": "Stable"}, {"current_version": "1", "metadata": {}},
              {"current_version": "1", "platform": "linux_x64", "channel": "beta"}, {},
              {"current_version": 2}]:
        add(U, d)
    add(U, {"current_version": "1", "platform": "macos_arm64"}, "json")
    # Artifacts.
    A = "ReleaseArtifact"
    for kw in [{}, {"download_url": "http://dl.example.com/x"}, {"download_url": "HTTPS://DL.Example.com:443/a/./b/../c"},
               {"signature_url": None}, {"signature_url": "https://s.example.com/sig"},
               {"signature_url": "ftp://s.example.com/sig"}, {"sha256": "A" + "a" * 63}, {"sha256": "a" * 63},
               {"sha256": "a" * 65}, {"sha256": SHA + " "}, {"sha256": 5}, {"size_bytes": 0}, {"size_bytes": -1},
               {"size_bytes": 10 ** 25}, {"size_bytes": "12"}, {"size_bytes": 1.5}, {"size_bytes": 2.0},
               {"size_bytes": True}, {"download_url": "not a url"}, {"download_url": 5}, {"download_url": "mailto:a@b"},
               {"download_url": "https://"}, {"platform": "win"}, {"metadata": META}, {"metadata": {"x": 1}},
               {"metadata": META, "other": 1}, {"download_url": "https://user:pw@h.example/"}]:
        d = dict(ART)
        d.update(kw)
        add(A, d)
    add(A, {"metadata": META, "platform": "linux_x64"})
    add(A, dict(ART, size_bytes=5), "json")
    # Releases.
    I = "ReleaseInfo"
    for kw in [{}, {"minimum_supported_version": None}, {"minimum_supported_version": ""},
               {"minimum_supported_version": "   "}, {"minimum_supported_version": "1.0"}, {"artifacts": []},
               {"version": " "}, {"released_at": "2026-01-02T03:04:05.120000+02:00"},
               {"released_at": "2026-01-02T03:04:05"}, {"released_at": "2026-01-02T03:04:05.5Z"},
               {"released_at": "yesterday"}, {"released_at": 1700000000}, {"release_notes_url": "http://n.example/"},
               {"release_notes_url": "https://n.example/notes?x=1#top"}, {"channel": "alpha"},
               {"artifacts": [dict(ART, sha256="bad"), dict(ART, download_url="http://x/")]},
               {"metadata": META, "artifacts": [dict(ART, metadata=META)]},
               {"artifacts": [dict(ART, metadata={"description": ""})]}]:
        d = dict(REL)
        d.update(kw)
        if "artifacts" not in kw and kw:
            d.pop("artifacts")
        add(I, d)
    # Responses and the consistency table.
    S = "UpdateCheckResponse"
    art = dict(ART)
    for kw in [
        {},
        {"status": "required_update", "required": False, "update_available": False},
        {"status": "required_update", "required": True, "update_available": False},
        {"status": "required_update", "required": True, "update_available": True, "latest": REL},
        {"status": "required_update", "required": True, "update_available": True},
        {"status": "required_update", "required": True, "update_available": True, "latest": REL, "selected_artifact": art},
        {"status": "update_available", "update_available": False},
        {"status": "update_available", "update_available": True, "required": True},
        {"status": "update_available", "update_available": True, "latest": REL},
        {"status": "update_available", "update_available": True},
        {"status": "current", "update_available": True},
        {"status": "unsupported", "update_available": True},
        {"status": "unavailable", "update_available": True},
        {"status": "disabled", "update_available": True},
        {"status": "disabled", "update_available": False, "required": True},
        {"status": "current", "selected_artifact": art},
        {"status": "current", "latest": REL, "selected_artifact": art},
        {"status": "current", "update_available": True, "current_version": " "},
        {"update_available": "yes", "required": 1},
        {"update_available": "no", "required": "off"},
        {"update_available": 2},
        {"message": "hello", "latest": REL},
        {"status": "bogus"},
        {"metadata": META, "latest": dict(REL, metadata=META, artifacts=[dict(ART, metadata=META)]),
         "status": "update_available", "update_available": True, "selected_artifact": dict(ART, metadata=META)},
        {"latest": dict(REL, metadata={"display_name": "x" * 300})},
        {"latest": dict(REL, artifacts=[dict(ART, sha256="Z")]), "current_version": ""},
        {"latest": dict(REL, version=""), "selected_artifact": dict(ART, size_bytes=-5)},
        {"extra": True},
        {"metadata": META, "status": "current", "update_available": True, "latest": dict(REL, metadata=META)},
    ]:
        d = resp()
        d.update(kw)
        add(S, d)
    add(S, resp(status="update_available", update_available=True, latest=REL, selected_artifact=art), "json")
    return out


URLS = [
    "https://example.com", "https://example.com/", "HTTPS://EXAMPLE.COM/", "https:example.com", "https:/example.com",
    "https:\\\\example.com\\a\\b", "https://example.com:443/", "https://example.com:444/", "http://example.com:80/",
    "http://example.com:8080/", "ws://x:80/", "wss://x:443/", "ftp://x:21/", "https://x:0/", "https://x:65535/",
    "https://x:65536/", "https://x:-1/", "https://x:1a/", "https://x:/", "https://:443/", "https://",
    "https:///a", "https://x/a/b/../c", "https://x/a/./b", "https://x/a/b/..", "https://x/a/b/.", "https://x/..",
    "https://x/../../a", "https://x/a/%2e/b", "https://x/a/%2E%2e/b", "https://x/a/.%2e/b", "https://x/a/..%2f/b",
    "https://x/a b", "https://x/a\"b<c>d`e{f}g", "https://x/a|b^c", "https://x/é", "https://x/%zz", "https://x/%7e",
    "https://x/?a b&c=\"d\"#e f", "https://x/?'q'", "foo://x/?'q'", "https://x/#a`b<c", "https://x/#\u00e9",
    "https://x?q", "https://x#f", "https://x/?", "https://x/#", "https://x/a?b#c?d#e",
    "http://0x7f.1/", "http://127.1/", "http://0177.0.0.1/", "http://2130706433/", "http://0x7f000001/",
    "http://1.2.3/", "http://1.2.3.4./", "http://1.2.3.4.5/", "http://256.0.0.1/", "http://1.256.0.1/",
    "http://1.2.65536/", "http://1.2.65535/", "http://4294967295/", "http://4294967296/", "http://0x/",
    "http://09.1.1.1/", "http://1.2.3.09/", "http://1.2.3.0x/", "http://a.1/", "http://1.a/", "http://a.0x1/",
    "http://1.2.3.4/", "http://00000000000000000001.2.3.4/",
    "http://[::1]/", "http://[::]/", "http://[1:2:3:4:5:6:7:8]/", "http://[1:0:0:0:0:0:0:8]/",
    "http://[1:0:0:2:0:0:0:8]/", "http://[0:0:1:0:0:1:0:0]/", "http://[::ffff:1.2.3.4]/", "http://[::1.2.3.4]/",
    "http://[1::2::3]/", "http://[1:2:3:4:5:6:7:8:9]/", "http://[1:2:3:4:5:6:7]/", "http://[12345::]/",
    "http://[::1.2.3]/", "http://[::1.2.3.256]/", "http://[::01.2.3.4]/", "http://[g::]/", "http://[:1]/",
    "http://[1:]/", "http://[::1]:8080/", "http://[ABCD::EF]/", "http://[::1/", "http://::1]/",
    "https://bücher.de/", "https://BÜCHER.de/", "https://xn--bcher-kva.de/", "https://XN--BCHER-KVA.de/",
    "https://Faß.de/", "https://ﬁ.com/", "https://日本.jp/", "https://пример.рф/", "https://exa\u00admple.com/",
    "https://example。com/", "https://ｅｘａｍｐｌｅ.com/", "https://xn--a/", "https://xn--/", "https://xn--abc-/",
    "https://a b/", "https://a%20b/", "https://%zz/", "https://%41.com/", "https://%e2%98%83.com/", "https://☃.com/",
    "https://a<b/", "https://a>b/", "https://a^b/", "https://a|b/", "https://a%25b/", "https://a..b/", "https://.a/",
    "https://a./", "https://a/", "https://-a-.com/", "https://a_b.com/", "https://a*b.com/", "https://a!b$c&d.com/",
    "https://\u0301a.com/", "https://a\u200db.com/", "https://\U0001F600.com/", "https://xn--ls8h.com/",
    "https://user@host/", "https://user:pw@host/", "https://us er:p@ss@host/", "https://@host/", "https://user@/",
    "https://:pw@host/", "https://a:b:c@host/", "https://u%40x@host/",
    "  https://x/  ", "\x00https://x/\x1f", "ht\ttps://x/", "https://ex\nample.com/", "https://x/a\rb",
    "\t https://ex\nample.com/ \x01",
    "mailto:a@b", "mailto:A@B", "ftp://x/", "file:///etc/passwd", "file://localhost/a", "file://host/a",
    "data:text/plain,hi there", "urn:isbn:0451450523", "foo://Host/Path", "foo://host", "foo:/a/../b", "foo://x/a/../b",
    "foo://a b/", "foo://x:99/", "foo://x:999999/", "foo://[::1]/", "foo://%zz/", "foo:", "foo:a b", "FOO://x/",
    "a+b-c.d://x/", "1http://x/", "//x/", "/a/b", "a/b", "", " ", "x", "http:", "https:", "http://", "https:a/b",
    "javascript:alert(1)", "https://x/a?b=c%20d", "https://x/%",
]


# Hosts, ports, paths, queries and fragments in combination.
_HOSTS = ["Example.COM", "ex%41mple.com", "b\u00fccher.example", "xn--bcher-kva.example", "\u0441\u0430\u0439\u0442.\u0440\u0444",
          "\u4f8b\u3048.\u30c6\u30b9\u30c8", "e\u0301cole.fr", "\u00e9cole.fr", "stra\u00dfe.de", "\u03c2igma.gr", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629.example",
          "a\u05d0.com", "\u05d0\u05d1.com", "\u05d0\u0031.com", "1\u05d0.com", "x\u200cy.com", "\u0915\u094d\u200d\u0937.in",
          "\u2163.example", "\u2488.com", "A\uff0eB", "a\u3002b", "\u24b6.com", "\u1e9e.de", "\u0130.tr", "\u2126.gr",
          "0x7f.0.0.1", "0300.0250.0.1", "3232235521", "192.168.0.1.", "[0:0::1]", "[FFFF::ffff:192.168.1.1]", "[::ffff:0:0]",
          "[1:2:3:4:5:6:1.2.3.4]", "[1:2:3:4:5:6:7:1.2.3.4]", "xn--ls8h", "xn--zca", "xn--zca.xn--zca", "XN--ZCA",
          "xn--nxasmq6b", "xn--0", "xn--9", "%c3%a9.com", "%c3.com", "%ff.com", "%00.com", "\u0000x.com"]
_TAILS = ["", ":8443", "/p/../q", "/%7E?q=1#f", ":443/a b"]
URLS += ["https://" + h + t for h in _HOSTS for t in _TAILS]
URLS += [s + "://" + h + "/" for s in ("foo", "wss", "ftp") for h in _HOSTS[:12]]


def ctx_repr(ctx):
    if ctx is None:
        return None
    return repr({k: (str(v) if isinstance(v, Exception) else v) for k, v in ctx.items()})


def run_case(record, text, mode):
    cls = RECORDS[record]
    case = {"record": record, "input": text, "mode": mode}
    try:
        if mode == "json":
            m = cls.model_validate_json(text)
        else:
            m = cls.model_validate(json.loads(text))
        case["dump"] = m.model_dump_json()
        case["repr"] = repr(m)
    except ValidationError as e:
        case["title"] = e.title
        case["errors"] = [{"type": x["type"], "loc": list(x["loc"]), "msg": x["msg"], "input": repr(x["input"]),
                           "ctx": ctx_repr(x.get("ctx"))} for x in e.errors()]
    return case


def url_case(text):
    ta = TypeAdapter(AnyUrl)
    try:
        return {"input": text, "url": str(ta.validate_python(text))}
    except ValidationError as e:
        x = e.errors()[0]
        return {"input": text, "type": x["type"], "msg": x["msg"]}


def main() -> None:
    doc = {
        "written_by": "python3.11 tools/gen_service_contracts_fixtures.py (pydantic %s)" % pydantic.VERSION,
        "cases": [run_case(*c) for c in cases()],
        "urls": [url_case(u) for u in URLS],
    }
    write_fixture(doc, default="tests/vxl_shared/contracts/fixtures/service_contracts.json", ensure_ascii=False)


if __name__ == "__main__":
    main()
