/*
 * Runs the read operations of a data service on its session. Each operation first renders its
 * arguments as text, then does its work inside a LoggedCall, so that one operation calling another
 * logs both. list, exists and first build their statement the same way: the soft-delete condition,
 * then the filters, then any ordering and limits. list_values works on the records that list
 * returns. The two exports hand a writer to _export, which feeds it the rows of list_rows for one
 * component type after another.
 */
#include "core/database/data_services/read_data_svc_base.hpp"

#include <algorithm>

#include "core/database/tools/export_data_to_csv.hpp"
#include "core/database/tools/export_data_to_json.hpp"
#include "core/platform/fs.hpp"

namespace core::database::data_services::read_data_svc_base {

namespace value = utils::value;
namespace rec = records;
using call_logging::CallArgs;
using call_logging::log_call;
using call_logging::LoggedCall;
using printable::repr_of;

namespace {

// Names print as texts. An expression prints with the address of its place in the vector, so that
// address identifies the item only for this call.
std::string order_repr(const std::vector<filters::OrderItem>& order) {
  std::string out = "[";
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i) out += ", ";
    if (const auto* name = std::get_if<std::string>(&order[i])) out += repr_of(*name);
    else out += printable::address_form("ColumnElement", &order[i]);
  }
  return out + "]";
}

// Only options the caller gave are added, so the log tells an omitted include_deleted from an
// explicit false.
void add_list_kwargs(CallArgs& args, const ListOptions& o) {
  if (o.filters) args.kw("filters", *o.filters);
  if (o.order_by) args.kwargs.emplace_back("order_by", order_repr(*o.order_by));
  if (o.limit) args.kw("limit", *o.limit);
  if (o.offset) args.kw("offset", *o.offset);
  if (o.options) {
    std::string shown = "[";
    for (std::size_t i = 0; i < o.options->size(); ++i) {
      if (i) shown += ", ";
      shown += printable::address_form("Load", &(*o.options)[i]);
    }
    shown += ']';
    args.kwargs.emplace_back("options", std::move(shown));
  }
  if (o.include_deleted) args.kw("include_deleted", *o.include_deleted);
}

// "<function at 0x...>", as Python prints a function without its name.
std::string function_repr(const void* address) {
  // The seven characters removed are " object", leading space included.
  std::string form = printable::address_form("function", address);  // "<function object at 0x...>"
  const auto at = form.find(" object");
  if (at != std::string::npos) form.erase(at, 7);
  return form;
}

// An enum member is replaced by the value it stands for, so rows from a select hold plain values;
// anything else passes through.
value::Value normalised(const value::Value& v) {
  if (v.is_enum()) return v.as_enum().value();
  return v;
}

}  // namespace

std::string Pk::str() const {
  // A key that is not composite must hold at least one value, since front() on an empty vector is
  // undefined. The text key ab gives ab here and 'ab' in repr.
  if (!composite) return value::str(rec::to_value(values.front()));
  std::vector<value::Value> items;
  for (const auto& d : values) items.push_back(rec::to_value(d));
  return value::str(value::Value::tuple(std::move(items)));
}

std::string Pk::repr() const {
  if (!composite) return value::repr(rec::to_value(values.front()));
  return str();
}

rec::Select ReadDataSvcBase::soft_delete_condition(const rec::Select& stmt, const Mapper& model,
                                                   bool include_deleted) const {
  const auto& col = soft_delete_col();
  // A class without the soft-delete column is read unfiltered, as is any class when the service
  // names no such column. Otherwise a row counts as live while that column is NULL.
  if (include_deleted || !col || col->empty() || model.find_attribute(*col) == nullptr) return stmt;
  return stmt.where(rec::column(model, *col).is_null());
}

// One row without cells is not an empty result, so with this implementation _export calls the
// writer for each component type instead of skipping it.
Rows ReadDataSvcBase::list_rows(const ComponentKind&, const std::optional<std::vector<std::int64_t>>&) {
  return Rows{Row{}};
}

