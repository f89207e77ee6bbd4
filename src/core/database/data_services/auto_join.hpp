#pragma once

// Reading several record classes in one statement without writing the joins.
//
// `build_auto_join_stmt` selects the records of every class of `models` from
// the first, attaching the others pass by pass: along a relationship of a
// class already in the statement whose target is exactly the class
// (`find_join_relationship`), or else along a direct joined-table
// inheritance link either way (`maybe_inheritance_onclause`: each primary-key
// attribute of the parent equal to the target's of the same name). A class
// joined by inheritance is read through an alias of its tables, so a
// subclass beside its base names the base table twice without ambiguity.
// Joins are LEFT OUTER when `outer`, inner otherwise. A pass that attaches
// nothing raises ValidationError "Cannot auto-join all models; no relationship
// path found for: ['Beta']".
//
// `flatten_row` turns a row of such a statement into one mapping keyed
// "Class.key", classes in `models` order, columns in mapper order, none for a
// class without a record, limited to `allowed_keys` when given.
//
// Pure; statements are values and may be shared. An empty `models` or
// `parents` is an IndexError.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/database/data_services/db_exceptions.hpp"
#include "core/database/records/mapper.hpp"
#include "core/database/records/session.hpp"
#include "core/database/records/statement.hpp"
#include "core/utils/value.hpp"

namespace core::database::data_services::auto_join {

using records::Mapper;

// (the class of `parents` and its relationship to `target`), or (the first
// of `parents`, nullptr).
std::pair<const Mapper*, const records::Relationship*> find_join_relationship(
    const std::vector<const Mapper*>& parents, const Mapper& target);

std::optional<records::Expr> maybe_inheritance_onclause(const Mapper& parent, const Mapper& target);

records::Select build_auto_join_stmt(const std::vector<const Mapper*>& models, bool outer);

utils::value::Dict flatten_row(const std::vector<const Mapper*>& models, const std::vector<records::RecordPtr>& row,
                               const std::optional<std::set<std::string>>& allowed_keys);
// A result row of `Session::execute` (its cells' records).
utils::value::Dict flatten_row(const std::vector<const Mapper*>& models, const std::vector<records::Cell>& row,
                               const std::optional<std::set<std::string>>& allowed_keys);

}  // namespace core::database::data_services::auto_join
