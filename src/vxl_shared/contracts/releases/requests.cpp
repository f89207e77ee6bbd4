/*
 * Holds the blank check shared by `app_id` and `current_version`; it strips a copy for the test
 * and returns the text with its blanks kept.
 */
#include "vxl_shared/contracts/releases/requests.hpp"

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"

namespace vxl_shared::contracts::releases::requests::detail {

std::string must_not_be_blank(std::string text) {
  if (::core::utils::pystr::strip(text).empty()) throw ::core::utils::ValueError("must not be blank");
  return text;
}

}  // namespace vxl_shared::contracts::releases::requests::detail
