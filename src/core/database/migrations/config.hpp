#pragma once

// A migration configuration built in code (the migration tool's Config): main
// options and named sections, with the tool's "%" interpolation rule.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace core::database::migrations {

class Config {
 public:
  // Values are checked as the tool's interpolating parser checks them, with
  // one difference: every "%" raises ValueError
  // "invalid interpolation syntax in <repr> at position <n>" (n: the index of
  // the first "%"), also in "%%" and "%(name)s", which the tool would read
  // back as another text than was set.
  void set_main_option(std::string name, std::string value);
  void set_section_option(std::string section, std::string name, std::string value);

  std::optional<std::string> get_main_option(std::string_view name) const;
  std::optional<std::string> get_section_option(std::string_view section,
                                                std::string_view name) const;

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> sections_;
};

}  // namespace core::database::migrations
