/*
 * Builds the hook that writes a name's normalised copy during the assignment of the name itself,
 * so a caller needs no second step.
 */
#include "vxl_shared/component_catalog/models/detail/names.hpp"

#include "core/utils/errors.hpp"
#include "vxl_shared/core/tools/string_tools.hpp"

namespace vxl_shared::component_catalog::models::detail {

namespace rec = ::core::database::records;

rec::AssignmentHook normalizing_hook(std::string normalized_key) {
  return [normalized_key](rec::Record& record, std::string_view key, rec::Datum value) {
    std::string normalized;
    if (const auto* text = std::get_if<std::string>(&value))
      normalized = ::vxl_shared::core::tools::string_tools::string_normalize(std::string_view(*text));
    else if (!rec::is_none(value))
      throw ::core::utils::TypeError(record.class_name() + "." + std::string(key) + " takes text or None, not " +
                                     rec::datum_type_name(value));
    // normalized_key must differ from the hooked attribute: set() runs hooks, so the same key
    // would enter this one again without end.
    record.set(normalized_key, std::move(normalized));
    return value;
  };
}

}  // namespace vxl_shared::component_catalog::models::detail
