#pragma once

// `PointAdapterSpec`: one point adapter variant of a model, table
// `point_adapter_spec`, on the spec pattern of `SpecBase`: identity
// "point_adapter"; `weight_loc_in`, `external_length_in` and
// `center_of_gravity_in` in inches x 10000 (nullable; weight location and
// centre of gravity have no check), `weight_gr` in grains x 100 (NOT NULL),
// `shaft` (NOT NULL) and `fit_size` (nullable) designations, normalised on
// every assignment (see `detail/designations.hpp`). One variant per model,
// shaft, stored weight and fit size, an absent fit size counting as one value
// (`uq_point_adapter_spec_mdl_uid_shaft_weight_gr_fit_size` and the partial
// index `uq_point_adapter_spec_mdl_uid_shaft_weight_gr_null_fit_size`).
// `select_contrib` order: "weight_loc_in", "external_length_in", "weight_gr",
// "fit_size", "center_of_gravity_in", "shaft". Threads and errors as
// `SpecBase`.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vxl_shared/component_catalog/models/spec_base.hpp"

namespace vxl_shared::component_catalog::models::specs::point_adapter_spec {

class PointAdapterSpec final : public spec_base::SpecKind<PointAdapterSpec> {
 public:
  using SpecKind::SpecKind;
  static constexpr const char* kClassName = "PointAdapterSpec";
  static constexpr std::array<std::string_view, 6> kSelectContrib{"weight_loc_in", "external_length_in",   "weight_gr",
                                                                  "fit_size",      "center_of_gravity_in", "shaft"};
  static spec_base::SpecKindDeclaration kind();

  std::optional<double> weight_loc_in() { return number_attribute("weight_loc_in"); }
  void set_weight_loc_in(std::optional<double> v);
  std::optional<double> external_length_in() { return number_attribute("external_length_in"); }
  void set_external_length_in(std::optional<double> v);
  std::optional<double> weight_gr() { return number_attribute("weight_gr"); }
  void set_weight_gr(std::optional<double> v);
  std::optional<double> center_of_gravity_in() { return number_attribute("center_of_gravity_in"); }
  void set_center_of_gravity_in(std::optional<double> v);
  // None only while never assigned.
  std::optional<std::string> shaft() { return text_attribute("shaft"); }
  void set_shaft(const std::string& v);
  std::optional<std::string> fit_size() { return text_attribute("fit_size"); }
  void set_fit_size(const std::optional<std::string>& v);
};

}  // namespace vxl_shared::component_catalog::models::specs::point_adapter_spec
