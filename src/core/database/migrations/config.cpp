#include "core/database/migrations/config.hpp"

#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::database::migrations {

namespace {

// The runner's main section.
constexpr const char* kMainSection = "alembic";

// The interpolating parser reads "%" as the start of a substitution. No value
// of this system is meant to be substituted, and "%%" or "%(name)s" would be
// read back as another text than was set, so every "%" is refused; the
// position is the code point index of the first one.
void check_value(const std::string& value) {
  const std::size_t at = value.find('%');
  if (at == std::string::npos) return;
  const std::size_t position = core::utils::code_point_length(std::string_view(value).substr(0, at));
  throw core::utils::ValueError("invalid interpolation syntax in " + core::utils::py_repr(value) +
                                " at position " + std::to_string(position));
}

}  // namespace

void Config::set_main_option(std::string name, std::string value) {
  set_section_option(kMainSection, std::move(name), std::move(value));
}

void Config::set_section_option(std::string section, std::string name, std::string value) {
  check_value(value);
  sections_[std::move(section)][std::move(name)] = std::move(value);
}

std::optional<std::string> Config::get_main_option(std::string_view name) const {
  return get_section_option(kMainSection, name);
}

std::optional<std::string> Config::get_section_option(std::string_view section, std::string_view name) const {
  const auto s = sections_.find(section);
  if (s == sections_.end()) return std::nullopt;
  const auto o = s->second.find(name);
  if (o == s->second.end()) return std::nullopt;
  return o->second;
}

}  // namespace core::database::migrations
