/*
 * Holds the catalog's validation limits, both as policy objects and as shared default tables.
 * POLICY_FIELDS drives most of it: each row ties a key to a field name, a getter and a default,
 * and the exports, lookups and defaults loop over those rows. A policy keeps its twelve numbers in
 * one array whose slot order the constructors, equality and hash share. The range functions at the
 * end read the defaults, not a policy instance.
 */
#include "vxl_shared/contracts/catalog/validation.hpp"

#include <typeinfo>

namespace vxl_shared::contracts::catalog::validation {

namespace pv = ::core::utils::value;
namespace vschema = ::core::utils::validation;
using ::vxl_shared::core::validation::ranges::FloatRange;
using Key = ComponentCatalogValidationKey;

// Row i must carry the key whose numeric value is i, so reordering either the enum or the table
// alone stops the build.
static_assert([] {
  for (std::size_t i = 0; i < POLICY_FIELDS.size(); ++i)
    if (static_cast<std::size_t>(POLICY_FIELDS[i].key) != i) return false;
  return true;
}(), "the policy's fields follow the key order");

// Both the default mapping and a policy's exported limits build their keys here, so the two use
// the same key form.
pv::Value to_value(ComponentCatalogValidationKey key) { return vschema::enum_value(key); }

// The array is computed at compile time from the table and has static storage, so the returned
// reference stays valid for the whole run.
const std::array<ComponentCatalogValidationKey, 12>& all_keys() noexcept {
  static constexpr std::array<ComponentCatalogValidationKey, 12> keys = [] {
    std::array<ComponentCatalogValidationKey, 12> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = POLICY_FIELDS[i].key;
    return out;
  }();
  return keys;
}

// Slots alternate minimum and maximum: a leading 0.0, 350.0 lands in slots 0 and 1 as the weight
// bounds. All twelve parameters are doubles, so the compiler can't notice two swapped arguments.
CatalogValidationPolicy::CatalogValidationPolicy(double min_weight_gr, double max_weight_gr,
                                                 double min_center_of_gravity, double max_center_of_gravity,
                                                 double min_length_in, double max_length_in,
                                                 double min_external_length_in, double max_external_length_in,
                                                 double min_weight_loc_in, double max_weight_loc_in, double min_gpi,
                                                 double max_gpi) noexcept
    : limits_{min_weight_gr,          max_weight_gr,          min_center_of_gravity, max_center_of_gravity,
              min_length_in,          max_length_in,          min_external_length_in, max_external_length_in,
              min_weight_loc_in,      max_weight_loc_in,      min_gpi,               max_gpi} {}

// Takes the limits by name but must fill the same slots as the positional constructor, since
// equality and hash compare by position.
CatalogValidationPolicy::CatalogValidationPolicy(const Fields& f) noexcept
    : limits_{f.min_weight_gr.v,          f.max_weight_gr.v,          f.min_center_of_gravity.v,
              f.max_center_of_gravity.v,  f.min_length_in.v,          f.max_length_in.v,
              f.min_external_length_in.v, f.max_external_length_in.v, f.min_weight_loc_in.v,
              f.max_weight_loc_in.v,      f.min_gpi.v,                f.max_gpi.v} {}

// The caller's array must already be in slot order, minimum before maximum for each measurement.
CatalogValidationPolicy::CatalogValidationPolicy(const std::array<double, 12>& limits) noexcept : limits_(limits) {}

// Builds a new dictionary on each call, reading every limit through the row's getter.
pv::Dict CatalogValidationPolicy::to_validation_limits() const {
  pv::Dict out;
  for (const auto& f : POLICY_FIELDS) out.set(to_value(f.key), pv::Value((this->*f.get)()));
  return out;
}

// Pairs follow the table's row order and are keyed by field name rather than by enum key.
std::vector<std::pair<std::string, pv::Value>> CatalogValidationPolicy::field_items() const {
  std::vector<std::pair<std::string, pv::Value>> out;
  out.reserve(POLICY_FIELDS.size());
  for (const auto& f : POLICY_FIELDS) out.emplace_back(std::string(f.field), pv::Value((this->*f.get)()));
  return out;
}

// An exact, case-sensitive match on the field name; an unknown name gives nullopt instead of an
// error.
std::optional<pv::Value> CatalogValidationPolicy::get_attribute(std::string_view name) const {
  for (const auto& f : POLICY_FIELDS)
    if (f.field == name) return pv::Value((this->*f.get)());
  return std::nullopt;
}

// The exact dynamic type is compared first, which is what makes the cast below valid; a derived
// type never equals its base. Limits then compare as doubles, so a NaN limit makes a policy
// unequal even to itself.
bool CatalogValidationPolicy::equals(const pv::Object& other) const {
  if (typeid(other) != typeid(*this)) return false;
  return static_cast<const CatalogValidationPolicy&>(other).limits_ == limits_;
}

// Hashes the same array that equals compares, in the same order; change the two together or equal
// policies may hash differently.
std::optional<std::size_t> CatalogValidationPolicy::hash() const {
  std::vector<pv::Value> items;
  items.reserve(limits_.size());
  for (double x : limits_) items.emplace_back(x);
  return pv::hash(pv::Value::tuple(std::move(items)));
}

// Built once on the first call, with initialisation guarded by the language, then shared by
// reference; the mapping proxy gives callers a read-only view.
const pv::Value& COMPONENT_CATALOG_VALIDATION_DEFAULTS() {
  static const pv::Value defaults = [] {
    pv::Dict d;
    for (const auto& f : POLICY_FIELDS) d.set(to_value(f.key), pv::Value(f.default_limit));
    return pv::Value::mappingproxy(std::move(d));
  }();
  return defaults;
}

// One flat set across all component kinds: "width" is listed though only wraps have it.
// `component_type` and `mdl_uid` are absent, and a new measurement must be added here to be
// included.
const pv::Value& UPDATABLE_SPEC_FIELDS() {
  static const pv::Value fields = [] {
    pv::Set s;
    for (const char* name : {"name", "model", "length_in", "weight_loc_in", "external_length_in", "weight_gr",
                             "center_of_gravity_in", "shaft", "width", "spine", "outer_diameter", "inner_diameter",
                             "gpi", "fit_size"})
      s.add(pv::Value(name));
    return pv::Value::frozenset(std::move(s));
  }();
  return fields;
}

namespace {
// Looks the key up in the shared mapping and dereferences the result at once, so it relies on
// every key passed having a row in the table.
double default_of(Key key) {
  const pv::Value* v = COMPONENT_CATALOG_VALIDATION_DEFAULTS().as_dict().find(value(key));
  return v->as_float();
}
FloatRange default_range(Key min_key, Key max_key) { return FloatRange{default_of(min_key), default_of(max_key)}; }
}  // namespace

// These ranges reflect the defaults alone; a policy built with other limits leaves them unchanged.
FloatRange weight_gr_range() { return default_range(Key::MIN__WEIGHT_GR, Key::MAX__WEIGHT_GR); }
FloatRange center_of_gravity_range() {
  return default_range(Key::MIN__CENTER_OF_GRAVITY, Key::MAX__CENTER_OF_GRAVITY);
}
FloatRange length_in_range() { return default_range(Key::MIN__LENGTH_IN, Key::MAX__LENGTH_IN); }
FloatRange external_length_in_range() {
  return default_range(Key::MIN__EXTERNAL_LENGTH_IN, Key::MAX__EXTERNAL_LENGTH_IN);
}
FloatRange weight_loc_in_range() { return default_range(Key::MIN__WEIGHT_LOC_IN, Key::MAX__WEIGHT_LOC_IN); }
FloatRange gpi_range() { return default_range(Key::MIN__GPI, Key::MAX__GPI); }

}  // namespace vxl_shared::contracts::catalog::validation