void ReadDataSvcBase::_export(const std::string& export_dir, const ExportData& export_data) {
  // Being static, the logging wrapper is built on the first call and shared by all instances; the
  // object is therefore passed in with each call. The other operations do the same.
  static const LoggedCall logged = log_call()("_export");
  CallArgs args;
  args.args = {repr_of(export_dir), function_repr(&export_data)};
  logged(*this, args, [&] {
    for (const auto& entry : vxl_shared::core::enums::COMPONENT_TYPES) {
      const Rows rows = list_rows(ComponentKind(entry.kind));
      // A component type without rows is skipped before the writer runs, so nothing is written for
      // it.
      if (rows.empty()) continue;
      export_data(rows, platform::fs::join(export_dir, entry.value));
    }
  });
}

void ReadDataSvcBase::export_csv(const std::string& export_dir) {
  static const LoggedCall logged = log_call()("export_csv");
  logged(*this, CallArgs::positional(export_dir), [&] {
    // The writer is the only difference between the two exports; choice of types, skipping and
    // paths stay in _export.
    _export(export_dir, [](const Rows& rows, const std::string& path) {
      tools::export_data_to_csv::export_data_to_csv(rows, path);
    });
  });
}

void ReadDataSvcBase::export_json(const std::string& export_dir) {
  static const LoggedCall logged = log_call()("export_json");
  logged(*this, CallArgs::positional(export_dir), [&] {
    _export(export_dir, [](const Rows& rows, const std::string& path) {
      tools::export_data_to_json::export_data_to_json(rows, path);
    });
  });
}

RecordPtr ReadDataSvcBase::get(const Mapper& model, const Pk& pk) {
  static const LoggedCall logged = log_call()("get");
  CallArgs args;
  args.args = {repr_of(model), pk.repr()};
  return logged(*this, args, [&] {
    // No soft-delete condition is added here, unlike in list and first. A missing record is an
    // error in this method, whereas first returns a null pointer.
    RecordPtr found = session->get(model, pk.values);
    if (!found) throw db_exceptions::NotFoundError(model.class_name() + "(" + pk.str() + ") not found");
    return found;
  });
}

std::vector<RecordPtr> ReadDataSvcBase::list(const Mapper& model, const ListOptions& o) {
  static const LoggedCall logged = log_call()("list");
  CallArgs args = CallArgs::positional(model);
  add_list_kwargs(args, o);
  return logged(*this, args, [&] {
    rec::Select stmt = soft_delete_condition(rec::Select::records(model), model, o.include_deleted.value_or(false));
    stmt = filters::apply_filters(stmt, model, o.filters ? *o.filters : Dict{});
    stmt = filters::apply_order_by(stmt, model, o.order_by ? *o.order_by : std::vector<filters::OrderItem>{});
    if (o.options && !o.options->empty()) stmt = stmt.options(*o.options);
    // An offset or limit of 0 is treated as not given, so a limit of 0 returns all matching
    // records rather than none.
    if (o.offset && *o.offset != 0) stmt = stmt.offset(*o.offset);
    if (o.limit && *o.limit != 0) stmt = stmt.limit(*o.limit);
    return session->scalars(stmt);
  });
}

std::vector<value::Value> ReadDataSvcBase::list_values(const Mapper& model, const std::string& key,
                                                       const ListValuesOptions& o) {
  static const LoggedCall logged = log_call()("list_values");
  CallArgs args = CallArgs::positional(model, key);
  add_list_kwargs(args, o.list);
  if (o.unique) args.kw("unique", *o.unique);
  if (o.return_sorted) args.kw("return_sorted", *o.return_sorted);
  return logged(*this, args, [&] {
    // The limit and offset act on records, before duplicates are removed: with a limit of 3 and
    // the values a, a, b, a unique listing returns two values. This call is logged as a list call
    // of its own.
    const std::vector<RecordPtr> records = list(model, o.list);
    std::vector<value::Value> values;
    values.reserve(records.size());
    for (const RecordPtr& r : records) {
      // Mapped attributes are read first, then other attributes set on the record. A record that
      // has neither adds nothing, so the result can be shorter than the list of records and
      // positions need not match.
      if (r->mapper().has_mapped_attribute(key)) {
        values.push_back(r->read(key));
      } else if (auto v = r->get_attribute(key)) {
        values.push_back(std::move(*v));
      }
    }
    if (o.unique.value_or(false)) {
      value::Set distinct;
      // The values are moved into the set and then copied back from it, so the vector's old
      // contents must not be used in between.
      for (auto& v : values) distinct.add(std::move(v));
      values.assign(distinct.items().begin(), distinct.items().end());
    }
    // Sorting comes after the removal of duplicates, so the final order does not depend on the
    // set.
    if (o.return_sorted.value_or(false))
      std::stable_sort(values.begin(), values.end(),
                       [](const value::Value& a, const value::Value& b) { return value::less(a, b); });
    return values;
  });
}

