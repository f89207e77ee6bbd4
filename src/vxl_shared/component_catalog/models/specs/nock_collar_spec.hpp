#pragma once

// `NockCollarSpec`: one nock collar variant of a model, table
// `nock_collar_spec`, on the spec pattern of `SpecBase`: identity
// "nock_collar"; the columns, designations and identity of the nock bushing
// (`uq_nock_collar_spec_mdl_uid_shaft_fit_size`, the partial index
// `uq_nock_collar_spec_mdl_uid_shaft_null_fit_size`), its measurement checks
// comparing with 0, the length's (`external_length_non_negative`) first.
// Designations normalised on every assignment (see
// `detail/designations.hpp`). `select_contrib` order: "external_length_in",
// "weight_gr", "fit_size", "center_of_gravity_in", "shaft". Threads and errors
// as `SpecBase`.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vxl_shared/component_catalog/models/spec_base.hpp"

namespace vxl_shared::component_catalog::models::specs::nock_collar_spec {

class NockCollarSpec final : public spec_base::SpecKind<NockCollarSpec> {
 public:
  using SpecKind::SpecKind;
  static constexpr const char* kClassName = "NockCollarSpec";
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

}  // namespace vxl_shared::component_catalog::models::specs::nock_collar_spec
