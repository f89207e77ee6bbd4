// The production providers of PreflightEnvironment.

#include <memory>

#include "core/install_preflight/identity.hpp"
#include "core/install_preflight/request.hpp"
#include "core/install_preflight/settings_source.hpp"
#include "core/utils/file_tools.hpp"

namespace core::install_preflight {

PreflightEnvironment PreflightEnvironment::defaults() {
  PreflightEnvironment env;
  env.resolve_identity = [] { return identity::resolve_initiating_user(); };
  env.settings_source = [](const contracts::UserIdentity& user) -> SettingsSourcePtr {
    return std::make_shared<settings_source::WindowsRegistrySettingsSource>(user.sid);
  };
  env.data_dir = [] { return core::utils::app_data_dir(false); };
  // TEMPORARY until the snapshot parent of the snapshots module lands.
  env.snapshot_parent = []() -> std::string {
    throw core::utils::RuntimeError("The snapshot parent folder is not available in this build.");
  };
  env.now = utc_now;
  return env;
}

}  // namespace core::install_preflight
