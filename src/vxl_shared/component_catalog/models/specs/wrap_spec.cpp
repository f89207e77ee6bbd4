/*
 * Declares the `wrap_spec` table and writes its values. kind() first lists the columns, then
 * attaches insert defaults to two of them by position and appends the index, the uniqueness rule
 * and the checks; the setters pass optional values on under the column names declared there.
 */
#include "vxl_shared/component_catalog/models/specs/wrap_spec.hpp"

#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/core/database/definitions.hpp"

namespace vxl_shared::component_catalog::models::specs::wrap_spec {

using ::vxl_shared::core::database::definitions::LENGTH_MULTIPLIER;
using ::vxl_shared::core::database::definitions::WEIGHT_MULTIPLIER;

spec_base::SpecKindDeclaration WrapSpec::kind() {
  spec_base::SpecKindDeclaration k{
      .class_name = kClassName,
      .table = "wrap_spec",
      .identity = ::vxl_shared::core::enums::ComponentType::WRAP,
      .columns = {spec_base::measurement("length_in", LENGTH_MULTIPLIER, false),
                  spec_base::measurement("weight_gr", WEIGHT_MULTIPLIER, false),
                  rec::Column{.name = "width", .type = rec::types::string(), .nullable = false}},
      .index_mdl_uid = false,
  };
  // Positions follow the column list above: 0 is `length_in`, 2 is `width`. Reordering that list
  // without changing these indexes would give a default to the wrong column.
  k.columns[0].insert_default = [] { return rec::Datum(0.0); };
  k.columns[2].insert_default = [] { return rec::Datum(std::string("unknown")); };
  k.table_args.push_back(rec::Index{{"mdl_uid"}, false, std::nullopt, "ix_wrap_spec_model_uid"});
  // Weight takes no part, so equal width and length collide even when the weights differ. Two
  // inserts for one model that leave out both values also collide, as both become "unknown" and
  // 0.0.
  k.table_args.push_back(rec::UniqueConstraint{{"mdl_uid", "width", "length_in"}});
  k.table_args.push_back(rec::CheckConstraint{"length_in >= 0", "length_non_negative"});
  k.table_args.push_back(rec::CheckConstraint{"weight_gr >= 0", "weight_non_negative"});
  return k;
}

void WrapSpec::set_length_in(std::optional<double> v) { set("length_in", detail::optional_datum(v)); }
void WrapSpec::set_weight_gr(std::optional<double> v) { set("weight_gr", detail::optional_datum(v)); }
void WrapSpec::set_width(const std::optional<std::string>& v) { set("width", detail::optional_datum(v)); }

}  // namespace vxl_shared::component_catalog::models::specs::wrap_spec
