#pragma once

// `NockSpec`: the nock specification of a model, table `nock_spec`, on
// the spec pattern of `SpecBase`: identity "nock"; `external_length_in` and
// `center_of_gravity_in` in inches x 10000 (nullable; the centre of gravity
// has no check), `weight_gr` in grains x 100 (NOT NULL). `mdl_uid` has no
// index of its own: `uq_nock_spec_mdl_uid` over it alone allows one nock per
// model. Both checks compare with 0.0. `select_contrib` order:
// "external_length_in", "weight_gr", "center_of_gravity_in". Threads and
// errors as `SpecBase`.

#include <array>
#include <optional>
#include <string_view>

#include "vxl_shared/component_catalog/models/spec_base.hpp"

namespace vxl_shared::component_catalog::models::specs::nock_spec {

class NockSpec final : public spec_base::SpecKind<NockSpec> {
 public:
  using SpecKind::SpecKind;
  static constexpr const char* kClassName = "NockSpec";
  static constexpr std::array<std::string_view, 3> kSelectContrib{"external_length_in", "weight_gr",
                                                                  "center_of_gravity_in"};
  static spec_base::SpecKindDeclaration kind();

  std::optional<double> external_length_in() { return number_attribute("external_length_in"); }
  void set_external_length_in(std::optional<double> v);
  std::optional<double> weight_gr() { return number_attribute("weight_gr"); }
  void set_weight_gr(std::optional<double> v);
  std::optional<double> center_of_gravity_in() { return number_attribute("center_of_gravity_in"); }
  void set_center_of_gravity_in(std::optional<double> v);
};

}  // namespace vxl_shared::component_catalog::models::specs::nock_spec
