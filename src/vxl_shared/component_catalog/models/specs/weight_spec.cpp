/*
 * Declares the `weight_spec` table and writes its values. kind() builds the columns, the
 * `fit_size` hook and the table rules as one value and returns it; the setters turn an optional
 * into a datum and pass it to set() under the column's name, which must match the name declared in
 * kind().
 */
#include "vxl_shared/component_catalog/models/specs/weight_spec.hpp"

#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/component_catalog/models/detail/designations.hpp"
#include "vxl_shared/core/database/definitions.hpp"

namespace vxl_shared::component_catalog::models::specs::weight_spec {

using ::vxl_shared::core::database::definitions::LENGTH_MULTIPLIER;
using ::vxl_shared::core::database::definitions::WEIGHT_MULTIPLIER;

spec_base::SpecKindDeclaration WeightSpec::kind() {
  spec_base::SpecKindDeclaration k{
      .class_name = kClassName,
      .table = "weight_spec",
      .identity = ::vxl_shared::core::enums::ComponentType::WEIGHT,
      .columns = {spec_base::measurement("length_in", LENGTH_MULTIPLIER),
                  spec_base::measurement("weight_gr", WEIGHT_MULTIPLIER, false),
                  spec_base::measurement("center_of_gravity_in", LENGTH_MULTIPLIER), detail::fit_size_column()},
      .assignment_hooks = {{"fit_size", detail::fit_size_hook()}},
  };
  k.table_args.push_back(detail::fit_size_check());
  // The loop keeps the returned temporary alive until it ends, so its entries can be moved out
  // instead of copied.
  for (auto& a : detail::fit_size_identity(k.table, {"weight_gr"})) k.table_args.push_back(std::move(a));
  // A NULL length makes this test unknown, which a SQL CHECK accepts, so the nullable column needs
  // no extra clause; zero passes too.
  k.table_args.push_back(rec::CheckConstraint{"length_in >= 0", "length_non_negative"});
  k.table_args.push_back(rec::CheckConstraint{"weight_gr >= 0", "weight_non_negative"});
  return k;
}

void WeightSpec::set_length_in(std::optional<double> v) { set("length_in", detail::optional_datum(v)); }
void WeightSpec::set_weight_gr(std::optional<double> v) { set("weight_gr", detail::optional_datum(v)); }
void WeightSpec::set_center_of_gravity_in(std::optional<double> v) {
  set("center_of_gravity_in", detail::optional_datum(v));
}
// No normalising happens here: the text goes to set() as given, and the rule for it is the
// assignment hook declared in kind().
void WeightSpec::set_fit_size(const std::optional<std::string>& v) { set("fit_size", detail::optional_datum(v)); }

}  // namespace vxl_shared::component_catalog::models::specs::weight_spec
