#pragma once

// The services of the installer migration resources that the `resources`
// command calls.

#include <string>

#include "core/install_preflight/resources/errors.hpp"
// TEMPORARY: the types come from the stand-in until the resources module
// lands; then include its manifest and plan headers here instead.
#include "core/install_preflight/resources/resources_stub.hpp"
#include "core/utils/json.hpp"

namespace core::install_preflight::resources {

// Loads and checks the installer's manifest against its expected SHA-256.
ResourceManifest load_manifest(const std::string& path, const std::string& expected_sha256);
// Read-only: the recognised state of the installation folder.
ResourcePlan plan_reconciliation(const std::string& destination, const ResourceManifest& manifest);
// Removes the recognised obsolete files; returns the plan carried out.
ResourcePlan reconcile(const std::string& destination, const ResourceManifest& manifest);
// Read-only: refuses unless the installed files are exactly the target's.
void verify_installed(const std::string& destination, const ResourceManifest& manifest);

}  // namespace core::install_preflight::resources
