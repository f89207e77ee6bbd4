#pragma once

// The application's identity and the names of its database families.

#include <array>
#include <string>
#include <string_view>

namespace core::definitions {

inline constexpr std::string_view PROGRAM_NAME = "Vexlo";
inline constexpr std::string_view PROGRAM_COMPANY_NO_COMMA = "Vexlo Software LLC";

inline constexpr std::string_view COMPONENT_CATALOG = "ComponentCatalog";
inline constexpr std::string_view COMPONENT_INVENTORY = "ComponentInventory";
inline constexpr std::string_view ARROW_INVENTORY = "ArrowInventory";

// The release version fixed when the program was built ("2.1.0").
const std::string& get_program_version();

}  // namespace core::definitions
