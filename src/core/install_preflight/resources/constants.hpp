#pragma once

// What every operation on the installer-owned migration resources shares.

#include <array>
#include <string_view>

namespace core::install_preflight::resources {

// The two installer-owned trees, relative to the installation folder, in the
// order every operation goes over them.
inline constexpr std::array<std::string_view, 2> RESOURCE_TREES = {
    "core/database/alembic",
    "vxl_shared/component_catalog/migrations",
};

inline constexpr std::string_view MANIFEST_FORMAT = "vxl-installer-migration-resources";
inline constexpr int MANIFEST_FORMAT_VERSION = 2;
inline constexpr std::string_view HISTORY_FORMAT = "vxl-installer-migration-resource-history";
inline constexpr int HISTORY_FORMAT_VERSION = 1;

// The digest pattern: exactly 64 characters of 0-9 and a-f, nothing else.
constexpr bool is_sha256_text(std::string_view text) noexcept {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace core::install_preflight::resources
