// The production providers of PreflightEnvironment.
//
// Until the environment probes are wired in, only the clock is real; the
// other providers refuse with a RuntimeError, which the assessment reports
// as an unexpected failure.

#include <stdexcept>

#include "core/install_preflight/request.hpp"

namespace core::install_preflight {

namespace {

[[noreturn]] void not_wired(const char* what) {
  throw core::utils::RuntimeError(std::string(what) + " is not available in this build.");
}

}  // namespace

PreflightEnvironment PreflightEnvironment::defaults() {
  PreflightEnvironment env;
  env.resolve_identity = []() -> contracts::UserIdentity { not_wired("The user resolver"); };
  env.settings_source = [](const contracts::UserIdentity&) -> SettingsSourcePtr {
    not_wired("The settings source");
  };
  env.data_dir = []() -> std::string { not_wired("The per-user data folder"); };
  env.snapshot_parent = []() -> std::string { not_wired("The snapshot parent folder"); };
  env.now = utc_now;
  return env;
}

}  // namespace core::install_preflight
