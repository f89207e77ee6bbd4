/*
 * Reads a submission of any supported contract version into the canonical request, and writes a
 * canonical request back out as a chosen version. One handler table drives both directions: the
 * version picks a wire record to validate with and a function that turns that record into the
 * canonical form. Reading validates the wire record, dumps it, renames what differs and validates
 * the dump again as canonical. Writing dumps the canonical request, adapts its items and validates
 * the result as the wire record before dumping that. Both build the validation context from the
 * caller's policy and pass it to each validation.
 */
#include "vxl_shared/contracts/submissions/validation_entrypoints.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/catalog/validation_entrypoints.hpp"
#include "vxl_shared/contracts/submissions/versions/v1.hpp"
#include "vxl_shared/contracts/submissions/versions/v2.hpp"
#include "vxl_shared/contracts/submissions/versions/v3.hpp"

namespace vxl_shared::contracts::submissions::validation_entrypoints {

namespace value = ::core::utils::value;
namespace vschema = ::core::utils::validation;
namespace v1 = versions::v1;
namespace v2 = versions::v2;
namespace v3 = versions::v3;
using ::vxl_shared::contracts::catalog::validation_entrypoints::catalog_validation_context;

namespace {

constexpr std::string_view kVersionKey = "submission_contract_version";

// One contract version: its wire request's validation (the record as an
// object value) and the conversion of such a record into the canonical form.
struct SubmissionContractHandler {
  // Throws when the input does not fit the version; otherwise the result holds the concrete wire
  // record that `normalize` of the same entry expects.
  value::Value (*validate)(const value::Value& data, const value::Value& context);
  SubmissionCreateRequest (*normalize)(const value::Value& wire_request, const value::Value& context);
};

// The record is held through its base type, which lets one function signature serve every version;
// `wire_dump` recovers the concrete type.
template <class Wire>
value::Value validate_wire(const value::Value& data, const value::Value& context) {
  return value::Value(
      std::shared_ptr<const value::Object>(std::make_shared<const Wire>(Wire::model_validate(data, {.context = &context}))));
}

// The dump the canonical request is read from: JSON mode, the fields the
// input set, no version.
template <class Wire>
value::Value wire_dump(const value::Value& wire_request, const char* type_error) {
  // Null both for a value that is no object and for a record of another version, so either mistake
  // ends in the same TypeError.
  const Wire* record = wire_request.is_object() ? dynamic_cast<const Wire*>(&wire_request.as_object()) : nullptr;
  if (!record) throw ::core::utils::TypeError(type_error);
  vschema::DumpOptions o;
  o.json_mode = true;
  // Fields the sender left out stay absent, so the canonical record also counts them unset instead
  // of as given defaults.
  o.exclude_unset = true;
  // The canonical request forbids unknown keys and has no version field, so this key would make it
  // fail.
  o.exclude = {std::string(kVersionKey)};
  return record->model_dump(o);
}

SubmissionCreateRequest canonical(const value::Value& mapping, const value::Value& context) {
  return SubmissionCreateRequest::model_validate(mapping, {.context = &context});
}

// Gives null for an absent key, a value that is not text and a different text alike; callers use
// the result only as a yes or no.
const value::Value* text_at(const value::Dict& d, std::string_view key, std::string_view want) {
  const value::Value* v = d.find(key);
  return v && v->is_text() && v->as_text() == want ? v : nullptr;
}

// Version 2 carries a point's size as `point_size`: moved to `fit_size`,
// null included, where the key is there ("Adapt frozen V2 while retaining
// point-size value and presence."). Items without the tags stay as they are.
value::Value point_size_to_fit_size(const value::Value& dump) {
  const value::Dict& top = dump.as_dict();
  const value::Value* items = top.find("items");
  if (!items || !items->is_list()) return dump;
  std::vector<value::Value> adapted;
  adapted.reserve(items->as_sequence().size());
  bool changed = false;
  for (const value::Value& item : items->as_sequence()) {
    const value::Value* payload = item.is_dict() ? item.as_dict().find("payload") : nullptr;
    // All four conditions must hold before anything is renamed. A spec item whose payload is
    // tagged "point" and holds `point_size` null becomes one with `fit_size` null, while a payload
    // without the key gains none.
    if (!payload || !payload->is_dict() || !text_at(item.as_dict(), "entity_type", "spec") ||
        !text_at(payload->as_dict(), "component_type", "point") || !payload->as_dict().find("point_size")) {
      adapted.push_back(item);
      continue;
    }
    value::Dict p = payload->as_dict();
    // Copied before the erase, which removes the entry that `find` points to.
    const value::Value size = *p.find("point_size");
    p.erase(value::Value("point_size"));
    p.set(value::Value("fit_size"), size);
    value::Dict i = item.as_dict();
    i.set(value::Value("payload"), value::Value::dict(std::move(p)));
    adapted.push_back(value::Value::dict(std::move(i)));
    changed = true;
  }
  // With nothing renamed the original dump is handed back and the rebuilt list is dropped.
  if (!changed) return dump;
  value::Dict out = top;
  out.set(value::Value("items"), value::Value::list(std::move(adapted)));
  return value::Value::dict(std::move(out));
}

// The dump goes to the canonical form with no key renamed.
SubmissionCreateRequest normalize_v3_to_canonical(const value::Value& wire_request, const value::Value& context) {
  return canonical(wire_dump<v3::V3SubmissionCreateRequest>(wire_request, "V3 normalizer requires V3SubmissionCreateRequest"),
                   context);
}

SubmissionCreateRequest normalize_v2_to_canonical(const value::Value& wire_request, const value::Value& context) {
  return canonical(point_size_to_fit_size(wire_dump<v2::V2SubmissionCreateRequest>(
                       wire_request, "V2 normalizer requires V2SubmissionCreateRequest")),
                   context);
}

SubmissionCreateRequest normalize_v1_to_canonical(const value::Value& wire_request, const value::Value& context) {
  return canonical(wire_dump<v1::V1SubmissionCreateRequest>(wire_request, "V1 normalizer requires V1SubmissionCreateRequest"),
                   context);
}

struct HandlerEntry {
  std::int64_t version;
  SubmissionContractHandler handler;
};

// The supported versions, the only list of them: looked up by key alone.
constexpr std::array<HandlerEntry, 3> kSubmissionHandlers{{
    {v3::V3_SUBMISSION_CONTRACT_VERSION, {&validate_wire<v3::V3SubmissionCreateRequest>, &normalize_v3_to_canonical}},
    {v1::SUBMISSION_CONTRACT_VERSION, {&validate_wire<v1::V1SubmissionCreateRequest>, &normalize_v1_to_canonical}},
    {v2::V2_SUBMISSION_CONTRACT_VERSION, {&validate_wire<v2::V2SubmissionCreateRequest>, &normalize_v2_to_canonical}},
}};

// The handler of a version that is exactly an integer and a key of the table.
const SubmissionContractHandler* handler_of(const value::Value* version) {
  // Big integers are turned away before `as_int` narrows to 64 bits. A version given as the text
  // "2" is not an integer and has no handler either.
  if (!version || !version->is_int() || version->is_big_int()) return nullptr;
  const std::int64_t n = version->as_int();
  for (const auto& entry : kSubmissionHandlers)
    if (entry.version == n) return &entry.handler;
  return nullptr;
}

// Whatever has no handler is validated as version 1, for its error.
const SubmissionContractHandler& version_one_handler() {
  // The throw below is reached only if the table loses its version 1 entry.
  for (const auto& entry : kSubmissionHandlers)
    if (entry.version == v1::SUBMISSION_CONTRACT_VERSION) return entry.handler;
  throw ::core::utils::RuntimeError("no handler of version 1");
}

// The tags of one canonical item, from its records.
struct Tags {
  std::string_view entity_type;
  std::optional<std::string_view> component_type;
};

// Read from the records and not from the dump, because a record built directly may count its tag
// as unset and the dump then lacks it. Manufacturer items have no component, so theirs stays
// empty.
Tags tags_of(const items::SubmissionItemDto& item) {
  return std::visit(
      [](const auto& record) {
        using R = std::remove_cvref_t<decltype(record)>;
        Tags t{vschema::enum_text(record.entity_type), std::nullopt};
        if constexpr (std::is_same_v<R, items::ModelItem>) {
          t.component_type = vschema::enum_text(record.payload.component_type);
        } else if constexpr (std::is_same_v<R, items::SpecItem>) {
          t.component_type =
              std::visit([](const auto& payload) { return vschema::enum_text(payload.component_type); }, record.payload);
        }
        return t;
      },
      item);
}

// The dumped items with both tags written and the fit sizes adapted to
// `version`. An item that needs neither is passed on as dumped.
value::Value adapt_items(const SubmissionCreateRequest& request, const value::Value& dumped, std::int64_t version) {
  // Entry i of the dump is paired with item i of the request, so `dumped` must come from this same
  // request with its item order unchanged.
  const auto& in = dumped.as_sequence();
  std::vector<value::Value> out;
  out.reserve(in.size());
  bool changed = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Tags tags = tags_of(request.items[i]);
    const value::Dict& item = in[i].as_dict();
    const value::Value* payload = item.find("payload");
    const value::Dict* p = payload && payload->is_dict() ? &payload->as_dict() : nullptr;
    // Only a `fit_size` present in the dump matters; an unset one was never dumped and needs no
    // adapting.
    const bool adapt_size = p && tags.entity_type == "spec" && version != v3::V3_SUBMISSION_CONTRACT_VERSION &&
                            p->find("fit_size") != nullptr;
    const bool tag_payload = p && tags.component_type && !text_at(*p, "component_type", *tags.component_type);
    if (text_at(item, "entity_type", tags.entity_type) && !adapt_size && !tag_payload) {
      out.push_back(in[i]);
      continue;
    }
    changed = true;
    value::Dict written = item;
    written.set(value::Value("entity_type"), value::Value(std::string(tags.entity_type)));
    // Without a payload mapping only the entity tag is written, and the wire validation judges the
    // rest.
    if (p) {
      value::Dict adapted = *p;
      if (tags.component_type) adapted.set(value::Value("component_type"), value::Value(std::string(*tags.component_type)));
      if (adapt_size) {
        // Held by value, since the next line removes the entry.
        const value::Value held = *adapted.find("fit_size");
        adapted.erase(value::Value("fit_size"));
        // Version 2 has a place for the size of a point alone, null included. Elsewhere a null is
        // simply dropped, while a real size throws so that it is not lost silently: for version 1,
        // a point with `fit_size` null is written without the key, and one with a value is
        // refused.
        if (tags.component_type == "point" && version == v2::V2_SUBMISSION_CONTRACT_VERSION) {
          adapted.set(value::Value("point_size"), held);
        } else if (!held.is_none()) {
          throw ::core::utils::ValueError("Known fit_size cannot be represented by this submission version");
        }
      }
      written.set(value::Value("payload"), value::Value::dict(std::move(adapted)));
    }
    out.push_back(value::Value::dict(std::move(written)));
  }
  if (!changed) return dumped;
  return value::Value::list(std::move(out));
}

}  // namespace

