/*
 * Supplies the step that HelpLinkResponse runs on its raw input before its fields, so the metadata
 * key never meets the unknown-key refusal.
 */
#include "vxl_shared/contracts/help_links.hpp"

#include "vxl_shared/contracts/_response_metadata.hpp"

namespace vxl_shared::contracts::help_links::detail {

::core::utils::value::Value discard_descriptive_metadata(const ::core::utils::value::Value& value) {
  return _response_metadata::discard_inert_metadata(value, "metadata", {"display_name", "description"});
}

}  // namespace vxl_shared::contracts::help_links::detail
