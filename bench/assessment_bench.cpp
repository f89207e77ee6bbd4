// Runs the whole eligibility check once over a prepared data folder, with
// only the user and the settings replaced (nothing is resolved from the
// machine), and prints the seconds it took and the outcome:
//   assessment_bench DATA_DIR SNAPSHOT_PARENT
// The settings are empty, so each family's master is its default file in
// DATA_DIR; the profile folder is DATA_DIR's parent.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "core/install_preflight/service.hpp"
#include "core/install_preflight/settings_source.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"

namespace ip = core::install_preflight;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: assessment_bench DATA_DIR SNAPSHOT_PARENT\n");
    return 2;
  }
  const std::string data_dir = argv[1];
  const std::string parent = argv[2];
  ip::PreflightEnvironment env = ip::PreflightEnvironment::defaults();
  env.resolve_identity = [&] {
    return ip::contracts::UserIdentity{"S-1-5-21-1-2-3-1001", core::platform::fs::parent_path(data_dir), false};
  };
  env.settings_source = [](const ip::contracts::UserIdentity&) -> ip::PreflightEnvironment::SettingsSourcePtr {
    return std::make_shared<ip::settings_source::MappingSettingsSource>(
        ip::settings_source::MappingSettingsSource::Mapping{});
  };
  env.data_dir = [&] { return data_dir; };
  env.snapshot_parent = [&] { return parent; };
  try {
    const auto start = std::chrono::steady_clock::now();
    const auto result = ip::assess_eligibility({"bench-session-0001", "C:\\Program Files\\Vexlo"}, &env);
    const auto end = std::chrono::steady_clock::now();
    std::printf("check %.3f status %s findings", std::chrono::duration<double>(end - start).count(),
                std::string(ip::contracts::value_of(result.status)).c_str());
    for (const auto& f : result.findings) std::printf(" %s", std::string(ip::contracts::value_of(f.code)).c_str());
    std::printf("\n");
    return result.exit_code();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", core::utils::describe(e).c_str());
    return 30;
  }
}