// Validates one spec payload by itself, outside any item or request, so no references between
// items are checked. The context is a local that outlives the call it is lent to.
SpecCreate validate_submission_spec_create(const value::Value& data, const PolicyOption& options) {
  const value::Value context = catalog_validation_context(options.policy);
  return vschema::validate_as(items::kSpecCreate, data, {.context = &context});
}

SubmissionCreateRequest validate_submission_create_request(const value::Value& data, const PolicyOption& options) {
  const value::Value context = catalog_validation_context(options.policy);
  // Input that is not a mapping leaves this null, as does a missing key; both then take the
  // version 1 path below.
  const value::Value* version = data.is_mapping() ? data.as_dict().find(kVersionKey) : nullptr;
  if (const SubmissionContractHandler* handler = handler_of(version)) {
    return handler->normalize(handler->validate(data, context), context);
  }
  // Called for the ValidationError it throws; its result is unused, and the line after it runs
  // only if the input was accepted.
  version_one_handler().validate(data, context);
  throw ::core::utils::RuntimeError("version validation unexpectedly succeeded");
}

// The request is not checked again as canonical here; the wire record's own validation decides
// whether the mapping is acceptable, and its errors reach the caller.
value::Value serialize_submission_create_request(const SubmissionCreateRequest& request, const SerializeOptions& options) {
  const SubmissionContractHandler* handler = handler_of(&options.version);
  if (!handler) throw ::core::utils::ValueError("Unsupported submission contract version");
  // `as_int` relies on the handler lookup above, which has already refused anything but a
  // supported integer.
  const std::int64_t version = options.version.as_int();

  vschema::DumpOptions o;
  o.json_mode = true;
  o.exclude_unset = true;
  // Only stored fields go into the mapping that the wire record is validated from.
  o.exclude_computed = true;
  const value::Value dumped = request.model_dump(o);
  value::Dict mapping;
  mapping.set(value::Value(std::string(kVersionKey)), options.version);
  for (const auto& [key, field] : dumped.as_dict())
    mapping.set(key, key.as_text() == "items" ? adapt_items(request, field, version) : field);

  const value::Value context = catalog_validation_context(options.policy);
  // The answer is dumped from the validated record, not from the mapping, so it has the form the
  // wire version gives its values. Unset fields are left out again, which keeps what the request
  // never set from appearing as defaults.
  const value::Value wire = handler->validate(value::Value::dict(std::move(mapping)), context);
  value::DumpOptions out;
  out.json_mode = true;
  out.exclude_unset = true;
  return wire.as_object().dump(out);
}

}  // namespace vxl_shared::contracts::submissions::validation_entrypoints
