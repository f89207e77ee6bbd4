/*
 * Describes the fletching table to the spec pattern and writes its measurements.
 * `SpecKind::declaration()` takes the result of `kind()`, adds the factory and passes it to
 * `declare_spec_kind`. The setters store by column name and test no range, so a negative length is
 * refused at flush, not on assignment.
 */
#include "vxl_shared/component_catalog/models/specs/fletch_spec.hpp"

#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/core/database/definitions.hpp"

namespace vxl_shared::component_catalog::models::specs::fletch_spec {

using ::vxl_shared::core::database::definitions::LENGTH_MULTIPLIER;
using ::vxl_shared::core::database::definitions::WEIGHT_MULTIPLIER;

spec_base::SpecKindDeclaration FletchSpec::kind() {
  // The constraints see scaled integers: 5.25 grains is compared as 525. A null length passes its
  // check, since SQL refuses a row only when the condition is false.
  return {
      .class_name = kClassName,
      .table = "fletch_spec",
      .identity = ::vxl_shared::core::enums::ComponentType::FLETCHING,
      .columns = {spec_base::measurement("length_in", LENGTH_MULTIPLIER),
                  spec_base::measurement("weight_gr", WEIGHT_MULTIPLIER, false),
                  spec_base::measurement("center_of_gravity_in", LENGTH_MULTIPLIER)},
      .table_args = {rec::UniqueConstraint{{"mdl_uid", "weight_gr"}},
                     rec::CheckConstraint{"length_in >= 0", "length_non_negative"},
                     rec::CheckConstraint{"weight_gr >= 0", "weight_non_negative"}},
  };
}

void FletchSpec::set_length_in(std::optional<double> v) { set("length_in", detail::optional_datum(v)); }
void FletchSpec::set_weight_gr(std::optional<double> v) { set("weight_gr", detail::optional_datum(v)); }
void FletchSpec::set_center_of_gravity_in(std::optional<double> v) {
  set("center_of_gravity_in", detail::optional_datum(v));
}

}  // namespace vxl_shared::component_catalog::models::specs::fletch_spec
