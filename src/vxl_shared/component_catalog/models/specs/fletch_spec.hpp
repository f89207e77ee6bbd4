#pragma once

// `FletchSpec`: one fletching variant of a model, table `fletch_spec`, on
// the spec pattern of `SpecBase`: identity "fletching"; `length_in` and
// `center_of_gravity_in` in inches x 10000 (both nullable; the centre of
// gravity has no check, negatives are stored), `weight_gr` in grains x 100
// (NOT NULL). One variant per model and stored weight
// (`uq_fletch_spec_mdl_uid_weight_gr`); `length_in >= 0` and
// `weight_gr >= 0` on the stored integers. `select_contrib` order:
// "length_in", "weight_gr", "center_of_gravity_in". Threads and errors as
// `SpecBase`.

#include <array>
#include <optional>
#include <string_view>

#include "vxl_shared/component_catalog/models/spec_base.hpp"

namespace vxl_shared::component_catalog::models::specs::fletch_spec {

class FletchSpec final : public spec_base::SpecKind<FletchSpec> {
 public:
  using SpecKind::SpecKind;
  static constexpr const char* kClassName = "FletchSpec";
  static constexpr std::array<std::string_view, 3> kSelectContrib{"length_in", "weight_gr", "center_of_gravity_in"};
  static spec_base::SpecKindDeclaration kind();

  std::optional<double> length_in() { return number_attribute("length_in"); }
  void set_length_in(std::optional<double> v);
  std::optional<double> weight_gr() { return number_attribute("weight_gr"); }
  void set_weight_gr(std::optional<double> v);
  std::optional<double> center_of_gravity_in() { return number_attribute("center_of_gravity_in"); }
  void set_center_of_gravity_in(std::optional<double> v);
};

}  // namespace vxl_shared::component_catalog::models::specs::fletch_spec
