#pragma once

// Unique keys and column snapshots of record classes, from their mappers.
//
// `_unique_sets_for` lists the candidate natural keys of a class, most
// preferred first: the primary key, then each unique column (both by column
// key, in mapper order), then each UNIQUE constraint of the class's own table
// (by column name, in declaration order); a set repeated in the same order is
// kept once. `infer_unique_where` picks the first set whose keys are all
// present in `values` (a key holding none counts as present) and returns those
// entries in the set's order; otherwise ValidationError "Cannot infer unique
// key for Widget; supply 'where' or ensure values include one of: [['id'],
// ['owner', 'label']]".
//
// `column_names` lists a class's column keys (inherited ones first);
// `snapshot_columns` reads a record's column values into a new mapping,
// limited to `include` (when given and not empty) and without `exclude`.
//
// Nothing is cached; the functions are pure and safe on any thread (a
// snapshot reads its record, which belongs to one thread). Errors of reading
// a record's attributes pass through.

#include <optional>
#include <string>
#include <vector>

#include "core/database/data_services/db_exceptions.hpp"
#include "core/database/records/mapper.hpp"
#include "core/utils/value.hpp"

namespace core::database::data_services::unique_keys {

std::vector<std::vector<std::string>> _unique_sets_for(const records::Mapper& model);

// A new mapping from column key to value.
utils::value::Dict infer_unique_where(const records::Mapper& model, const utils::value::Dict& values);

std::vector<std::string> column_names(const records::Mapper& model);

struct SnapshotOptions {
  std::optional<std::vector<std::string>> include = std::nullopt;
  std::optional<std::vector<std::string>> exclude = std::nullopt;
};
// Column key to the value the record holds now (loaded when unloaded).
utils::value::Dict snapshot_columns(records::Record& obj, const SnapshotOptions& options = {});

}  // namespace core::database::data_services::unique_keys
