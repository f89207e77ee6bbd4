/*
 * Shows the aggregate to the dynamic value model. `field_items` is the one list of names and
 * values, which `get_attribute` searches and `hash` turns into a tuple, so its order also shapes
 * the hash. `equals` bypasses it and compares the members directly.
 */
#include "vxl_shared/contracts/catalog/dtos.hpp"

#include <typeinfo>

namespace vxl_shared::contracts::catalog::dtos {

namespace value = ::core::utils::value;

namespace {

template <class T>
value::Value held(const std::shared_ptr<const T>& record) {
  // An absent record becomes the null value, not an object value around an empty pointer.
  if (!record) return value::Value();
  return value::Value(std::shared_ptr<const value::Object>(record));
}

template <class T>
bool same_record(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
  // Two absent records are equal, one absent is not; this also guards the dereference below, where
  // a shared pointer skips the deep comparison.
  if (!a || !b) return !a && !b;
  return a == b || a->equals(*b);
}

}  // namespace

std::vector<std::pair<std::string, value::Value>> CatalogSpecData::field_items() const {
  return {{"catalog_last_saved_uuid7",
           catalog_last_saved_uuid7 ? value::Value(*catalog_last_saved_uuid7) : value::Value()},
          {"mfr", held(mfr)},
          {"model", held(model)},
          {"spec", held(spec)}};
}

std::optional<value::Value> CatalogSpecData::get_attribute(std::string_view name) const {
  for (auto& [key, v] : field_items())
    if (key == name) return v;
  return std::nullopt;
}

bool CatalogSpecData::equals(const value::Object& other) const {
  // The exact type test must come first, as it makes the static_cast valid.
  if (typeid(other) != typeid(CatalogSpecData)) return false;
  const auto& o = static_cast<const CatalogSpecData&>(other);
  return catalog_last_saved_uuid7 == o.catalog_last_saved_uuid7 && same_record(mfr, o.mfr) &&
         same_record(model, o.model) && same_record(spec, o.spec);
}

std::optional<std::size_t> CatalogSpecData::hash() const {
  std::vector<value::Value> items;
  for (auto& [key, v] : field_items()) items.push_back(std::move(v));
  return value::hash(value::Value::tuple(std::move(items)));
}

}  // namespace vxl_shared::contracts::catalog::dtos
