#pragma once

// `CommunityLink`: the tie of one local catalog entry (a manufacturer, a
// model or a spec, by `entity_type` and its local `uid`) to its counterpart
// in the community catalog, table `community_link`, keyed by
// (`entity_type`, `local_uid`). At most one link of a kind holds a given
// `community_uid` (a partial unique index over the non-null ones).
//
// `entity_type` is stored by value through `make_saenum`
// ("catalog_entity_type"): a member's value or its exact text; other text is
// refused at flush (LookupError) before SQLite, an unknown stored text on
// load. `link_state` is free text, "unlinked" at insert when unset or null;
// `created_at` and `updated_at` are set at insert by separate clock readings.
//
// The marks change the record in memory only; each reads the UTC clock once
// (aware, microseconds), validates nothing, looks at no state and clears
// nothing an earlier mark wrote. `mark_linked` writes its two optional
// texts only when given (only nullopt counts as absent; "" is written).
//
// Threads and errors as `CatalogBase`; the marks raise nothing of their own.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/utils/datetime.hpp"
#include "vxl_shared/component_catalog/enums.hpp"
#include "vxl_shared/component_catalog/models/catalog_base.hpp"
#include "vxl_shared/contracts/catalog/read.hpp"

namespace vxl_shared::component_catalog::models::community_link {

// The catalog enumerations through the catalog's own path.
using ::vxl_shared::component_catalog::enums::CatalogEntityType;
using ::vxl_shared::component_catalog::enums::CommunityLinkState;

struct MarkLinkedOptions {
  std::optional<std::string> community_snapshot_id{};
  std::optional<std::string> community_content_hash{};
};

class CommunityLink : public catalog_base::CatalogBase {
 public:
  using CatalogBase::CatalogBase;
  static constexpr const char* kClassName = "CommunityLink";

  static rec::Declaration declaration();
  static const rec::Mapper& class_mapper() { return mapper_of(kClassName); }
  static std::shared_ptr<CommunityLink> create(catalog_base::Keywords keywords = {}) {
    return make<CommunityLink>(kClassName, std::move(keywords));
  }

  // The primary-key identity (entity-kind text, local_uid): a member gives
  // its value, a text is taken unchanged ("SPEC" stays "SPEC"). It is the
  // key `Session::get` takes.
  static std::pair<std::string, ::core::utils::uuid::Uuid> make_key(
      const std::variant<CatalogEntityType, std::string>& entity_type, const ::core::utils::uuid::Uuid& local_uid);

  // submission_uid, submitted_at := now, link_state := "pending_submission".
  void mark_pending_submission(std::optional<::core::utils::uuid::Uuid> submission_uid);
  // community_uid, resolved_at := now, link_state := "linked", then each
  // given text.
  void mark_linked(std::optional<::core::utils::uuid::Uuid> community_uid, const MarkLinkedOptions& options = {});
  // link_state := "rejected" / "conflict", resolved_at := now.
  void mark_rejected();
  void mark_conflict();

  // The read contract validated from the twelve link attributes, never
  // `deleted_at` (the contract's ValidationError: a link never written has
  // no `created_at`, `updated_at` nor `link_state`).
  ::vxl_shared::contracts::catalog::read::CommunityLinkRead dto();

  std::optional<std::string> entity_type() { return text_attribute("entity_type"); }
  void set_entity_type(CatalogEntityType v);
  std::optional<::core::utils::uuid::Uuid> local_uid() { return uuid_attribute("local_uid"); }
  void set_local_uid(std::optional<::core::utils::uuid::Uuid> v);
  std::optional<::core::utils::uuid::Uuid> community_uid() { return uuid_attribute("community_uid"); }
  std::optional<std::string> link_state() { return text_attribute("link_state"); }
  void set_link_state(std::optional<std::string> v);
  std::optional<::core::utils::uuid::Uuid> submission_uid() { return uuid_attribute("submission_uid"); }
  std::optional<::core::utils::datetime::DateTime> submitted_at() { return datetime_attribute("submitted_at"); }
  std::optional<::core::utils::datetime::DateTime> resolved_at() { return datetime_attribute("resolved_at"); }
  std::optional<std::string> community_snapshot_id() { return text_attribute("community_snapshot_id"); }
  std::optional<std::string> local_content_hash() { return text_attribute("local_content_hash"); }
  std::optional<std::string> community_content_hash() { return text_attribute("community_content_hash"); }
  std::optional<::core::utils::datetime::DateTime> created_at() { return datetime_attribute("created_at"); }

 private:
  void mark_resolved(const char* state);
};

}  // namespace vxl_shared::component_catalog::models::community_link
