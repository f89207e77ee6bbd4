#pragma once

// `WrapSpec`: one wrap variant of a model, table `wrap_spec`, on the spec
// pattern of `SpecBase`: identity "wrap"; `length_in` in inches x 10000 and
// `weight_gr` in grains x 100 (both NOT NULL), `width` free text (NOT NULL,
// no check, stored and compared as given: "Standard" and "standard" are two
// widths). An insert without a value, none included, writes the record
// defaults: `length_in` 0.0, `width` "unknown"; an update to none writes NULL,
// which NOT NULL refuses. `mdl_uid` is indexed by `ix_wrap_spec_model_uid`,
// declared right after the composite key. One variant per model, width and
// stored length (`uq_wrap_spec_mdl_uid_width_length_in`). `select_contrib`
// order: "length_in", "weight_gr", "width". Threads and errors as
// `SpecBase`.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vxl_shared/component_catalog/models/spec_base.hpp"

namespace vxl_shared::component_catalog::models::specs::wrap_spec {

class WrapSpec final : public spec_base::SpecKind<WrapSpec> {
 public:
  using SpecKind::SpecKind;
  static constexpr const char* kClassName = "WrapSpec";
  static constexpr std::array<std::string_view, 3> kSelectContrib{"length_in", "weight_gr", "width"};
  static spec_base::SpecKindDeclaration kind();

  std::optional<double> length_in() { return number_attribute("length_in"); }
  void set_length_in(std::optional<double> v);
  std::optional<double> weight_gr() { return number_attribute("weight_gr"); }
  void set_weight_gr(std::optional<double> v);
  std::optional<std::string> width() { return text_attribute("width"); }
  void set_width(const std::optional<std::string>& v);
};

}  // namespace vxl_shared::component_catalog::models::specs::wrap_spec
