#pragma once

// TEMPORARY: stand-in types of the resources services until the resources
// module lands; delete this file and resources_stub.cpp then.

#include "core/utils/json.hpp"

namespace core::install_preflight::resources {

struct ResourceManifest {};

struct ResourcePlan {
  core::utils::json::Value to_dict() const { return core::utils::json::Object{}; }
};

}  // namespace core::install_preflight::resources
