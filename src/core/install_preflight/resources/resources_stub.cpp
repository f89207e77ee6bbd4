// TEMPORARY: the resources services refuse until the resources module lands;
// delete this file and resources_stub.hpp then.

#include "core/install_preflight/resources/services.hpp"

namespace core::install_preflight::resources {

ResourceManifest load_manifest(const std::string& path, const std::string& expected_sha256) {
  (void)path;
  (void)expected_sha256;
  throw ResourceRefusedError("Resource services are not available in this build");
}

ResourcePlan plan_reconciliation(const std::string&, const ResourceManifest&) {
  throw ResourceRefusedError("Resource services are not available in this build");
}

ResourcePlan reconcile(const std::string&, const ResourceManifest&) {
  throw ResourceRefusedError("Resource services are not available in this build");
}

void verify_installed(const std::string&, const ResourceManifest&) {
  throw ResourceRefusedError("Resource services are not available in this build");
}

}  // namespace core::install_preflight::resources
