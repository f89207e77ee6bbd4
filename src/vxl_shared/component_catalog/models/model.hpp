#pragma once

// `Model`: one product line of one manufacturer, of one component kind,
// table `model`. `normalized_model` follows `model` as `normalized_name`
// follows a manufacturer's name. One model per kind, manufacturer and
// normalised name (`uq_model_component_type_mfr_uid_normalized_model`);
// (`uid`, `component_type`) is unique so that a spec can only hang under a
// model of its own kind.
//
// `manufacturer`: the owner, eager. `variants`: the model's specs, each as
// the record of its kind, eager, cascading save-update and merge, passive
// deletes, single parent (appending a spec still in another model's
// variants is an InvalidRequestError; assigning the spec's `model` moves it).
//
// Throws: TypeError for a non-text `model` through the by-name write
// (nothing changes); the database's IntegrityError at flush. Threads as
// `CatalogBase`.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vxl_shared/component_catalog/models/catalog_base.hpp"
#include "vxl_shared/contracts/catalog/read.hpp"
#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::component_catalog::models::manufacturer {
class Manufacturer;
}
namespace vxl_shared::component_catalog::models::spec_base {
class SpecBase;
}

namespace vxl_shared::component_catalog::models::model {

class Model : public catalog_base::CatalogBase, public ::vxl_shared::core::database::mixins::UidMixin {
 public:
  using CatalogBase::CatalogBase;
  static constexpr const char* kClassName = "Model";

  static rec::Declaration declaration();
  static const rec::Mapper& class_mapper() { return mapper_of(kClassName); }
  static std::shared_ptr<Model> create(catalog_base::Keywords keywords = {}) {
    return make<Model>(kClassName, std::move(keywords));
  }

  std::optional<::core::utils::uuid::Uuid> mfr_uid() { return uuid_attribute("mfr_uid"); }
  void set_mfr_uid(std::optional<::core::utils::uuid::Uuid> v);
  // LookupError for a stored text that is no kind (as the column reads it).
  std::optional<::vxl_shared::core::enums::ComponentType> component_type();
  void set_component_type(std::optional<::vxl_shared::core::enums::ComponentType> v);
  std::optional<std::string> model() { return text_attribute("model"); }
  void set_model(std::optional<std::string> v);
  std::optional<std::string> normalized_model() { return text_attribute("normalized_model"); }
  void set_normalized_model(std::optional<std::string> v);
  std::optional<::core::utils::uuid::Uuid> uid() { return uuid_attribute("uid"); }

  // The read contract validated from `component_type`, `model`, `mfr_uid`,
  // `uid` and `normalized_model` (the contract's ValidationError).
  ::vxl_shared::contracts::catalog::read::ModelRead dto();

  std::shared_ptr<manufacturer::Manufacturer> manufacturer();
  void set_manufacturer(const std::shared_ptr<manufacturer::Manufacturer>& owner);
  std::vector<std::shared_ptr<spec_base::SpecBase>> variants();
  void add_variant(const std::shared_ptr<spec_base::SpecBase>& spec);
};

}  // namespace vxl_shared::component_catalog::models::model
