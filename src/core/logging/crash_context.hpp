#pragma once

// The structured record of a crash: which error, when, on which runtime,
// platform and application version. Nothing else: no arguments, values or
// settings. A plain value, compared field by field, safe to share.

#include <cstdint>
#include <optional>
#include <string>

namespace core::logging::crash_context {

struct CrashContext {
  std::int64_t context_schema_version = 1;
  std::string timestamp_utc;      // "2025-08-12T14:03:27.004512Z"; no fraction at a whole second
  std::string exception_type;     // "ValueError"
  std::string exception_message;  // "" when the error has none
  std::string runtime_version;
  std::string platform;
  std::optional<std::string> app_version = std::nullopt;
  std::optional<std::string> app_build = std::nullopt;  // always absent in this system

  friend bool operator==(const CrashContext&, const CrashContext&) = default;
};

}  // namespace core::logging::crash_context