bool ReadDataSvcBase::exists(const Mapper& model, const Dict& filters_, std::optional<bool> include_deleted) {
  static const LoggedCall logged = log_call()("exists");
  CallArgs args = CallArgs::positional(model);
  args.kw("filters", filters_);
  if (include_deleted) args.kw("include_deleted", *include_deleted);
  return logged(*this, args, [&] {
    // Selecting the constant true with a limit of 1 lets the database stop at the first match and
    // loads no record.
    rec::Select stmt =
        rec::Select::columns({rec::literal(true, rec::types::boolean())}).select_from(model).limit(1);
    stmt = soft_delete_condition(stmt, model, include_deleted.value_or(false));
    stmt = filters::apply_filters(stmt, model, filters_);
    const Datum found = session->scalar(stmt);
    // With no matching row the scalar holds no bool, get_if gives a null pointer and the answer is
    // false.
    const bool* flag = std::get_if<bool>(&found);
    return flag != nullptr && *flag;
  });
}

RecordPtr ReadDataSvcBase::first(const Mapper& model, const Dict& filters_, const FirstOptions& o) {
  static const LoggedCall logged = log_call()("first");
  CallArgs args = CallArgs::positional(model);
  args.kw("filters", filters_);
  if (o.order_by) args.kwargs.emplace_back("order_by", order_repr(*o.order_by));
  if (o.include_deleted) args.kw("include_deleted", *o.include_deleted);
  return logged(*this, args, [&] {
    rec::Select stmt = soft_delete_condition(rec::Select::records(model), model, o.include_deleted.value_or(false));
    stmt = filters::apply_filters(stmt, model, filters_);
    stmt = filters::apply_order_by(stmt, model, o.order_by ? *o.order_by : std::vector<filters::OrderItem>{});
    // The limit is set after the ordering, so the row kept is the first in the requested order;
    // without an order, the database decides which row that is.
    std::vector<RecordPtr> found = session->scalars(stmt.limit(1));
    return found.empty() ? RecordPtr() : found.front();
  });
}

Rows ReadDataSvcBase::rows_from_select(const rec::Select& stmt) {
  static const LoggedCall logged = log_call()("rows_from_select");
  return logged(*this, CallArgs::positional(stmt), [&] {
    const rec::Result result = session->execute(stmt);
    // The labels are converted once and reused as keys for every row.
    std::vector<value::Value> labels;
    for (const auto& label : result.labels()) labels.emplace_back(label);
    Rows rows;
    rows.reserve(result.rows().size());
    for (const auto& cells : result.rows()) {
      Row row;
      // Both bounds are checked, so a cell without a label is left out rather than read past the
      // end of the labels.
      for (std::size_t c = 0; c < cells.size() && c < labels.size(); ++c) {
        const rec::Cell& cell = cells[c];
        // A cell that carries a record goes in as the object itself, sharing ownership, so the row
        // keeps the record alive. Other cells are converted from the stored value, with enum
        // members reduced to their values.
        row.set(labels[c], cell.record ? value::Value(std::static_pointer_cast<const value::Object>(cell.record))
                                       : normalised(rec::to_value(cell.value)));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

}  // namespace core::database::data_services::read_data_svc_base
