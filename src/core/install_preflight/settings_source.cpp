/*
 * Answers where a database family's path is stored, and reports the outcome as a SettingValue
 * state instead of letting operating-system errors escape. Raw text from either source passes
 * through decode_qt_string, which alone decides between PRESENT and INVALID for text. The registry
 * source first checks that the user's hive can be reached, then walks locations() in order. The
 * first location that holds a value, or fails to be read, decides the result, so a bad value is
 * reported and not skipped in favour of a later one.
 */
#include "core/install_preflight/settings_source.hpp"

#include "core/database/definitions.hpp"
#include "core/definitions.hpp"
#include "core/utils/errors.hpp"

namespace core::install_preflight::settings_source {

namespace registry = core::platform::registry;

std::string_view value_of(SettingState state) {
  switch (state) {
    case SettingState::ABSENT:
      return "absent";
    case SettingState::PRESENT:
      return "present";
    case SettingState::INVALID:
      return "invalid";
    case SettingState::UNREADABLE:
      return "unreadable";
  }
  return "absent";
}

// "@@home" gives PRESENT with "@home", while "@Variant(...)" gives INVALID. The doubled form must
// be tested first, because it also starts with a single "@". Empty text is PRESENT with an empty
// string, so PRESENT does not imply a non-empty path.
SettingValue decode_qt_string(std::string_view text) {
  if (text.substr(0, 2) == "@@") return {SettingState::PRESENT, std::string(text.substr(1)), {}, {}};
  if (!text.empty() && text.front() == '@') {
    return {SettingState::INVALID, {}, "Value is a serialized non-path variant.", {}};
  }
  if (text.find('\0') != std::string_view::npos) {
    return {SettingState::INVALID, {}, "Value contains NUL.", {}};
  }
  return {SettingState::PRESENT, std::string(text), {}, {}};
}

// A null pointer is replaced by a new empty mapping, because read_db_path and values() dereference
// values_ unchecked.
MappingSettingsSource::MappingSettingsSource(std::shared_ptr<Mapping> values)
    : values_(values ? std::move(values) : std::make_shared<Mapping>()) {}

MappingSettingsSource::MappingSettingsSource(Mapping values)
    : values_(std::make_shared<Mapping>(std::move(values))) {}

SettingValue MappingSettingsSource::read_db_path(std::string_view family) const {
  const auto it = values_->find(family);
  if (it == values_->end()) return SettingValue{};
  // A ready SettingValue is returned undecoded, which lets a mapping supply any state, UNREADABLE
  // included.
  if (const auto* value = std::get_if<SettingValue>(&it->second)) return *value;
  if (const auto* text = std::get_if<std::string>(&it->second)) return decode_qt_string(*text);
  return SettingValue{};
}

// Only the address of the registry is kept, so the object passed in must outlive this source.
WindowsRegistrySettingsSource::WindowsRegistrySettingsSource(std::string sid,
                                                             std::optional<std::string> organization,
                                                             std::optional<std::string> application,
                                                             const registry::Registry& registry)
    : sid_(std::move(sid)),
      organization_(organization ? std::move(*organization)
                                 : std::string(definitions::PROGRAM_COMPANY_NO_COMMA)),
      application_(application ? std::move(*application) : std::string(definitions::PROGRAM_NAME)),
      registry_(&registry) {}

// User locations come before machine ones, and within each the application key comes before the
// organization-wide one. Under USERS the path starts with the SID; under LOCAL_MACHINE it starts
// directly at "Software".
std::vector<RegistryLocation> WindowsRegistrySettingsSource::locations() const {
  const std::string user = sid_ + "\\Software\\" + organization_ + "\\";
  const std::string machine = "Software\\" + organization_ + "\\";
  return {
      {registry::Hive::USERS, user + application_, "user"},
      {registry::Hive::USERS, user + "OrganizationDefaults", "user-org"},
      {registry::Hive::LOCAL_MACHINE, machine + application_, "machine"},
      {registry::Hive::LOCAL_MACHINE, machine + "OrganizationDefaults", "machine-org"},
  };
}

SettingValue WindowsRegistrySettingsSource::read_db_path(std::string_view family) const {
  try {
    // Without this probe an unavailable user hive could pass for a user with no setting, and a
    // machine-wide value would then be reported in its place.
    registry_->probe_key(registry::Hive::USERS, sid_ + "\\Software");
  } catch (const utils::OSError& e) {
    return {SettingState::UNREADABLE, {}, std::string("User registry hive unavailable: ") + e.type_name(),
            "user"};
  }
  const std::string value_name(database::definitions::DB_PATH);
  for (const RegistryLocation& location : locations()) {
    std::optional<registry::Value> value;
    try {
      value = registry_->read_value(location.hive, location.key_path + "\\" + std::string(family),
                                    value_name);
    } catch (const utils::OSError& e) {
      // The search stops here, since the unread location might hold a value that outranks those of
      // the later ones.
      return {SettingState::UNREADABLE, {}, std::string(e.type_name()) + ": " + e.message(),
              location.label};
    }
    if (!value) continue;
    if ((value->type != registry::TYPE_SZ && value->type != registry::TYPE_EXPAND_SZ) || !value->text) {
      return {SettingState::INVALID, {},
              "Unexpected registry value type " + std::to_string(value->type) + ".", location.label};
    }
    SettingValue decoded = decode_qt_string(*value->text);
    // Set for a rejected text too, so an INVALID result also names the location it came from.
    decoded.source = location.label;
    return decoded;
  }
  return SettingValue{};
}

}  // namespace core::install_preflight::settings_source
