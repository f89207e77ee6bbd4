#pragma once

// `CatalogBase`: the base of every catalog record, and the catalog schema.
//
// A catalog record is a record of the record layer that also takes in the
// shared mixins, in this order: `ReprMixin`, `AsDictMixin`,
// `SoftDeleteMixin`, `UpdatedAtMixin`. `CatalogBase::metadata()` is the one
// schema collection of the catalog, named by `NAMING`; `registry()` maps
// every catalog record into it. Both are built on first use, by one function
// that lists every catalog declaration in a fixed order (never by static
// objects registering themselves), and are read-only afterwards: any number
// of threads may read them. A record itself is used by one thread at a time.
//
// Records are constructed from keywords (`make<R>`), each assigned in the
// given order; a keyword that names no attribute of the record is refused at
// once with TypeError "'x' is an invalid keyword argument for Manufacturer",
// before anything is written. Column attributes not given hold none until the
// row is inserted, when the record layer applies the column defaults.
//
// `get_attribute` answers the contracts' reads by name: every mapped
// attribute as a value (none while unset; an enumeration column as its
// member), nullopt for a name that is no mapped attribute.
//
// Throws: the record layer's errors; the typed accessors of the records
// TypeError when the attribute holds a value of another kind (a by-name write
// accepts any value).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/database/records/mapper.hpp"
#include "core/database/records/schema.hpp"
#include "core/utils/uuid.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/core/database/mixins.hpp"

namespace vxl_shared::component_catalog::models {
namespace rec = ::core::database::records;
}

namespace vxl_shared::component_catalog::models::catalog_base {

using Keywords = std::vector<std::pair<std::string, rec::Datum>>;

class CatalogBase : public rec::Record,
                    public ::vxl_shared::core::database::mixins::ReprMixin,
                    public ::vxl_shared::core::database::mixins::AsDictMixin,
                    public ::vxl_shared::core::database::mixins::SoftDeleteMixin,
                    public ::vxl_shared::core::database::mixins::UpdatedAtMixin {
 public:
  using rec::Record::Record;

  // The catalog schema: every catalog table, named by NAMING.
  static const rec::Metadata& metadata();
  // Every catalog record, configured.
  static const rec::Registry& registry();
  // The mapper of a catalog record class (ArgumentError for another name).
  static const rec::Mapper& mapper_of(std::string_view class_name);

  // A record of the class, from keywords in the given order.
  template <class R>
  static std::shared_ptr<R> make(std::string_view class_name, Keywords keywords = {}) {
    return rec::Record::make<R>(mapper_of(class_name), std::move(keywords));
  }

  std::string repr() const override { return ReprMixin::repr(); }
  std::optional<::core::utils::value::Value> get_attribute(std::string_view name) const override;

 protected:
  // Typed reads of a column attribute: none gives nullopt; TypeError for a
  // value of another kind.
  std::optional<std::string> text_attribute(std::string_view key);
  std::optional<::core::utils::uuid::Uuid> uuid_attribute(std::string_view key);
  std::optional<double> number_attribute(std::string_view key);
  std::optional<::core::utils::datetime::DateTime> datetime_attribute(std::string_view key);
};

}  // namespace vxl_shared::component_catalog::models::catalog_base
