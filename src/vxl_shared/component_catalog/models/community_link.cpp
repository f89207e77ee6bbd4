/*
 * Maps the tie between a local entry and its community counterpart, and moves a link through its
 * states. Setters and marks write attributes by column name, so the strings they use must match
 * the names in declaration(). Enum values are turned into text before they are stored, and
 * make_key does the same, so a key built from a member equals the stored one. The marks differ in
 * which columns they touch and share link_state; the last mark called decides it.
 */
#include "vxl_shared/component_catalog/models/community_link.hpp"

#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/core/database/tools/make_saenum.hpp"

namespace vxl_shared::component_catalog::models::community_link {

namespace dt = ::core::utils::datetime;
namespace cenums = ::vxl_shared::contracts::catalog::enums;

// The unique index includes the kind: a second manufacturer link with a community_uid already held
// by another manufacturer link is refused, while a model link may hold that same value. Links
// without a community_uid stay outside the index, so many can exist side by side.
rec::Declaration CommunityLink::declaration() {
  // Passed on as a callable, so the clock is read when a row is inserted; a value computed here
  // would give rows the time of the declaration.
  const auto now = [] { return rec::Datum(dt::utc_now()); };
  rec::Declaration d{
      .class_name = kClassName,
      .table = "community_link",
      .columns =
          {{.name = "entity_type",
            .type = ::vxl_shared::core::database::tools::make_saenum<CatalogEntityType>({.name = "catalog_entity_type"}),
            .primary_key = true},
           {.name = "local_uid", .type = detail::uuid_type(), .primary_key = true},
           {.name = "community_uid", .type = detail::uuid_type()},
           {.name = "link_state",
            .type = rec::types::string(32),
            .nullable = false,
            .insert_default = [] { return rec::Datum(std::string(cenums::value(cenums::CommunityLinkState::unlinked))); }},
           {.name = "submission_uid", .type = detail::uuid_type(), .index = true},
           {.name = "submitted_at", .type = rec::types::datetime(true)},
           {.name = "resolved_at", .type = rec::types::datetime(true)},
           {.name = "community_snapshot_id", .type = rec::types::string(64)},
           {.name = "local_content_hash", .type = rec::types::string(64)},
           {.name = "community_content_hash", .type = rec::types::string(64)},
           {.name = "created_at", .type = rec::types::datetime(true), .nullable = false, .insert_default = now}},
      .table_args = {rec::Index{{"entity_type", "community_uid"}, true, "community_uid IS NOT NULL",
                                "ix_community_link_entity_type_community_uid_not_null"},
                     rec::Index{{"entity_type", "submission_uid"}}, rec::Index{{"entity_type", "local_uid"}}},
      .factory = detail::factory<CommunityLink>(),
  };
  // False leaves out the mixin's `uid`, since entity_type and local_uid already form the primary
  // key.
  detail::mixin_columns(d, false);
  return d;
}

std::pair<std::string, ::core::utils::uuid::Uuid> CommunityLink::make_key(
    const std::variant<CatalogEntityType, std::string>& entity_type, const ::core::utils::uuid::Uuid& local_uid) {
  // A text is not checked against the enumeration here, so a misspelt kind still makes a key.
  if (const auto* member = std::get_if<CatalogEntityType>(&entity_type))
    return {std::string(cenums::value(*member)), local_uid};
  return {std::get<std::string>(entity_type), local_uid};
}

::vxl_shared::contracts::catalog::read::CommunityLinkRead CommunityLink::dto() {
  // Needs a link owned by a shared_ptr, as create() gives: as_value calls shared_from_this, which
  // throws for an object on the stack.
  return ::vxl_shared::contracts::catalog::read::CommunityLinkRead::model_validate_attributes(detail::as_value(*this));
}

// Nullopt overwrites an earlier submission_uid with null instead of keeping it.
void CommunityLink::mark_pending_submission(std::optional<::core::utils::uuid::Uuid> submission_uid) {
  set("submission_uid", detail::optional_datum(submission_uid));
  set("submitted_at", dt::utc_now());
  set("link_state", std::string(cenums::value(cenums::CommunityLinkState::pending_submission)));
}

// community_uid is written even when it is nullopt, unlike the two option texts.
void CommunityLink::mark_linked(std::optional<::core::utils::uuid::Uuid> community_uid,
                                const MarkLinkedOptions& options) {
  set("community_uid", detail::optional_datum(community_uid));
  set("resolved_at", dt::utc_now());
  set("link_state", std::string(cenums::value(cenums::CommunityLinkState::linked)));
  // Linking with snapshot "s1" and then again without options leaves "s1" in the column.
  if (options.community_snapshot_id) set("community_snapshot_id", *options.community_snapshot_id);
  if (options.community_content_hash) set("community_content_hash", *options.community_content_hash);
}

// Common part of the rejected and conflict marks. submission_uid is left alone, so a rejected link
// still tells which submission it belonged to.
void CommunityLink::mark_resolved(const char* state) {
  set("link_state", std::string(state));
  set("resolved_at", dt::utc_now());
}

void CommunityLink::mark_rejected() { mark_resolved("rejected"); }
void CommunityLink::mark_conflict() { mark_resolved("conflict"); }

void CommunityLink::set_entity_type(CatalogEntityType v) { set("entity_type", std::string(cenums::value(v))); }
void CommunityLink::set_local_uid(std::optional<::core::utils::uuid::Uuid> v) {
  set("local_uid", detail::optional_datum(v));
}
// On a link not yet inserted, null ends as "unlinked" through the insert default; on a stored one
// the NOT NULL column refuses it at flush.
void CommunityLink::set_link_state(std::optional<std::string> v) { set("link_state", detail::optional_datum(v)); }

}  // namespace vxl_shared::component_catalog::models::community_link
