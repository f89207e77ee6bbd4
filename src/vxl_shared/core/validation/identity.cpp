/*
 * Brings fit sizes and shaft designations to one spelling, so that equal labels compare equal. For
 * both, the overload for dynamic values turns away what is not text and passes the rest to the
 * text overload, which trims, tests and lower-cases. A missing fit size is a valid answer, whereas
 * a missing shaft is an error.
 */
#include "vxl_shared/core/validation/identity.hpp"

#include <array>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "vxl_shared/core/detail/text_values.hpp"

namespace vxl_shared::core::validation::identity {

namespace value = ::core::utils::value;
namespace utils = ::core::utils;
namespace pystr = ::core::utils::pystr;

namespace {
// Entries must be lower case, because they are compared after lower-casing: " N/A " becomes "n/a"
// and matches.
constexpr std::array<std::string_view, 7> kPlaceholders{"-", "?", "n/a", "na", "none", "tbd", "unknown"};
}

std::optional<std::string> normalize_fit_size(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  std::string normalized = pystr::lower(pystr::strip(*value));
  bool refused = normalized.empty();
  // The whole text must equal a placeholder, so "na 5" is accepted.
  for (const auto p : kPlaceholders) refused = refused || normalized == p;
  if (refused) throw utils::ValueError("Fit size must be a known, nonblank designation");
  return normalized;
}

std::optional<std::string> normalize_fit_size(const value::Value& value) {
  if (value.is_none()) return std::nullopt;
  const std::string* text = ::vxl_shared::core::detail::text_of(value);
  if (!text) throw utils::ValueError("Fit size must be a string or null");
  return normalize_fit_size(std::optional<std::string_view>(*text));
}

std::string normalize_shaft(std::string_view value) {
  std::string trimmed = pystr::strip(value);
  // Tested after trimming, so blanks alone are refused too; the placeholder list is not applied to
  // shafts.
  if (trimmed.empty()) throw utils::ValueError("Shaft designation is required");
  return pystr::lower(trimmed);
}

std::string normalize_shaft(const value::Value& value) {
  const std::string* text = ::vxl_shared::core::detail::text_of(value);
  if (!text) throw utils::ValueError("Shaft designation is required");
  return normalize_shaft(std::string_view(*text));
}

}  // namespace vxl_shared::core::validation::identity
