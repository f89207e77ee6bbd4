// Runs the whole eligibility check once over a prepared per-user data folder,
// with an injected user and settings, and prints the result document after a
// line with the seconds it took:
//
//   check_bench DATA_DIR SNAPSHOT_PARENT PROFILE
//
// The settings name each family's database in DATA_DIR, as the desktop
// application records them. The exit status is the check's own.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "core/install_preflight/contracts.hpp"
#include "core/install_preflight/request.hpp"
#include "core/install_preflight/service.hpp"
#include "core/install_preflight/settings_source.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"

namespace preflight = core::install_preflight;
namespace settings = core::install_preflight::settings_source;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: check_bench DATA_DIR SNAPSHOT_PARENT PROFILE\n");
    return 2;
  }
  const std::string data_dir = argv[1];
  const std::string parent = argv[2];
  const std::string profile = argv[3];

  settings::MappingSettingsSource::Mapping values;
  for (const auto family : preflight::FAMILIES) {
    values[std::string(family)] =
        settings::SettingValue{settings::SettingState::PRESENT,
                               core::platform::fs::join(data_dir, std::string(family) + ".db"),
                               std::nullopt, std::nullopt};
  }
  const auto source = std::make_shared<settings::MappingSettingsSource>(std::move(values));

  preflight::PreflightEnvironment env = preflight::PreflightEnvironment::defaults();
  env.resolve_identity = [&] {
    return preflight::contracts::UserIdentity{"S-1-5-21-1004336348-1177238915-682003330-1001",
                                              profile, false};
  };
  env.settings_source = [&](const preflight::contracts::UserIdentity&) { return source; };
  env.data_dir = [&] { return data_dir; };
  env.snapshot_parent = [&] { return parent; };

  const preflight::PreflightRequest request{"bench-session-0001", "C:\\Program Files\\Vexlo"};
  try {
    const auto start = std::chrono::steady_clock::now();
    const preflight::contracts::EligibilityResult result = preflight::assess_eligibility(request, &env);
    const auto end = std::chrono::steady_clock::now();
    std::printf("check %.3f\n%s\n", std::chrono::duration<double>(end - start).count(),
                result.to_json().c_str());
    return result.exit_code();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", core::utils::describe(e).c_str());
    return 30;
  }
}
