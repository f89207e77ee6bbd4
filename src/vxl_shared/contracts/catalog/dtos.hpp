#pragma once

// `CatalogSpecData`: one component spec with its model, its manufacturer
// and the catalog's last-saved marker, carried as one value.
//
// A frozen value record of four nullable fields, all given at construction
// (no defaults): the records are held as given, shared, never copied,
// validated or checked against each other (a spec's `mdl_uid` need not be
// the model's `uid`). `spec` is any record derived from `SpecBaseSchema`:
// base schema, Create or Read form. The fields are const: nothing can be
// assigned after construction (the records' own contents stay theirs).
// Two aggregates are equal when their four fields are, records compared as
// records (never equal across record types); hashing hashes the four
// fields, so an aggregate holding a (mutable, unhashable) record raises
// TypeError "unhashable type: 'ManufacturerRead'". Its text is
// "CatalogSpecData(catalog_last_saved_uuid7=None, mfr=None, model=None,
// spec=FletchSpecRead(...))".
//
// An aggregate is an immutable value: any number of threads may read it.
// Nothing here throws but std::bad_alloc, and hashing as said.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/read.hpp"

namespace vxl_shared::contracts::catalog::dtos {

class CatalogSpecData final : public ::core::utils::value::Object {
 public:
  CatalogSpecData(std::optional<::core::utils::value::Uuid> catalog_last_saved_uuid7,
                  std::shared_ptr<const read::ManufacturerRead> mfr, std::shared_ptr<const read::ModelRead> model,
                  std::shared_ptr<const base::SpecBaseSchema> spec) noexcept
      : catalog_last_saved_uuid7(std::move(catalog_last_saved_uuid7)),
        mfr(std::move(mfr)),
        model(std::move(model)),
        spec(std::move(spec)) {}

  const std::optional<::core::utils::value::Uuid> catalog_last_saved_uuid7;
  const std::shared_ptr<const read::ManufacturerRead> mfr;
  const std::shared_ptr<const read::ModelRead> model;
  const std::shared_ptr<const base::SpecBaseSchema> spec;

  // value::Object: a frozen value record.
  std::string type_name() const override { return "CatalogSpecData"; }
  ::core::utils::value::ObjectKind object_kind() const override {
    return ::core::utils::value::ObjectKind::value_record;
  }
  std::vector<std::pair<std::string, ::core::utils::value::Value>> field_items() const override;
  std::optional<::core::utils::value::Value> get_attribute(std::string_view name) const override;
  bool equals(const ::core::utils::value::Object& other) const override;
  std::optional<std::size_t> hash() const override;

  friend bool operator==(const CatalogSpecData& a, const CatalogSpecData& b) { return a.equals(b); }
};

}  // namespace vxl_shared::contracts::catalog::dtos
