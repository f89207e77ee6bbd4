#pragma once

// The public way to validate catalog create payloads under a catalog
// validation policy: the default policy, the validation context that
// carries a policy, the validation of a spec create payload by its
// component kind, and the two persistence checks that demand the parent
// identifier of a model or spec create.
//
// `validate_catalog_spec_create(data, {.policy = p})`:
// 1. The raw kind: a dict's value under "component_type"; of anything else
//    (a record, a read-only mapping view, a number) its attribute
//    `component_type`; null when there is none.
// 2. Null: ValueError "data must contain a 'component_type' field" (the
//    forms would default it, but the kind chooses the form). "" goes on.
// 3. A `ComponentType` member is the kind; anything else is looked up by
//    exact value (`ComponentType` from_value); its ValueError becomes the
//    cause of ValueError "Unknown component_type: " + Python repr of the
//    raw value ('SHAFT', '', 5, True, escapes as repr makes them).
// 4. The form registered for the kind (all ten are) validates `data`
//    unchanged, under `catalog_validation_context(policy)`; its
//    ValidationError passes through. A record that already is an instance
//    of the form (or of a type derived from it) is returned as is, the very
//    object, without a check under this policy; any other record is
//    `model_type` "Input should be a valid dictionary or instance of
//    ShaftSpecCreate".
// The kind checks come before any field validation, field validation
// before the persistence checks: "ModelCreate requires mfr_uid for
// persistence", "<the record's type name> requires mdl_uid for
// persistence" (ValueError, not ValidationError). ValidationError is a
// ValueError, so one catch of ValueError takes every refusal.
//
// `VALIDATION_POLICY_CONTEXT_KEY` is the policy range check's default key.
// Everything is pure: any number of threads may call at once; each call
// builds its own context and, without a policy, its own default policy.

#include <memory>
#include <string_view>

#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/create.hpp"
#include "vxl_shared/contracts/catalog/validation.hpp"
#include "vxl_shared/core/validation/tools.hpp"

namespace vxl_shared::contracts::catalog::validation_entrypoints {

using ::vxl_shared::contracts::catalog::validation::CatalogValidationPolicy;

inline constexpr std::string_view VALIDATION_POLICY_CONTEXT_KEY =
    ::vxl_shared::core::validation::tools::DEFAULT_CONTEXT_KEY;

// The policy of the validation calls; by name: {.policy = p}.
struct PolicyOption {
  std::shared_ptr<const CatalogValidationPolicy> policy = nullptr;
};

// A new policy of the default limits, read afresh on every call.
std::shared_ptr<const CatalogValidationPolicy> default_catalog_validation_policy();

// A new dict {VALIDATION_POLICY_CONTEXT_KEY: policy}: the given policy
// itself, or (null) a fresh default one.
::core::utils::value::Value catalog_validation_context(std::shared_ptr<const CatalogValidationPolicy> policy = nullptr);

// The validated spec Create form chosen by the payload's kind (see above).
std::shared_ptr<const base::SpecBaseSchema> validate_catalog_spec_create(const ::core::utils::value::Value& data,
                                                                         const PolicyOption& options = {});

// `ModelCreate` (no context), which must hold `mfr_uid`.
std::shared_ptr<const create::ModelCreate> validate_catalog_model_create_for_persistence(
    const ::core::utils::value::Value& data);

// `validate_catalog_spec_create`, whose record must hold `mdl_uid`.
std::shared_ptr<const base::SpecBaseSchema> validate_catalog_spec_create_for_persistence(
    const ::core::utils::value::Value& data, const PolicyOption& options = {});

}  // namespace vxl_shared::contracts::catalog::validation_entrypoints
