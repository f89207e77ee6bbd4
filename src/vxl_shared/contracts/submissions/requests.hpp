#pragma once

// `SubmissionCreateRequest`: the canonical, version-free form of a catalog
// submission, into which every wire version is read and from which every
// one is written. It carries no contract version (a
// `submission_contract_version` key is refused like any unknown key).
//
// Fields: `basis_catalog_last_saved_uuid7` (UUID or null, default null;
// unchecked), `notes_from_submitter` (text or null, default null; kept as
// given, no limit), `items` (at least one `SubmissionItemDto`, no upper
// bound; empty is `too_short`). Lax conversion, not frozen; an assignment to
// a built request is not validated again.
//
// When every field passed, one check of the whole request makes sure the
// submission is a self-contained graph, and stops at its first failure:
// 1. Keys (`client_entity_uid`, compared as UUIDs) are unique: "Duplicate
//    client_entity_uid values in items: " and each repeated key once, in
//    order of first occurrence, joined by ", ".
// 2. Every model item's `mfr_uid` names a manufacturer item, then every spec
//    item's `mdl_uid` names a model item of the same `component_type`,
//    each in list order (all model references before any spec reference):
//    "model <key>: mfr_uid must be set", "spec <key>: mdl_uid must be set"
//    (reachable only through a payload emptied after validation),
//    "<ctx>: missing referenced item <ref>", "<ctx>: item <ref> entity_type
//    is <found>, expected <expected>", "spec <key>: component_type <kind>
//    does not match model <ref> component_type <kind>", where <ctx> is
//    "model <key>" or "spec <key>". Only keys satisfy a reference, never an
//    `upstream_uid`; a referenced item may come before or after.
// Identifiers are written lower-case hyphenated, kinds as their values. A
// failure is one `value_error` entry at the top ("Value error, " and the
// message) whose input is the request's input. An item whose class and
// `entity_type` disagree (a record changed after validation, which the item
// union refuses) fails as one `assertion_error` entry ("Assertion failed, ").
// The check makes one counting pass and one hash index: linear in the
// number of items.
//
// The validation context reaches every payload unchanged (the spec payloads
// need the catalog validation policy in it). Records are plain values:
// validation returns a complete request or throws one ValidationError
// holding every entry. Any number of threads may validate at once.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/submissions/items.hpp"

namespace vxl_shared::contracts::submissions::requests {

namespace vschema = ::core::utils::validation;

struct SubmissionCreateRequest;

namespace detail {
// The graph check; throws ValueError or AssertionError.
void validate_items_and_refs(const SubmissionCreateRequest& request);
}  // namespace detail

struct SubmissionCreateRequest : vschema::Model<SubmissionCreateRequest> {
  static constexpr std::string_view model_name = "SubmissionCreateRequest";
  static constexpr vschema::Config config{.extra = vschema::Extra::forbid};
  std::optional<::core::utils::value::Uuid> basis_catalog_last_saved_uuid7;
  std::optional<std::string> notes_from_submitter;
  std::vector<items::SubmissionItemDto> items;
  static constexpr auto fields() {
    using R = SubmissionCreateRequest;
    return std::tuple{
        vschema::field("basis_catalog_last_saved_uuid7", &R::basis_catalog_last_saved_uuid7).default_none(),
        vschema::field("notes_from_submitter", &R::notes_from_submitter).default_none(),
        vschema::field("items", &R::items, vschema::list_of(items::kSubmissionItemDto).with_min_length(1)),
        vschema::after_validator(&detail::validate_items_and_refs)};
  }
};

}  // namespace vxl_shared::contracts::submissions::requests

// These records are instantiated once, in requests.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::requests::SubmissionCreateRequest);
