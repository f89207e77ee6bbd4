#pragma once

// `ReadDataSvcBase`: the base of the data services that read records.
//
// Constructed exactly as CoreDataSvcBase; one service serves any record class
// of its session, named by its mapper (`model`). It never adds, merges,
// deletes, flushes, commits or rolls back: every statement runs in whatever
// transaction the caller left open.
//
// - `get`: the session's `get` (identity map first); soft-deleted records are
//   found; NotFoundError "Manufacturer(7) not found" (the key's str(), a
//   composite key "(1, 2)").
// - `list`, `exists`, `first`: leave soft-deleted records out unless
//   `include_deleted` (when the soft-delete column is configured and the
//   class has it), then `apply_filters` and `apply_order_by`. A `limit` or
//   `offset` of 0 or none is ignored; an offset alone skips and returns the
//   rest. `exists` is always true or false.
// - `list_values`: the attribute of each record `list` returns (records
//   without it skipped); `unique` keeps one of each set of equal values (1,
//   1.0 and True are one value), `return_sorted` sorts by Python's `<`
//   (TypeError for values of no common order).
// - `rows_from_select`: each result row as (label, value) in column order,
//   enumeration members as their values.
// - `list_rows` (not logged): the rows to export for a component kind; the
//   base gives one empty row. `_export` walks ComponentType in order and
//   writes each kind's non-empty rows to <export_dir>/<kind>; `export_csv`
//   and `export_json` do so with the CSV and JSON exports.
//
// Every operation is virtual and the calls between them go through the
// object (`_export` calls `list_rows`, `list_values` calls `list`). Every
// operation but `list_rows` is wrapped by log_call. Errors of the session,
// the filters and the exports pass through unchanged. A service and its
// session serve one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/database/data_services/core_data_svc_base.hpp"
#include "core/database/data_services/filters.hpp"
#include "core/database/records/statement.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/core/enums.hpp"

namespace core::database::data_services::read_data_svc_base {

using records::Datum;
using records::Mapper;
using records::RecordPtr;
using utils::value::Dict;
using Row = utils::value::Dict;
using Rows = std::vector<Row>;
using ComponentKind = std::variant<vxl_shared::core::enums::ComponentType, std::string>;
// The exporter of `_export`: (rows, path).
using ExportData = std::function<void(const Rows&, const std::string&)>;
// Field names ("-name" descending) or column expressions.
using OrderBy = std::vector<filters::OrderItem>;

// A primary-key value: one value, or a composite key (a tuple).
struct Pk {
  Pk(Datum value) : values{std::move(value)} {}
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  Pk(T value) : values{Datum(static_cast<std::int64_t>(value))} {}
  Pk(const char* value) : values{Datum(std::string(value))} {}
  Pk(std::vector<Datum> composite) : values(std::move(composite)), composite(true) {}
  std::vector<Datum> values;
  bool composite = false;
  // str() of the key: 7, abc, (1, 2).
  std::string str() const;
  std::string repr() const;
};

// The named arguments of `list` (and `list_values`); a member left empty was
// not given.
struct ListOptions {
  std::optional<Dict> filters = std::nullopt;
  std::optional<std::vector<filters::OrderItem>> order_by = std::nullopt;
  std::optional<std::int64_t> limit = std::nullopt;
  std::optional<std::int64_t> offset = std::nullopt;
  std::optional<std::vector<records::EagerLoad>> options = std::nullopt;
  std::optional<bool> include_deleted = std::nullopt;
};

struct ListValuesOptions {
  ListOptions list{};
  std::optional<bool> unique = std::nullopt;
  std::optional<bool> return_sorted = std::nullopt;
};

struct FirstOptions {
  std::optional<std::vector<filters::OrderItem>> order_by = std::nullopt;
  std::optional<bool> include_deleted = std::nullopt;
};

class ReadDataSvcBase : public core_data_svc_base::CoreDataSvcBase {
 public:
  using CoreDataSvcBase::CoreDataSvcBase;

  virtual Rows list_rows(const ComponentKind& component_type, const std::optional<std::vector<std::int64_t>>& pks = std::nullopt);
  virtual void _export(const std::string& export_dir, const ExportData& export_data);
  virtual void export_csv(const std::string& export_dir);
  virtual void export_json(const std::string& export_dir);
  virtual RecordPtr get(const Mapper& model, const Pk& pk);
  virtual std::vector<RecordPtr> list(const Mapper& model, const ListOptions& options = {});
  virtual std::vector<utils::value::Value> list_values(const Mapper& model, const std::string& key,
                                                      const ListValuesOptions& options = {});
  virtual bool exists(const Mapper& model, const Dict& filters, std::optional<bool> include_deleted = std::nullopt);
  virtual RecordPtr first(const Mapper& model, const Dict& filters, const FirstOptions& options = {});
  virtual Rows rows_from_select(const records::Select& stmt);

  // Typed forms for a record class C++ type M.
  template <class M>
  std::shared_ptr<M> get_as(const Mapper& model, const Pk& pk) {
    return std::static_pointer_cast<M>(get(model, pk));
  }
  template <class M>
  std::vector<std::shared_ptr<M>> list_as(const Mapper& model, const ListOptions& options = {}) {
    std::vector<std::shared_ptr<M>> out;
    for (auto& r : list(model, options)) out.push_back(std::static_pointer_cast<M>(r));
    return out;
  }
  template <class M>
  std::shared_ptr<M> first_as(const Mapper& model, const Dict& filters, const FirstOptions& options = {}) {
    return std::static_pointer_cast<M>(first(model, filters, options));
  }

 protected:
  // The soft-deletion condition of `list`, `exists` and `first`.
  records::Select soft_delete_condition(const records::Select& stmt, const Mapper& model, bool include_deleted) const;
};

}  // namespace core::database::data_services::read_data_svc_base
