/*
 * Holds the validators that the error records name in their fields() tables. Each one either
 * throws ValueError or hands its value back unaltered, apart from the diagnostics step, which runs
 * on the raw input before the fields.
 */
#include "vxl_shared/contracts/errors/responses.hpp"

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "vxl_shared/contracts/_response_metadata.hpp"

namespace vxl_shared::contracts::errors::responses::detail {

::core::utils::value::Value discard_diagnostics(const ::core::utils::value::Value& value) {
  return _response_metadata::discard_inert_metadata(value, "diagnostics", {"operation", "source", "category"});
}

std::string not_blank(std::string text) {
  if (::core::utils::pystr::strip(text).empty()) throw ::core::utils::ValueError("must not be blank");
  return text;
}

std::optional<std::string> optional_not_blank(std::optional<std::string> text) {
  // Null passes unchecked; not_blank is called only for its throw and its returned copy is
  // dropped.
  if (text) not_blank(*text);
  return text;
}

Code code_not_blank(Code code) {
  if (::core::utils::pystr::strip(helpers::code_text(code)).empty())
    throw ::core::utils::ValueError("must not be blank");
  return code;
}

}  // namespace vxl_shared::contracts::errors::responses::detail
