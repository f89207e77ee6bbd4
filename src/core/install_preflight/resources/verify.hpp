#pragma once

#include <string>

#include "core/install_preflight/resources/manifest.hpp"

namespace core::install_preflight::resources {

// Proves that the installed payload and both trees are exactly the target's;
// refuses with ResourceRefusedError at the first difference. Reads only.
void verify_installed(const std::string& destination, const ResourceManifest& manifest);

}  // namespace core::install_preflight::resources
