/*
 * Holds the check of a whole canonical request, run as its after validator, and that record's one
 * instantiation. An index over the item list is built first, and its constructor refuses repeated
 * keys, so every later lookup finds a single item. Two passes then resolve references through the
 * index, models before specs, and the first failure thrown ends the check. The index points into
 * the request's own item vector, so it must not outlive the call, nor may the vector change
 * meanwhile.
 */
#include "vxl_shared/contracts/submissions/requests.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/keyed_hash.hpp"
#include "core/utils/uuid.hpp"
#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::contracts::submissions::requests::detail {

namespace {

using ::core::utils::value::Uuid;
using items::CatalogEntityType;
using items::ManufacturerItem;
using items::ModelItem;
using items::SpecItem;
using items::SubmissionItemBase;
using items::SubmissionItemDto;

// Keyed: the sender chooses the keys, and must not be able to choose ones
// that collide.
struct UuidHash {
  // The two halves are copied out with memcpy, which makes no demand on alignment. They are read
  // in the machine's byte order, so a hash means something only inside this process.
  std::size_t operator()(const Uuid& u) const {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, u.bytes.data(), 8);
    std::memcpy(&b, u.bytes.data() + 8, 8);
    ::core::utils::keyed_hash::Hasher h(::core::utils::keyed_hash::process_key());
    h.add(a);
    h.add(b);
    return static_cast<std::size_t>(h.finish());
  }
};

// The return type is spelled out because the alternatives differ in type; each converts to its
// base part inside `item`, so nothing is copied and the reference lives as long as `item`.
const SubmissionItemBase& base_of(const SubmissionItemDto& item) {
  return std::visit([](const auto& i) -> const SubmissionItemBase& { return i; }, item);
}

std::string text(const Uuid& u) { return ::core::utils::uuid::to_string(u); }

std::string text(CatalogEntityType kind) { return std::string(vschema::enum_text(kind)); }

// The items by key, once every key was found unique: one pass counts each
// key and indexes its first item.
class Graph {
 public:
  explicit Graph(const std::vector<SubmissionItemDto>& items) {
    slots_.reserve(items.size());
    std::vector<const Uuid*> first;  // keys in order of first occurrence
    for (const SubmissionItemDto& item : items) {
      // A new slot starts at zero, so the increment below serves first and repeated keys alike; a
      // repeat leaves the stored item as the first one.
      auto [it, fresh] = slots_.try_emplace(base_of(item).client_entity_uid, Slot{0, &item});
      // Pointers to map keys stay valid when the table grows. With keys A, B, A, C, B this list is
      // A, B, C and the message names A, B.
      if (fresh) first.push_back(&it->first);
      ++it->second.count;
    }
    std::string dupes;
    for (const Uuid* key : first) {
      if (slots_.at(*key).count < 2) continue;
      if (!dupes.empty()) dupes += ", ";
      dupes += text(*key);
    }
    if (!dupes.empty()) throw ::core::utils::ValueError("Duplicate client_entity_uid values in items: " + dupes);
  }

  const SubmissionItemDto& require_present(const Uuid& uid, const std::string& ctx) const {
    const auto it = slots_.find(uid);
    if (it == slots_.end()) throw ::core::utils::ValueError(ctx + ": missing referenced item " + text(uid));
    return *it->second.item;
  }

  // Presence is tested before kind, so an absent key is reported as missing. The kind is read from
  // the record's field, not from its class, which callers test themselves.
  const SubmissionItemDto& require_entity_type(const Uuid& uid, CatalogEntityType expected,
                                               const std::string& ctx) const {
    const SubmissionItemDto& item = require_present(uid, ctx);
    const CatalogEntityType found = base_of(item).entity_type;
    if (found != expected)
      throw ::core::utils::ValueError(ctx + ": item " + text(uid) + " entity_type is " + text(found) + ", expected " +
                                      text(expected));
    return item;
  }

 private:
  struct Slot {
    std::size_t count;
    const SubmissionItemDto* item;
  };
  // After construction each count is 1; the lookups read only the item.
  std::unordered_map<Uuid, Slot, UuidHash> slots_;
};

// Not `assert`: the check stays in every build.
void require(bool holds) {
  if (!holds) throw ::core::utils::AssertionError("");
}

}  // namespace

void validate_items_and_refs(const SubmissionCreateRequest& request) {
  const Graph graph(request.items);
  for (const SubmissionItemDto& item : request.items) {
    const auto* model = std::get_if<ModelItem>(&item);
    if (!model) continue;
    const std::string ctx = "model " + text(model->client_entity_uid);
    // Testing for null comes first because the reference is dereferenced for the lookup.
    const auto& mfr_uid = model->payload.mfr_uid;
    if (!mfr_uid) throw ::core::utils::ValueError(ctx + ": mfr_uid must be set");
    require(std::holds_alternative<ManufacturerItem>(
        graph.require_entity_type(*mfr_uid, CatalogEntityType::manufacturer, ctx)));
  }
  for (const SubmissionItemDto& item : request.items) {
    const auto* spec = std::get_if<SpecItem>(&item);
    if (!spec) continue;
    const std::string ctx = "spec " + text(spec->client_entity_uid);
    // Every spec payload is viewed through its shared base, so one piece of code reads `mdl_uid`
    // and `component_type` for all kinds.
    const auto& payload = std::visit(
        [](const auto& p) -> const ::vxl_shared::contracts::catalog::base::SpecBaseSchema& { return p; },
        spec->payload);
    if (!payload.mdl_uid) throw ::core::utils::ValueError(ctx + ": mdl_uid must be set");
    const SubmissionItemDto& found = graph.require_entity_type(*payload.mdl_uid, CatalogEntityType::model, ctx);
    const auto* owner = std::get_if<ModelItem>(&found);
    require(owner != nullptr);
    const auto spec_kind = payload.component_type;
    const auto model_kind = owner->payload.component_type;
    // Both records hold the right kind by now, so only the component is left to compare: a shaft
    // spec naming a point model fails here.
    if (spec_kind != model_kind)
      throw ::core::utils::ValueError(ctx + ": component_type " + std::string(::vxl_shared::core::enums::value(spec_kind)) +
                                      " does not match model " + text(*payload.mdl_uid) + " component_type " +
                                      std::string(::vxl_shared::core::enums::value(model_kind)));
  }
}

}  // namespace vxl_shared::contracts::submissions::requests::detail

VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::requests::SubmissionCreateRequest);
