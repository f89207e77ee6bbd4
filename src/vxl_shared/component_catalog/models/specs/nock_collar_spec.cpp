/*
 * Describes the nock collar table and writes its attributes. `kind()` starts with columns and
 * hooks, then appends the table arguments, some of them built by the shared designation helpers.
 * The setters pass values on as given; the hooks named in `kind()` normalise `shaft` and
 * `fit_size` during assignment.
 */
#include "vxl_shared/component_catalog/models/specs/nock_collar_spec.hpp"

#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/component_catalog/models/detail/designations.hpp"
#include "vxl_shared/core/database/definitions.hpp"

namespace vxl_shared::component_catalog::models::specs::nock_collar_spec {

using ::vxl_shared::core::database::definitions::LENGTH_MULTIPLIER;
using ::vxl_shared::core::database::definitions::WEIGHT_MULTIPLIER;

spec_base::SpecKindDeclaration NockCollarSpec::kind() {
  // Designated initialisers must keep the member order of `SpecKindDeclaration`. The hooks are
  // matched by column name, so renaming a column means changing its hook, setter and
  // `kSelectContrib` entry too.
  spec_base::SpecKindDeclaration k{
      .class_name = kClassName,
      .table = "nock_collar_spec",
      .identity = ::vxl_shared::core::enums::ComponentType::NOCK_COLLAR,
      .columns = {spec_base::measurement("external_length_in", LENGTH_MULTIPLIER),
                  spec_base::measurement("weight_gr", WEIGHT_MULTIPLIER, false),
                  spec_base::measurement("center_of_gravity_in", LENGTH_MULTIPLIER), detail::shaft_column(),
                  detail::fit_size_column()},
      .assignment_hooks = {{"fit_size", detail::fit_size_hook()}, {"shaft", detail::shaft_hook()}},
  };
  k.table_args.push_back(detail::fit_size_check());
  // Needs `k.table` already set. It yields more than one argument because SQL unique constraints
  // treat nulls as distinct: two rows with the same model and shaft and no fit size are stopped by
  // the partial index alone.
  for (auto& a : detail::fit_size_identity(k.table, {"shaft"})) k.table_args.push_back(std::move(a));
  k.table_args.push_back(rec::CheckConstraint{"external_length_in >= 0", "external_length_non_negative"});
  k.table_args.push_back(rec::CheckConstraint{"weight_gr >= 0", "weight_non_negative"});
  k.table_args.push_back(detail::shaft_check());
  return k;
}

void NockCollarSpec::set_external_length_in(std::optional<double> v) {
  set("external_length_in", detail::optional_datum(v));
}
void NockCollarSpec::set_weight_gr(std::optional<double> v) { set("weight_gr", detail::optional_datum(v)); }
void NockCollarSpec::set_center_of_gravity_in(std::optional<double> v) {
  set("center_of_gravity_in", detail::optional_datum(v));
}
void NockCollarSpec::set_shaft(const std::string& v) { set("shaft", v); }
// An empty optional means no fit size; `set_shaft` takes a plain string because its column is NOT
// NULL.
void NockCollarSpec::set_fit_size(const std::optional<std::string>& v) { set("fit_size", detail::optional_datum(v)); }

}  // namespace vxl_shared::component_catalog::models::specs::nock_collar_spec
