#pragma once

// `ShaftSpec`: one shaft variant of a model, table `shaft_spec`, on the
// spec pattern of `SpecBase`: identity "shaft"; `spine` a plain INTEGER
// (NOT NULL, any int64, never scaled), `gpi` in grains per inch x 100
// (NOT NULL; an insert without a value, none included, writes the record
// default 0.0, which "gpi > 0" refuses: a shaft needs a positive gpi),
// `inner_diameter` and `outer_diameter` in inches x 10000 (nullable, not
// related to each other). One variant per model and spine
// (`uq_shaft_spec_mdl_uid_spine`). `select_contrib` order: "spine", "gpi",
// "inner_diameter", "outer_diameter". Threads and errors as `SpecBase`.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vxl_shared/component_catalog/models/spec_base.hpp"

namespace vxl_shared::component_catalog::models::specs::shaft_spec {

class ShaftSpec final : public spec_base::SpecKind<ShaftSpec> {
 public:
  using SpecKind::SpecKind;
  static constexpr const char* kClassName = "ShaftSpec";
  static constexpr std::array<std::string_view, 4> kSelectContrib{"spine", "gpi", "inner_diameter", "outer_diameter"};
  static spec_base::SpecKindDeclaration kind();

  // TypeError for a stored value that is no integer.
  std::optional<std::int64_t> spine();
  void set_spine(std::optional<std::int64_t> v);
  std::optional<double> gpi() { return number_attribute("gpi"); }
  void set_gpi(std::optional<double> v);
  std::optional<double> inner_diameter() { return number_attribute("inner_diameter"); }
  void set_inner_diameter(std::optional<double> v);
  std::optional<double> outer_diameter() { return number_attribute("outer_diameter"); }
  void set_outer_diameter(std::optional<double> v);
};

}  // namespace vxl_shared::component_catalog::models::specs::shaft_spec
