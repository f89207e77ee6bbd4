#pragma once

// The identity of the target release: its version, the fingerprint of the
// schema policy it enforces and the head revision of each database family.

#include <string>

#include "core/install_preflight/contracts.hpp"
#include "core/utils/json.hpp"

namespace core::install_preflight {

// Every family's policy summary: "baseline", "head", "known_unsupported",
// "revisions" and "supported_sources" (lists ascending), keyed by family.
// Reads the packaged histories afresh; raises SchemaPolicyError.
utils::json::Value policy_summary();

// SHA-256 of the compact JSON text of a policy summary, 64 lower-case hex digits.
std::string policy_fingerprint(const utils::json::Value& summary);

// Version, policy fingerprint and heads (catalog, component inventory, arrow
// inventory). Nothing is cached; raises SchemaPolicyError.
contracts::TargetIdentity target_identity();

}  // namespace core::install_preflight
