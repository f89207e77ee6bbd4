/*
 * Keeps designations in one spelling on two levels: hooks rewrite a value on assignment, and
 * CHECKs hold rows written by other means, such as plain SQL. The column builders attach no hook,
 * so a spec kind must declare hook, column and check together.
 */
#include "vxl_shared/component_catalog/models/detail/designations.hpp"

#include <string_view>

#include "vxl_shared/core/validation/identity.hpp"

namespace vxl_shared::component_catalog::models::detail {

namespace identity = ::vxl_shared::core::validation::identity;

// For text the normaliser returns a text or throws, so its optional is dereferenced without a
// test: " M " is stored as "m", "N/A" throws.
rec::AssignmentHook fit_size_hook() {
  return [](rec::Record&, std::string_view, rec::Datum v) -> rec::Datum {
    // Text goes through as it is, embedded NULs included.
    if (const auto* text = std::get_if<std::string>(&v))
      return *identity::normalize_fit_size(std::optional<std::string_view>(*text));
    identity::normalize_fit_size(rec::to_value(v));  // none stays none; any other kind is refused
    return rec::Datum();
  };
}

rec::AssignmentHook shaft_hook() {
  return [](rec::Record&, std::string_view, rec::Datum v) -> rec::Datum {
    if (const auto* text = std::get_if<std::string>(&v)) return identity::normalize_shaft(std::string_view(*text));
    return identity::normalize_shaft(rec::to_value(v));  // refuses every other kind
  };
}

rec::Column shaft_column() { return {.name = "shaft", .type = rec::types::string(), .nullable = false}; }
rec::Column fit_size_column() { return {.name = "fit_size", .type = rec::types::string()}; }

// SQLite turns a number into text in a VARCHAR column but keeps a blob a blob; the typeof test
// refuses the blob.
rec::CheckConstraint fit_size_check() {
  return {
      "fit_size IS NULL OR (typeof(fit_size) = 'text' AND fit_size = trim(fit_size) AND fit_size = "
      "lower(fit_size) AND length(trim(fit_size)) > 0 AND fit_size NOT IN ('n/a', 'na', 'unknown', 'none', "
      "'tbd', '?', '-'))",
      "fit_size_valid"};
}

// A null shaft makes this expression null, which a CHECK lets pass; the column's NOT NULL refuses
// it.
rec::CheckConstraint shaft_check() {
  return {"length(trim(shaft)) > 0 AND shaft = trim(shaft) AND shaft = lower(shaft)", "shaft_nonblank"};
}

// SQL counts nulls as distinct in a UNIQUE constraint, so two rows with equal keys and no fit size
// would both pass it. The partial index covers just those rows and refuses the second.
std::vector<rec::TableArg> fit_size_identity(const std::string& table, const std::vector<std::string>& identity) {
  std::vector<std::string> keyed{"mdl_uid"};
  std::string name = "uq_" + table + "_mdl_uid";
  for (const auto& c : identity) {
    keyed.push_back(c);
    name += "_" + c;
  }
  std::vector<std::string> with_fit_size = keyed;
  with_fit_size.push_back("fit_size");
  return {rec::UniqueConstraint{std::move(with_fit_size)},
          rec::Index{std::move(keyed), true, std::string("fit_size IS NULL"), name + "_null_fit_size"}};
}

}  // namespace vxl_shared::component_catalog::models::detail
