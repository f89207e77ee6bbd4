#pragma once

// Questions about a record's relationships, with soft deletion taken into
// account: a row of a class derived from SoftDeleteMixin is live while its
// `deleted_at` is NULL, a loaded record while `is_deleted()` is false; every
// row of another class is live.
//
// - `has_live_dependents`: whether a live row of another class refers to the
//   record through one of its class's collection relationships (a class's
//   relationships to itself are not walked). One EXISTS query per
//   relationship, conditions from the relationship's column pairs, stopping
//   at the first hit; a relationship whose key value on the record is still
//   none (not yet flushed) runs no query and gives no hit. Through an
//   association table the EXISTS selects the target joined to the table on
//   the target's pairs, with the record's own pairs as its conditions.
// - `parents_of`: (parent, relationship) for each many-to-one relationship
//   whose value is set, in mapper order; no query of its own.
// - `is_orphan`: whether the parent has no live child on the named collection
//   relationship, counted by one count(*) query over the child key paired
//   with the parent's first primary-key column; without such a pair, or while
//   the parent's key is none, from the loaded collection; through an
//   association table the count joins the target to the table, as above, and
//   counts its live members. KeyError "'name'"
//   for a name that is no relationship, before any query.
//
// Nothing is changed or written. Errors of the record layer and the database
// pass through. A record and its session serve one thread at a time.

#include <string_view>
#include <utility>
#include <vector>

#include "core/database/records/mapper.hpp"
#include "core/database/records/session.hpp"

namespace core::database::tools::db_introspection_tools {

bool has_live_dependents(records::Record& obj, records::Session& session);

std::vector<std::pair<records::RecordPtr, const records::Relationship*>> parents_of(records::Record& obj);

bool is_orphan(records::Record& parent, records::Session& session, std::string_view via_rel_key);

}  // namespace core::database::tools::db_introspection_tools
