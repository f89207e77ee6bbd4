/*
 * Describes the shaft table and gives typed access to its attributes. `kind()` mixes a plain
 * integer `spine` with scaled measurements, then adds a default and the constraints. The setters
 * store values without testing them, while the `spine` getter checks the type of what the record
 * holds.
 */
#include "vxl_shared/component_catalog/models/specs/shaft_spec.hpp"

#include "core/utils/errors.hpp"
#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/core/database/definitions.hpp"

namespace vxl_shared::component_catalog::models::specs::shaft_spec {

using ::vxl_shared::core::database::definitions::LENGTH_MULTIPLIER;
using ::vxl_shared::core::database::definitions::WEIGHT_MULTIPLIER;

spec_base::SpecKindDeclaration ShaftSpec::kind() {
  spec_base::SpecKindDeclaration k{
      .class_name = kClassName,
      .table = "shaft_spec",
      .identity = ::vxl_shared::core::enums::ComponentType::SHAFT,
      .columns = {rec::Column{.name = "spine", .type = rec::types::integer(), .nullable = false},
                  spec_base::measurement("gpi", WEIGHT_MULTIPLIER, false),
                  spec_base::measurement("inner_diameter", LENGTH_MULTIPLIER),
                  spec_base::measurement("outer_diameter", LENGTH_MULTIPLIER)},
  };
  // Index 1 is `gpi` by its place in the list above; a column inserted before it would take over
  // this default.
  k.columns[1].insert_default = [] { return rec::Datum(0.0); };
  // Weight per inch and diameters take no part in the key, so two shafts of one model with spine
  // 500 clash even if their `gpi` differs.
  k.table_args.push_back(rec::UniqueConstraint{{"mdl_uid", "spine"}});
  // Unlike the diameters, `gpi` may not be zero; 9.5 is tested as the stored 950.
  k.table_args.push_back(rec::CheckConstraint{"gpi > 0", "gpi_greater_than_zero"});
  k.table_args.push_back(rec::CheckConstraint{"inner_diameter >= 0", "inner_diameter_non_negative"});
  k.table_args.push_back(rec::CheckConstraint{"outer_diameter >= 0", "outer_diameter_non_negative"});
  return k;
}

std::optional<std::int64_t> ShaftSpec::spine() {
  const rec::Datum& d = get("spine");
  if (rec::is_none(d)) return std::nullopt;
  // Any other held type, such as a double, throws with its type name instead of being converted
  // silently.
  if (const auto* i = std::get_if<std::int64_t>(&d)) return *i;
  throw ::core::utils::TypeError(class_name() + ".spine holds " + rec::datum_type_name(d) + ", not int");
}
void ShaftSpec::set_spine(std::optional<std::int64_t> v) { set("spine", detail::optional_datum(v)); }
void ShaftSpec::set_gpi(std::optional<double> v) { set("gpi", detail::optional_datum(v)); }
void ShaftSpec::set_inner_diameter(std::optional<double> v) { set("inner_diameter", detail::optional_datum(v)); }
void ShaftSpec::set_outer_diameter(std::optional<double> v) { set("outer_diameter", detail::optional_datum(v)); }

}  // namespace vxl_shared::component_catalog::models::specs::shaft_spec
