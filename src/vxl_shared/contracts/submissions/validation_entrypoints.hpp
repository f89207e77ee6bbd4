#pragma once

// The public entry points of catalog submissions. Each builds its one
// validation context (`catalog_validation_context` of the caller's policy,
// or of a default policy built for the call) before it reads its input, and
// uses it for every validation of the call.
//
// - `validate_submission_spec_create(data, {.policy})`: `data` through the
//   `SpecCreate` union; the chosen specification payload or a
//   ValidationError.
// - `validate_submission_create_request(data, {.policy})`: a request as it
//   arrives on the wire. Only a mapping (or read-only view) carries a
//   version: its "submission_contract_version" chooses version 3, 1 or 2
//   when it is exactly an integer; anything else (true, 3.0, "3", null, an
//   absent key, 0, 4, a list, text, none) is validated as version 1, whose
//   ValidationError the caller gets ("submission_contract_version must be
//   the integer 1", the literal mismatch or the missing field, beside
//   whatever else version 1 refuses). A version-1 request record given as
//   `data` passes version 1 and raises RuntimeError "version validation
//   unexpectedly succeeded". A valid wire request is dumped (JSON mode,
//   fields set only, no version), a version-2 point's `point_size` moved to
//   `fit_size` where the key is there (null included), and the mapping
//   validated as the canonical `SubmissionCreateRequest`, whose errors keep
//   their canonical locations (a version-2 "TBD" passes the wire and fails
//   at `fit_size` with input 'tbd').
// - `serialize_submission_create_request(request, {.version, .policy})`:
//   the canonical request in the wire form of `version` (default 3).
//   `version` must be exactly the integer 1, 2 or 3, else ValueError
//   "Unsupported submission contract version" before anything is dumped.
//   The request's dump (JSON mode, fields set only, no computed values) gets
//   both tags from the records (also where a record holds them by default);
//   a specification's `fit_size` stays for 3, becomes a point's
//   `point_size` for 2 (null included), and is otherwise dropped when null
//   or refused with ValueError "Known fit_size cannot be represented by this
//   submission version" (the first such item in list order); the version is
//   added and the mapping validated as that version's wire request under
//   the policy (a stricter policy refuses; its ValidationError passes
//   through). The result is that record's JSON-mode dump of the fields set:
//   a mapping in wire order, version first, UUIDs as lower-case text,
//   measurements as floats, `spine` and the version as integers.
//
// The canonical request is not validated again by the serialiser. No call
// changes its arguments or keeps state; any number of threads may call at
// once. Besides the errors named, nothing but std::bad_alloc is thrown.

#include <memory>

#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/validation.hpp"
#include "vxl_shared/contracts/submissions/items.hpp"
#include "vxl_shared/contracts/submissions/requests.hpp"
#include "vxl_shared/contracts/submissions/versions/v3.hpp"

namespace vxl_shared::contracts::submissions::validation_entrypoints {

using ::vxl_shared::contracts::catalog::validation::CatalogValidationPolicy;
using items::SpecCreate;
using requests::SubmissionCreateRequest;

// The policy of a validation call; by name: {.policy = p}.
struct PolicyOption {
  std::shared_ptr<const CatalogValidationPolicy> policy = nullptr;
};

// The target version and policy of a serialisation; by name:
// {.version = value::Value(2), .policy = p}.
struct SerializeOptions {
  ::core::utils::value::Value version = ::core::utils::value::Value(versions::v3::V3_SUBMISSION_CONTRACT_VERSION);
  std::shared_ptr<const CatalogValidationPolicy> policy = nullptr;
};

SpecCreate validate_submission_spec_create(const ::core::utils::value::Value& data, const PolicyOption& options = {});

SubmissionCreateRequest validate_submission_create_request(const ::core::utils::value::Value& data,
                                                           const PolicyOption& options = {});

::core::utils::value::Value serialize_submission_create_request(const SubmissionCreateRequest& request,
                                                                const SerializeOptions& options = {});

}  // namespace vxl_shared::contracts::submissions::validation_entrypoints
