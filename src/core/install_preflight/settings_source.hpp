#pragma once

// Read-only access to the database paths that the desktop application has
// persisted for the initiating user (its Qt settings, in the registry on
// Windows). Every read yields a SettingValue; nothing is ever created.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/platform/registry.hpp"

namespace core::install_preflight::settings_source {

enum class SettingState { ABSENT, PRESENT, INVALID, UNREADABLE };
// "absent", "present", "invalid", "unreadable".
std::string_view value_of(SettingState state);

struct SettingValue {
  SettingState state = SettingState::ABSENT;
  std::optional<std::string> value;   // PRESENT only
  std::optional<std::string> detail;  // INVALID and UNREADABLE
  // The registry location that decided: "user", "user-org", "machine",
  // "machine-org"; none for ABSENT and for the in-memory source.
  std::optional<std::string> source;

  auto operator<=>(const SettingValue&) const = default;
  bool operator==(const SettingValue&) const = default;
};

// Qt's escaping of a stored text: "@@..." is a text beginning with "@", any
// other "@..." a serialised non-text value.
SettingValue decode_qt_string(std::string_view text);

class SettingsSource {
 public:
  virtual ~SettingsSource() = default;
  virtual SettingValue read_db_path(std::string_view family) const = 0;
};

// A source over an in-memory mapping from family name to a SettingValue, a
// raw stored text, or nothing. It shares the mapping it is given, so changes
// made to it later are seen by later reads.
class MappingSettingsSource final : public SettingsSource {
 public:
  using Entry = std::variant<std::monostate, SettingValue, std::string>;
  using Mapping = std::map<std::string, Entry, std::less<>>;

  explicit MappingSettingsSource(std::shared_ptr<Mapping> values);
  explicit MappingSettingsSource(Mapping values);

  SettingValue read_db_path(std::string_view family) const override;
  Mapping& values() const { return *values_; }

 private:
  std::shared_ptr<Mapping> values_;
};

struct RegistryLocation {
  platform::registry::Hive hive;
  std::string key_path;
  std::string label;
};

// The registry source of one user, read under HKEY_USERS\<sid>, never under
// HKEY_CURRENT_USER, in Qt's lookup order.
class WindowsRegistrySettingsSource final : public SettingsSource {
 public:
  // Defaults: PROGRAM_COMPANY_NO_COMMA and PROGRAM_NAME. Touches no key.
  explicit WindowsRegistrySettingsSource(
      std::string sid, std::optional<std::string> organization = std::nullopt,
      std::optional<std::string> application = std::nullopt,
      const platform::registry::Registry& registry = platform::registry::system_registry());

  // The four locations in lookup order.
  std::vector<RegistryLocation> locations() const;
  SettingValue read_db_path(std::string_view family) const override;

  const std::string& sid() const { return sid_; }
  const std::string& organization() const { return organization_; }
  const std::string& application() const { return application_; }

 private:
  std::string sid_;
  std::string organization_;
  std::string application_;
  const platform::registry::Registry* registry_;
};

}  // namespace core::install_preflight::settings_source
