#pragma once

// What the installer asks of one eligibility check, the replaceable providers
// of everything the check takes from the machine, and the two cleaners
// through which every location and detail of a finding passes.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/definitions.hpp"
#include "core/install_preflight/contracts.hpp"
#include "core/utils/errors.hpp"

namespace core::install_preflight::settings_source {
// Anything with `read_db_path` (the registry source, the in-memory source).
class SettingsSource;
}  // namespace core::install_preflight::settings_source

namespace core::install_preflight {

// The database families, in the order of every loop over them.
inline constexpr std::array<std::string_view, 3> FAMILIES = {
    core::definitions::COMPONENT_CATALOG,
    core::definitions::COMPONENT_INVENTORY,
    core::definitions::ARROW_INVENTORY,
};

// The longest location, in code points.
inline constexpr std::size_t MAX_LOCATION = 512;
// The longest detail, in code points.
inline constexpr std::size_t MAX_DETAIL = 300;

// The caller supplied an invalid request (usage error, not a verdict).
using core::utils::ValueError;
VXL_DEFINE_ERROR(PreflightRequestError, ValueError);

struct PreflightRequest {
  std::string session_id;
  std::string destination;
  std::optional<std::string> expected_target_version = std::nullopt;
  std::optional<std::string> expected_policy_fingerprint = std::nullopt;

  // Throws PreflightRequestError for the first rule that fails: the session
  // identifier's form, then an absolute destination. Nothing is rewritten.
  void validate() const;

  bool operator==(const PreflightRequest&) const = default;
};

// Whether the text is an absolute Windows path, with "/" read as "\": two
// leading separators (UNC or device path), or a drive, a colon and a separator.
bool is_absolute_destination(std::string_view destination);

// The destination's normal form, from the text alone and on every build:
// "\" for "/", the drive or UNC/device prefix unchanged, empty and "."
// components dropped, ".." folded (dropped at the root), no trailing
// separator but the root's.
std::string normal_destination(std::string_view destination);

// A date and time as a clock gives it; `utc_offset_seconds` is none for a
// time without a time zone.
struct DateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  std::optional<int> utc_offset_seconds = std::nullopt;

  bool operator==(const DateTime&) const = default;
};

// ISO 8601 extended text: "YYYY-MM-DDTHH:MM:SS", ".ffffff" only when the
// microseconds are not zero, then the offset as "+HH:MM" (":SS" when it has
// seconds), nothing when there is no offset.
std::string isoformat(const DateTime& value);

// The current time in UTC (offset +00:00).
DateTime utc_now();

// Injectable platform dependencies; defaults are the production ones.
struct PreflightEnvironment {
  using SettingsSourcePtr = std::shared_ptr<settings_source::SettingsSource>;

  // The initiating user, or IdentityError.
  std::function<contracts::UserIdentity()> resolve_identity;
  // The settings source bound to that user.
  std::function<SettingsSourcePtr(const contracts::UserIdentity&)> settings_source;
  // The per-user data folder (never created).
  std::function<std::string()> data_dir;
  // The folder in which the snapshot folder is made.
  std::function<std::string()> snapshot_parent;
  // The clock.
  std::function<DateTime()> now;

  // The production providers (see environment_defaults.cpp); a caller
  // replaces any of them afterwards.
  static PreflightEnvironment defaults();
};

// The user-facing form of a location given as text: control characters
// become "?", a leading profile folder (compared case-folded, "/" equal to
// "\", its trailing separators ignored) becomes "%USERPROFILE%", and a text
// longer than 512 code points becomes "..." and its last 509.
std::optional<std::string> sanitize_location(const std::optional<std::string>& text,
                                             const std::optional<std::string>& profile);
// The same for a path: its text in the platform's path form first.
std::optional<std::string> sanitize_location_of_path(const std::optional<std::string>& path,
                                                     const std::optional<std::string>& profile);

// A diagnostic text: control characters become a blank, every exact
// occurrence of the profile folder becomes "%USERPROFILE%", then the first
// 300 code points.
std::optional<std::string> _sanitize_detail(const std::optional<std::string>& detail,
                                            const std::optional<std::string>& profile);

}  // namespace core::install_preflight
