#pragma once

// The literal declarations of one migration script, read without running it.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/utils/pysource/literal.hpp"
#include "core/utils/pysource/parser.hpp"

namespace core::install_preflight::resources::detail {

// The four names that every script declares, each exactly once, at its top level.
inline constexpr std::array<std::string_view, 4> DECLARATIONS = {"revision", "down_revision", "branch_labels",
                                                                 "depends_on"};

using Declarations = std::map<std::string, core::utils::pysource::Literal, std::less<>>;

// Reads a script and returns its four declared values. A read failure passes
// as the system error; every defect of the script is a ResourceRefusedError
// naming the script's file name.
Declarations declarations(const std::string& path);

// The same, for the bytes of a script named `file_name`; the parsed module
// is left in `module` when given.
Declarations declarations_of(std::string_view bytes, const std::string& file_name,
                             core::utils::pysource::Module* module = nullptr);

// The value of one declaration (refuses "Missing ..." for an annotation
// without value and "Non-literal ..." for anything but a literal).
core::utils::pysource::Literal literal(const core::utils::pysource::Module& module,
                                       const core::utils::pysource::Declaration& declaration,
                                       const std::string& file_name, const std::string& name);

}  // namespace core::install_preflight::resources::detail
