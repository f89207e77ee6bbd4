#pragma once

// `WriteDataSvcBase`: the base of the data services that change records.
//
// Constructed exactly as CoreDataSvcBase; one service serves any record class
// of its session. Every change is refused on a read-only database before
// anything is looked up, merged, added or flushed (ReadOnlyViolation "Create
// attempted on read-only session.", "Update ...", "Delete ..."), and every
// change ends with one flush of the whole session; nothing commits.
//
// - `create`: a record of `model` from the field values (an ordered mapping,
//   so "model", "obj" and "pk" are field names like any other), added and
//   flushed.
// - `update`: merges the given record (the session's instance takes its
//   loaded state; a key without a row gives a pending instance), snapshots
//   `before` over the changed column names (every column when there is no
//   change), assigns in order, flushes; returns (the session's record,
//   before). A name that is no mapped attribute is an AttributeError before
//   anything is assigned.
// - `delete_`: merges, then soft-deletes (stamping the configured column with
//   the current UTC time) unless `hard` or no column is configured, else
//   deletes; flushes. `_apply_soft_delete` refuses with ValidationError
//   ("Attempted to soft delete in read-only mode", "Soft delete column not
//   configured", "Widget has no column 'deleted_at' for soft delete").
// - `get_or_create` and `upsert_portable`: look a record up by a unique key
//   (given, or inferred from the values by `infer_unique_where`) with
//   `_read_stmt_with_filters`, which finds soft-deleted records and compares
//   an empty text as `= ''`; an empty key is refused (ValidationError "'where'
//   must not be empty", "'key' must not be empty") so that no lookup runs
//   without a condition. get_or_create creates from where and then values
//   (values win on a shared name), refusing only the creation on a read-only
//   database; upsert refuses at once ("Attempted to upsert in read-only
//   mode"), copies every value that differs by Python's `!=` (NaN always
//   differs), flushes always, and returns (record, before or none, created).
// - `list` and `first`: the records a change is about to touch (soft-deleted
//   ones left out unless asked; "" filter values skipped).
//
// Every operation is virtual and the calls between them go through the
// object. create, get, list, first, get_or_create, upsert_portable, update,
// update_by_pk and delete_ are wrapped by log_call. Errors of the session,
// the filters, the snapshots and the record constructors pass through
// unchanged. A service and its session serve one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/database/data_services/core_data_svc_base.hpp"
#include "core/database/data_services/filters.hpp"
#include "core/database/data_services/read_data_svc_base.hpp"
#include "core/database/records/statement.hpp"
#include "core/utils/value.hpp"

namespace core::database::data_services::write_data_svc_base {

using read_data_svc_base::Pk;
using records::Mapper;
using records::RecordPtr;
using utils::value::Dict;

struct GetOrCreateOptions {
  std::optional<Dict> where = std::nullopt;
  std::optional<Dict> values = std::nullopt;
};

struct UpsertOptions {
  std::optional<Dict> key = std::nullopt;
  Dict values{};
  std::optional<std::vector<std::string>> snapshot_exclude = std::nullopt;
};

// (record, before or none, created)
using UpsertOutcome = std::tuple<RecordPtr, std::optional<Dict>, bool>;

class WriteDataSvcBase : public core_data_svc_base::CoreDataSvcBase {
 public:
  using CoreDataSvcBase::CoreDataSvcBase;

  virtual void clear_identity_map();
  virtual RecordPtr create(const Mapper& model, const Dict& values = {});
  virtual RecordPtr get(const Mapper& model, const Pk& pk);
  virtual std::vector<RecordPtr> list(const Mapper& model, const std::optional<Dict>& filters = std::nullopt,
                                      std::optional<bool> include_deleted = std::nullopt);
  virtual RecordPtr first(const Mapper& model, const Dict& filters,
                          const read_data_svc_base::FirstOptions& options = {});
  virtual std::pair<RecordPtr, bool> get_or_create(const Mapper& model, const GetOrCreateOptions& options = {});
  virtual UpsertOutcome upsert_portable(const Mapper& model, const UpsertOptions& options);
  virtual std::pair<RecordPtr, Dict> update(const RecordPtr& obj, const Dict& changes = {});
  virtual std::pair<RecordPtr, Dict> update_by_pk(const Mapper& model, const Pk& pk, const Dict& changes = {});
  virtual void delete_(const RecordPtr& obj, std::optional<bool> hard = std::nullopt);
  virtual void _apply_soft_delete(const RecordPtr& obj);
  virtual records::Select _read_stmt_with_filters(const Mapper& model, const Dict& where);

  template <class M>
  std::shared_ptr<M> create_as(const Mapper& model, const Dict& values = {}) {
    return std::static_pointer_cast<M>(create(model, values));
  }
};

}  // namespace core::database::data_services::write_data_svc_base
