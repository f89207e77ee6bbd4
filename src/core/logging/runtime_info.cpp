/*
 * Gathers program, build and system facts as ordered pairs and renders them as one line.
 * format_runtime_info collects them itself when it is given none, and sorts its own copy, so the
 * caller's order is untouched.
 */
#include "core/logging/runtime_info.hpp"

#include <algorithm>

#include "core/definitions.hpp"
#include "core/platform/system_info.hpp"

namespace core::logging::runtime_info {

namespace {

std::string build_runtime_version() {
#if defined(__GNUC__)
  // The macros are fixed at compile time, so the result describes the build and not the machine it
  // runs on.
  return std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." + std::to_string(__GNUC_PATCHLEVEL__);
#else
  return "0.0.0";
#endif
}

}  // namespace

RuntimeInfo collect_runtime_info() {
  const platform::SystemInfo os = platform::system_info();
  return {
      {"app_name", std::string(definitions::PROGRAM_NAME)},
      {"app_version", definitions::get_program_version()},
      {"runtime_version", build_runtime_version()},
      {"platform", os.platform},
      {"system", os.system},
      {"release", os.release},
      {"machine", os.machine},
  };
}

std::string format_runtime_info(const std::optional<RuntimeInfo>& runtime_info) {
  RuntimeInfo info = runtime_info && !runtime_info->empty() ? *runtime_info : collect_runtime_info();
  // Entries with equal keys are all kept, in the order given.
  std::stable_sort(info.begin(), info.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [key, value] : info) {
    // Each entry adds at least "=", so an empty `out` marks the first one.
    if (!out.empty()) out += " | ";
    out += key;
    out.push_back('=');
    out += value;
  }
  return out;
}

}  // namespace core::logging::runtime_info
