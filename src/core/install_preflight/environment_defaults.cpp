// The production providers of PreflightEnvironment.

#include <memory>

#include "core/install_preflight/identity.hpp"
#include "core/install_preflight/request.hpp"
#include "core/install_preflight/settings_source.hpp"
#include "core/install_preflight/snapshot_workspace.hpp"
#include "core/utils/file_tools.hpp"

namespace core::install_preflight {

// Nothing is queried while this runs; each provider does its work when called, so a failed
// identity lookup surfaces there.
PreflightEnvironment PreflightEnvironment::defaults() {
  PreflightEnvironment env;
  // The lambda selects the overload without arguments, as the bare name would be ambiguous.
  env.resolve_identity = [] { return identity::resolve_initiating_user(); };
  env.settings_source = [](const contracts::UserIdentity& user) -> SettingsSourcePtr {
    // Binds the settings to the SID of the user passed in.
    return std::make_shared<settings_source::WindowsRegistrySettingsSource>(user.sid);
  };
  // Computed, never created.
  env.data_dir = [] { return utils::app_data_dir(false); };
  env.snapshot_parent = [] { return snapshot::default_snapshot_parent(); };
  env.now = utc_now;
  return env;
}

}  // namespace core::install_preflight
