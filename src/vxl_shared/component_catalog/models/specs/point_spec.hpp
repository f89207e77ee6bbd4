#pragma once

// `PointSpec`: one point variant of a model, table `point_spec`, on the
// spec pattern of `SpecBase`: identity "point"; `weight_loc_in`,
// `external_length_in` and `center_of_gravity_in` in inches x 10000
// (nullable; weight location and centre of gravity have no check),
// `weight_gr` in grains x 100 (NOT NULL), a nullable `fit_size` normalised on
// every assignment (see `detail/designations.hpp`). One variant per model,
// stored weight and fit size, an absent fit size counting as one value
// (`uq_point_spec_mdl_uid_weight_gr_fit_size` and the partial index
// `uq_point_spec_mdl_uid_weight_gr_null_fit_size`). The length check compares
// with 0.0, the weight check with 0. `select_contrib` order: "weight_loc_in",
// "external_length_in", "weight_gr", "center_of_gravity_in", "fit_size".
// Threads and errors as `SpecBase`.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vxl_shared/component_catalog/models/spec_base.hpp"

namespace vxl_shared::component_catalog::models::specs::point_spec {

class PointSpec final : public spec_base::SpecKind<PointSpec> {
 public:
  using SpecKind::SpecKind;
  static constexpr const char* kClassName = "PointSpec";
  static constexpr std::array<std::string_view, 5> kSelectContrib{"weight_loc_in", "external_length_in", "weight_gr",
                                                                  "center_of_gravity_in", "fit_size"};
  static spec_base::SpecKindDeclaration kind();

  std::optional<double> weight_loc_in() { return number_attribute("weight_loc_in"); }
  void set_weight_loc_in(std::optional<double> v);
  std::optional<double> external_length_in() { return number_attribute("external_length_in"); }
  void set_external_length_in(std::optional<double> v);
  std::optional<double> weight_gr() { return number_attribute("weight_gr"); }
  void set_weight_gr(std::optional<double> v);
  std::optional<double> center_of_gravity_in() { return number_attribute("center_of_gravity_in"); }
  void set_center_of_gravity_in(std::optional<double> v);
  std::optional<std::string> fit_size() { return text_attribute("fit_size"); }
  void set_fit_size(const std::optional<std::string>& v);
};

}  // namespace vxl_shared::component_catalog::models::specs::point_spec
