#pragma once

#include <string>

namespace core::install_preflight::resources {

// The single head of the migration history under root/versions.
std::string graph_head(const std::string& root);

}  // namespace core::install_preflight::resources
