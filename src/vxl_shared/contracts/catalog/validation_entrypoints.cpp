/*
 * Turns create payloads into validated catalog records. A spec payload first gives up its raw
 * component kind, which is resolved to a ComponentType and matched in a constant table of function
 * pointers; the matching form then validates the payload under a context dict that carries the
 * policy. The persistence variants run the plain validation first, or accept a ready model record,
 * and then demand a parent identifier. No mutable state is kept between calls.
 */
#include "vxl_shared/contracts/catalog/validation_entrypoints.hpp"

#include <array>
#include <exception>
#include <optional>
#include <string>

#include "core/utils/errors.hpp"
#include "vxl_shared/contracts/catalog/specs.hpp"
#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::contracts::catalog::validation_entrypoints {

namespace value = ::core::utils::value;
namespace vschema = ::core::utils::validation;
using ::vxl_shared::core::enums::ComponentType;

namespace {

using Validate = std::shared_ptr<const base::SpecBaseSchema> (*)(const value::Value& data,
                                                                 const value::Value& context);

// The form itself when `data` already is one; otherwise the validated form.
template <class Form>
std::shared_ptr<const base::SpecBaseSchema> validate_as(const value::Value& data, const value::Value& context) {
  // The cast succeeds for Form and types derived from it, and the result shares ownership with the
  // object inside data. The context is not consulted on this path.
  if (data.is_object()) {
    if (auto same = std::dynamic_pointer_cast<const Form>(data.object_ptr())) return same;
  }
  // The options keep only a pointer to the context, so the caller's value must live until
  // model_validate returns.
  vschema::ValidateOptions o;
  o.context = &context;
  return std::make_shared<const Form>(Form::model_validate(data, o));
}

// Pairs a kind with a plain function pointer, so differently typed forms fit one table through
// their common base pointer.
struct Registration {
  ComponentType kind;
  Validate validate;
};

// The spec Create form of each kind, keyed by member.
constexpr std::array<Registration, 10> kSpecCreateDtoByComponentType{{
    {ComponentType::SHAFT, &validate_as<specs::ShaftSpecCreate>},
    {ComponentType::FLETCHING, &validate_as<specs::FletchSpecCreate>},
    {ComponentType::POINT, &validate_as<specs::PointSpecCreate>},
    {ComponentType::NOCK, &validate_as<specs::NockSpecCreate>},
    {ComponentType::WEIGHT, &validate_as<specs::WeightSpecCreate>},
    {ComponentType::WRAP, &validate_as<specs::WrapSpecCreate>},
    {ComponentType::NOCK_BUSHING, &validate_as<specs::NockBushingSpecCreate>},
    {ComponentType::POINT_ADAPTER, &validate_as<specs::PointAdapterSpecCreate>},
    {ComponentType::FRONT_COLLAR, &validate_as<specs::FrontCollarSpecCreate>},
    {ComponentType::NOCK_COLLAR, &validate_as<specs::NockCollarSpecCreate>},
}};

// A missing key, a missing attribute and an explicit null all come back as null, so the caller
// needs a single test for them.
value::Value raw_kind(const value::Value& data) {
  if (data.is_dict()) {
    const value::Value* v = data.as_dict().find("component_type");
    return v ? *v : value::Value();
  }
  if (data.is_object()) return data.as_object().get_attribute("component_type").value_or(value::Value());
  return value::Value();
}

// A genuine member converts directly; other values go through the same conversion with its
// ValueError reworded.
ComponentType kind_of(const value::Value& raw) {
  // Enum types are compared by address, so a member of another enumeration takes the guarded path
  // even if its text matches.
  if (raw.is_enum() && raw.as_enum().type == &::vxl_shared::core::enums::component_type_enum())
    return ::vxl_shared::core::enums::from_value(raw);
  try {
    return ::vxl_shared::core::enums::from_value(raw);
  } catch (const ::core::utils::ValueError&) {
    ::core::utils::ValueError unknown("Unknown component_type: " + value::repr(raw));
    // The cause has to be captured inside the handler, because std::current_exception is null once
    // no exception is being handled.
    unknown.set_cause(std::current_exception());
    throw unknown;
  }
}

// An attribute the record lacks counts the same as one holding null.
bool attribute_is_none(const value::Object& record, std::string_view name) {
  const std::optional<value::Value> v = record.get_attribute(name);
  return !v || v->is_none();
}

}  // namespace

