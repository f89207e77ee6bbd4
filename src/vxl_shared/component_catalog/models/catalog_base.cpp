/*
 * Builds the catalog's schema and registry together on first use and answers reads of record
 * attributes. Mapper lookups go through that shared registry, so the first lookup also builds the
 * schema. By-name reads return general values, while the typed accessors check which kind of value
 * is stored.
 */
#include "vxl_shared/component_catalog/models/catalog_base.hpp"

#include "core/database/records/errors.hpp"
#include "core/utils/errors.hpp"
#include "vxl_shared/component_catalog/models/detail/declarations.hpp"
#include "vxl_shared/core/database/naming_conventions.hpp"
#include "vxl_shared/core/database/tools/make_saenum.hpp"

namespace vxl_shared::component_catalog::models::catalog_base {

namespace value = ::core::utils::value;

namespace {

// The metadata is declared before the registry because members are initialised in declaration
// order and the registry is constructed from it. Configuration follows once every declaration is
// mapped.
struct Schema {
  rec::Metadata metadata{::vxl_shared::core::database::naming_conventions::naming_convention()};
  rec::Registry registry{metadata};
  Schema() {
    for (auto& declaration : detail::catalog_declarations()) registry.map(std::move(declaration));
    registry.configure();
  }
};

// A function-local static is initialised once even when threads race here. If construction throws,
// the next call tries again.
const Schema& schema() {
  static const Schema s;
  return s;
}

template <class T>
std::optional<T> typed(rec::Record& record, std::string_view key, const char* kind) {
  const rec::Datum& d = record.get(key);
  if (rec::is_none(d)) return std::nullopt;
  if (const T* v = std::get_if<T>(&d)) return *v;
  throw ::core::utils::TypeError(record.class_name() + "." + std::string(key) + " holds " +
                                 rec::datum_type_name(d) + ", not " + kind);
}

}  // namespace

const rec::Metadata& CatalogBase::metadata() { return schema().metadata; }
const rec::Registry& CatalogBase::registry() { return schema().registry; }

const rec::Mapper& CatalogBase::mapper_of(std::string_view class_name) {
  if (const rec::Mapper* m = registry().find(class_name)) return *m;
  throw rec::ArgumentError("'" + std::string(class_name) + "' is no catalog record");
}

// An enumeration column's none also passes through member(), so that function must accept it.
std::optional<value::Value> CatalogBase::get_attribute(std::string_view name) const {
  std::optional<value::Value> v = rec::Record::get_attribute(name);
  if (!v) return v;
  if (const auto* a = mapper().find_attribute(name))
    if (const auto* e = dynamic_cast<const ::vxl_shared::core::database::tools::SaEnum*>(
            a->expression().column().type.get()))
      return e->member(*v);
  return v;
}

std::optional<std::string> CatalogBase::text_attribute(std::string_view key) {
  return typed<std::string>(*this, key, "str");
}
std::optional<::core::utils::uuid::Uuid> CatalogBase::uuid_attribute(std::string_view key) {
  return typed<::core::utils::uuid::Uuid>(*this, key, "UUID");
}
std::optional<::core::utils::datetime::DateTime> CatalogBase::datetime_attribute(std::string_view key) {
  return typed<::core::utils::datetime::DateTime>(*this, key, "datetime");
}
// A stored integer is widened, so 3 reads as 3.0; magnitudes above 2^53 may be rounded. Anything
// else goes through the strict check, where text raises TypeError.
std::optional<double> CatalogBase::number_attribute(std::string_view key) {
  const rec::Datum& d = get(key);
  if (const auto* i = std::get_if<std::int64_t>(&d)) return static_cast<double>(*i);
  return typed<double>(*this, key, "float");
}

}  // namespace vxl_shared::component_catalog::models::catalog_base
