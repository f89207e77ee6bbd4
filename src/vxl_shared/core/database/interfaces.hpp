#pragma once

// `DbAttributesLike`: what shared code needs of a database's description, a
// readable family name `db_name` (text) and file path `db_path` (a path or
// text). Any type with both members satisfies it without declaring so; the
// desktop's `DbAttributes` is one. Checked at compile time only.

#include <concepts>
#include <filesystem>
#include <string>
#include <string_view>

namespace vxl_shared::core::database::interfaces {

template <class T>
concept DbAttributesLike = requires(const T& attributes) {
  { attributes.db_name } -> std::convertible_to<std::string_view>;
  requires std::convertible_to<decltype(attributes.db_path), std::string_view> ||
               std::convertible_to<decltype(attributes.db_path), std::filesystem::path>;
};

}  // namespace vxl_shared::core::database::interfaces
