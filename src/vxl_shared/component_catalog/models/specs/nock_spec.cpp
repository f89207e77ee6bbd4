/*
 * Describes the nock table, which holds at most one row per model, and writes its measurements.
 * `kind()` gives the columns and constraints that the spec pattern completes, and the setters
 * store optionals under the same column names, leaving range checks to the database.
 */
#include "vxl_shared/component_catalog/models/specs/nock_spec.hpp"

#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/core/database/definitions.hpp"

namespace vxl_shared::component_catalog::models::specs::nock_spec {

using ::vxl_shared::core::database::definitions::LENGTH_MULTIPLIER;
using ::vxl_shared::core::database::definitions::WEIGHT_MULTIPLIER;

spec_base::SpecKindDeclaration NockSpec::kind() {
  // The separate `mdl_uid` index is turned off because the unique constraint below already gives
  // the database an index on that column. Dropping or widening that constraint means looking at
  // this flag again.
  spec_base::SpecKindDeclaration k{
      .class_name = kClassName,
      .table = "nock_spec",
      .identity = ::vxl_shared::core::enums::ComponentType::NOCK,
      .columns = {spec_base::measurement("external_length_in", LENGTH_MULTIPLIER),
                  spec_base::measurement("weight_gr", WEIGHT_MULTIPLIER, false),
                  spec_base::measurement("center_of_gravity_in", LENGTH_MULTIPLIER)},
      .index_mdl_uid = false,
  };
  // With `mdl_uid` alone in the key, a second nock for a model is refused even when its weight or
  // length differs.
  k.table_args.push_back(rec::UniqueConstraint{{"mdl_uid"}});
  k.table_args.push_back(rec::CheckConstraint{"external_length_in >= 0.0", "external_length_non_negative"});
  k.table_args.push_back(rec::CheckConstraint{"weight_gr >= 0.0", "weight_non_negative"});
  return k;
}

void NockSpec::set_external_length_in(std::optional<double> v) { set("external_length_in", detail::optional_datum(v)); }
void NockSpec::set_weight_gr(std::optional<double> v) { set("weight_gr", detail::optional_datum(v)); }
void NockSpec::set_center_of_gravity_in(std::optional<double> v) {
  set("center_of_gravity_in", detail::optional_datum(v));
}

}  // namespace vxl_shared::component_catalog::models::specs::nock_spec