std::shared_ptr<const CatalogValidationPolicy> default_catalog_validation_policy() {
  const value::Dict& defaults = validation::COMPONENT_CATALOG_VALIDATION_DEFAULTS().as_dict();
  std::array<double, 12> limits{};
  for (std::size_t i = 0; i < limits.size(); ++i) {
    // Slot i receives the limit of the key in table row i, which is the order the policy's getters
    // index by. For i = 1 the key is MAX__WEIGHT_GR, so 350.0 lands in limits[1], read by
    // max_weight_gr().
    const value::Value* v = defaults.find(validation::to_value(validation::POLICY_FIELDS[i].key));
    if (!v) throw ::core::utils::KeyError(value::repr(validation::to_value(validation::POLICY_FIELDS[i].key)));
    // An integer limit is widened here, since the policy holds doubles only.
    limits[i] = v->is_int() ? static_cast<double>(v->as_int()) : v->as_float();
  }
  return std::make_shared<const CatalogValidationPolicy>(limits);
}

value::Value catalog_validation_context(std::shared_ptr<const CatalogValidationPolicy> policy) {
  if (!policy) policy = default_catalog_validation_policy();
  value::Dict d;
  // The policy is stored as a shared pointer to its Object base, so the dict shares ownership and
  // keeps it alive.
  d.set(value::Value(std::string(VALIDATION_POLICY_CONTEXT_KEY)),
        value::Value(std::shared_ptr<const value::Object>(std::move(policy))));
  return value::Value::dict(std::move(d));
}

std::shared_ptr<const base::SpecBaseSchema> validate_catalog_spec_create(const value::Value& data,
                                                                         const PolicyOption& options) {
  const value::Value raw = raw_kind(data);
  // Tested before kind_of, so an absent kind is reported as missing rather than as unknown.
  if (raw.is_none()) throw ::core::utils::ValueError("data must contain a 'component_type' field");
  const ComponentType kind = kind_of(raw);
  const Registration* registration = nullptr;
  for (const auto& r : kSpecCreateDtoByComponentType)
    if (r.kind == kind) registration = &r;
  if (!registration)
    throw ::core::utils::ValueError("No spec Create DTO registered for component_type: " +
                                    value::repr(::vxl_shared::core::enums::to_value(kind)));
  // The temporary context lives until the end of this full expression, which covers the whole
  // validation.
  return registration->validate(data, catalog_validation_context(options.policy));
}

std::shared_ptr<const create::ModelCreate> validate_catalog_model_create_for_persistence(const value::Value& data) {
  std::shared_ptr<const create::ModelCreate> record;
  // A null pointer after this cast means the payload still has to be validated; an existing record
  // is kept as the same object.
  if (data.is_object()) record = std::dynamic_pointer_cast<const create::ModelCreate>(data.object_ptr());
  if (!record) record = std::make_shared<const create::ModelCreate>(create::ModelCreate::model_validate(data));
  if (attribute_is_none(*record, "mfr_uid"))
    throw ::core::utils::ValueError("ModelCreate requires mfr_uid for persistence");
  return record;
}

std::shared_ptr<const base::SpecBaseSchema> validate_catalog_spec_create_for_persistence(
    const value::Value& data, const PolicyOption& options) {
  std::shared_ptr<const base::SpecBaseSchema> record = validate_catalog_spec_create(data, {.policy = options.policy});
  // The message takes its name from the record at run time, so it names the concrete form although
  // the pointer is to the base.
  if (attribute_is_none(*record, "mdl_uid"))
    throw ::core::utils::ValueError(record->type_name() + " requires mdl_uid for persistence");
  return record;
}

}  // namespace vxl_shared::contracts::catalog::validation_entrypoints
