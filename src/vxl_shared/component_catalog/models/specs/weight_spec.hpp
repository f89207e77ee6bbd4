#pragma once

// `WeightSpec`: one weight variant of a model, table `weight_spec`, on the
// spec pattern of `SpecBase`: identity "weight"; `length_in` and
// `center_of_gravity_in` in inches x 10000 (nullable; the centre of gravity
// has no check), `weight_gr` in grains x 100 (NOT NULL), a nullable
// `fit_size` normalised on every assignment (see `detail/designations.hpp`).
// One variant per model, stored weight and fit size, an absent fit size
// counting as one value (`uq_weight_spec_mdl_uid_weight_gr_fit_size` and the
// partial index `uq_weight_spec_mdl_uid_weight_gr_null_fit_size`); the length
// takes no part. `select_contrib` order: "length_in", "weight_gr",
// "fit_size", "center_of_gravity_in". Threads and errors as `SpecBase`.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vxl_shared/component_catalog/models/spec_base.hpp"

namespace vxl_shared::component_catalog::models::specs::weight_spec {

class WeightSpec final : public spec_base::SpecKind<WeightSpec> {
 public:
  using SpecKind::SpecKind;
  static constexpr const char* kClassName = "WeightSpec";
  static constexpr std::array<std::string_view, 4> kSelectContrib{"length_in", "weight_gr", "fit_size",
                                                                  "center_of_gravity_in"};
  static spec_base::SpecKindDeclaration kind();

  std::optional<double> length_in() { return number_attribute("length_in"); }
  void set_length_in(std::optional<double> v);
  std::optional<double> weight_gr() { return number_attribute("weight_gr"); }
  void set_weight_gr(std::optional<double> v);
  std::optional<double> center_of_gravity_in() { return number_attribute("center_of_gravity_in"); }
  void set_center_of_gravity_in(std::optional<double> v);
  std::optional<std::string> fit_size() { return text_attribute("fit_size"); }
  void set_fit_size(const std::optional<std::string>& v);
};

}  // namespace vxl_shared::component_catalog::models::specs::weight_spec
