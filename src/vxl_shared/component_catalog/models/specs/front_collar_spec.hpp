#pragma once

// `FrontCollarSpec`: one front collar variant of a model, table
// `front_collar_spec`, on the spec pattern of `SpecBase`: identity
// "front_collar"; `external_length_in` and `center_of_gravity_in` in inches
// x 10000 (nullable; the centre of gravity has no check), `weight_gr` in
// grains x 100 (NOT NULL), `shaft` (NOT NULL) and `fit_size` (nullable)
// designations, normalised on every assignment (see
// `detail/designations.hpp`: ValueError, the attribute unchanged). One
// variant per model, shaft and fit size, an absent fit size counting as one
// value (`uq_front_collar_spec_mdl_uid_shaft_fit_size` and the partial index
// `uq_front_collar_spec_mdl_uid_shaft_null_fit_size`); the weight takes no
// part. `select_contrib` order: "external_length_in", "weight_gr",
// "fit_size", "center_of_gravity_in", "shaft". Threads and errors as
// `SpecBase`.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vxl_shared/component_catalog/models/spec_base.hpp"

namespace vxl_shared::component_catalog::models::specs::front_collar_spec {

class FrontCollarSpec final : public spec_base::SpecKind<FrontCollarSpec> {
 public:
  using SpecKind::SpecKind;
  static constexpr const char* kClassName = "FrontCollarSpec";
  static constexpr std::array<std::string_view, 5> kSelectContrib{"external_length_in", "weight_gr", "fit_size",
                                                                  "center_of_gravity_in", "shaft"};
  static spec_base::SpecKindDeclaration kind();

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

}  // namespace vxl_shared::component_catalog::models::specs::front_collar_spec
