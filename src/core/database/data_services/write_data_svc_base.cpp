/*
 * Implements creating, looking up, updating and deleting records through one shared session.
 * Public operations mostly build their log arguments first and then run their work inside a logged
 * closure, so a refusal or error is raised within the logged call. Upserts go through
 * get_or_create and updates by key go through update, both by virtual call, so an override affects
 * those paths too. Changes are made on the session's own instance, with snapshots taken before the
 * first assignment and a flush after the last.
 */
#include "core/database/data_services/write_data_svc_base.hpp"

#include <chrono>

#include "core/database/data_services/unique_keys.hpp"
#include "core/utils/datetime.hpp"

namespace core::database::data_services::write_data_svc_base {

namespace value = utils::value;
namespace rec = records;
namespace dt = utils::datetime;
using call_logging::CallArgs;
using call_logging::log_call;
using call_logging::LoggedCall;
using db_exceptions::ReadOnlyViolation;
using db_exceptions::ValidationError;
using printable::repr_of;

namespace {

// Splits the system clock's microseconds since the epoch into whole days and a time of day,
// keeping microsecond precision.
dt::DateTime utc_now() {
  const auto now = std::chrono::system_clock::now();
  const std::int64_t micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  constexpr std::int64_t kPerDay = 86400LL * 1000000LL;
  std::int64_t days = micros / kPerDay;
  std::int64_t rest = micros % kPerDay;
  // Division truncates toward zero, so a time before the epoch needs a borrow: -1 microsecond
  // gives day 0 and rest -1, which becomes day -1 and 23:59:59.999999. Without it the time fields
  // would be negative.
  if (rest < 0) rest += kPerDay, --days;
  // Day 719162 since 0001-01-01 is the Unix epoch.
  return dt::make_datetime(dt::civil_from_days(days + 719162),
                           dt::make_time(static_cast<int>(rest / 3600000000LL), static_cast<int>(rest / 60000000LL % 60),
                                         static_cast<int>(rest / 1000000LL % 60), static_cast<int>(rest % 1000000LL), 0));
}

// Turns a mapping into the ordered name and value pairs the record constructor takes. A key that
// is not text throws here, before a record exists or the session is touched.
std::vector<std::pair<std::string, value::Value>> keywords_of(const Dict& values) {
  std::vector<std::pair<std::string, value::Value>> out;
  out.reserve(values.size());
  for (const auto& [k, v] : values) {
    if (!k.is_text()) throw utils::TypeError("keywords must be strings");
    out.emplace_back(k.as_text(), v);
  }
  return out;
}

// True for mapped attributes and also for others the record can read, such as computed properties.
// upsert_portable relies on this to tell unknown names from unwritable ones.
bool has_attribute(rec::Record& r, const std::string& name) {
  return r.mapper().has_mapped_attribute(name) || r.get_attribute(name).has_value();
}

}  // namespace

void WriteDataSvcBase::clear_identity_map() { session->expunge_all(); }

RecordPtr WriteDataSvcBase::create(const Mapper& model, const Dict& values) {
  // The static wrapper is built on the first call and then shared by all instances; the service
  // itself is passed in on each call.
  static const LoggedCall logged = log_call()("create");
  CallArgs args = CallArgs::positional(model);
  args.mapping(values);
  return logged(*this, args, [&] {
    if (sqlite_is_read_only()) throw ReadOnlyViolation("Create attempted on read-only session.");
    RecordPtr obj = rec::Record::make_from_values(model, keywords_of(values));
    session->add(obj);
    session->flush();
    return obj;
  });
}

// A missing row is an error here, whereas first returns a null pointer. The soft-delete filter is
// not applied.
RecordPtr WriteDataSvcBase::get(const Mapper& model, const Pk& pk) {
  static const LoggedCall logged = log_call()("get");
  CallArgs args;
  args.args = {repr_of(model), pk.repr()};
  return logged(*this, args, [&] {
    RecordPtr found = session->get(model, pk.values);
    if (!found) throw db_exceptions::NotFoundError(model.class_name() + "(" + pk.str() + ") not found");
    return found;
  });
}

namespace {
// Adds an IS NULL test on the soft-delete column. A class without that attribute gets the
// statement back unchanged, so one service can serve classes with and without soft deletion.
rec::Select live_only(const rec::Select& stmt, const Mapper& model, const std::optional<std::string>& col,
                      bool include_deleted) {
  if (include_deleted || !col || col->empty() || model.find_attribute(*col) == nullptr) return stmt;
  return stmt.where(rec::column(model, *col).is_null());
}
}  // namespace

std::vector<RecordPtr> WriteDataSvcBase::list(const Mapper& model, const std::optional<Dict>& filters_,
                                              std::optional<bool> include_deleted) {
  static const LoggedCall logged = log_call()("list");
  CallArgs args = CallArgs::positional(model);
  if (filters_) args.kw("filters", *filters_);
  if (include_deleted) args.kw("include_deleted", *include_deleted);
  return logged(*this, args, [&] {
    rec::Select stmt = live_only(rec::Select::records(model), model, soft_delete_col(), include_deleted.value_or(false));
    stmt = filters::apply_filters(stmt, model, filters_ ? *filters_ : Dict{});
    return session->scalars(stmt);
  });
}

RecordPtr WriteDataSvcBase::first(const Mapper& model, const Dict& filters_, const read_data_svc_base::FirstOptions& o) {
  static const LoggedCall logged = log_call()("first");
  CallArgs args = CallArgs::positional(model);
  args.kw("filters", filters_);
  if (o.include_deleted) args.kw("include_deleted", *o.include_deleted);
  return logged(*this, args, [&] {
    rec::Select stmt = live_only(rec::Select::records(model), model, soft_delete_col(), o.include_deleted.value_or(false));
    stmt = filters::apply_filters(stmt, model, filters_);
    stmt = filters::apply_order_by(stmt, model, o.order_by ? *o.order_by : std::vector<filters::OrderItem>{});
    // The limit goes on after filtering and ordering, so the one row fetched is the first in the
    // requested order.
    std::vector<RecordPtr> found = session->scalars(stmt.limit(1));
    return found.empty() ? RecordPtr() : found.front();
  });
}

std::pair<RecordPtr, bool> WriteDataSvcBase::get_or_create(const Mapper& model, const GetOrCreateOptions& o) {
  static const LoggedCall logged = log_call()("get_or_create");
  CallArgs args = CallArgs::positional(model);
  if (o.where) args.kw("where", *o.where);
  if (o.values) args.kw("values", *o.values);
  return logged(*this, args, [&] {
    Dict where;
    Dict defaults;
    if (!o.where) {
      // Without where, values must supply the key. Inference throws if they cover no unique set.
      if (!o.values || o.values->empty()) throw ValidationError("values required when 'where' is None");
      where = unique_keys::infer_unique_where(model, *o.values);
      // Only the values outside the key become defaults: {sku: A1, name: Bolt} with sku unique
      // splits into where {sku: A1} and defaults {name: Bolt}.
      for (const auto& [k, v] : *o.values)
        if (!where.contains(k)) defaults.set(k, v);
    } else {
      where = *o.where;
      if (o.values) defaults = *o.values;
    }
    if (where.empty()) throw ValidationError("'where' must not be empty");
    std::vector<RecordPtr> found = session->scalars(_read_stmt_with_filters(model, where));
    if (!found.empty()) return std::pair<RecordPtr, bool>(found.front(), false);
    // Checked only after the lookup, so an existing record is still returned from a read-only
    // database.
    if (sqlite_is_read_only()) throw ValidationError("Attempted to create in get_or_create in read-only mode");
    Dict fields = where;
    // Later entries overwrite: where {sku: A1} with values {sku: A2, name: Bolt} creates a record
    // with sku A2, not the one searched for.
    for (const auto& [k, v] : defaults) fields.set(k, v);
    RecordPtr obj = rec::Record::make_from_values(model, keywords_of(fields));
    session->add(obj);
    session->flush();
    return std::pair<RecordPtr, bool>(obj, true);
  });
}

UpsertOutcome WriteDataSvcBase::upsert_portable(const Mapper& model, const UpsertOptions& o) {
  static const LoggedCall logged = log_call()("upsert_portable");
  CallArgs args = CallArgs::positional(model);
  if (o.key) args.kw("key", *o.key);
  args.kw("values", o.values);
  if (o.snapshot_exclude) args.kw("snapshot_exclude", *o.snapshot_exclude);
  return logged(*this, args, [&] {
    if (sqlite_is_read_only()) throw ValidationError("Attempted to upsert in read-only mode");
    const Dict key = o.key ? *o.key : unique_keys::infer_unique_where(model, o.values);
    if (key.empty()) throw ValidationError("'key' must not be empty");
    // The key goes in as where, so no second inference takes place. A new record already holds all
    // the values and has no earlier state to report.
    auto [obj, created] = get_or_create(model, GetOrCreateOptions{.where = key, .values = o.values});
    if (created) return UpsertOutcome(obj, std::nullopt, true);
    // Must precede the loop below, which overwrites the values being captured.
    Dict before = unique_keys::snapshot_columns(*obj, unique_keys::SnapshotOptions{.exclude = o.snapshot_exclude});
    bool something_changed = false;
    for (const auto& [k, v] : o.values) {
      // Names the record does not know are skipped silently here, unlike in update, which throws
      // for them.
      if (!k.is_text() || !has_attribute(*obj, k.as_text())) continue;
      const std::string& name = k.as_text();
      if (obj->mapper().has_mapped_attribute(name)) {
        if (obj->read(name) == v) continue;
        something_changed = true;
        // Only differing values are written, and one difference is enough for the snapshot to be
        // returned.
        obj->write(name, v);
      } else if (!(*obj->get_attribute(name) == v)) {
        // An unmapped attribute may be passed as long as its value already matches. When it
        // differs, the throw comes before the flush, but mapped values handled earlier in the loop
        // remain assigned on the object.
        throw utils::AttributeError("property '" + name + "' of '" + obj->class_name() + "' object has no setter");
      }
    }
    session->flush();
    // The snapshot covers all columns not excluded, not just the changed ones, and is dropped when
    // nothing differed.
    return UpsertOutcome(obj, something_changed ? std::optional<Dict>(std::move(before)) : std::nullopt, false);
  });
}

std::pair<RecordPtr, Dict> WriteDataSvcBase::update(const RecordPtr& obj, const Dict& changes) {
  static const LoggedCall logged = log_call()("update");
  CallArgs args = CallArgs::positional(obj);
  args.mapping(changes);
  return logged(*this, args, [&] {
    if (sqlite_is_read_only()) throw ReadOnlyViolation("Update attempted on read-only session.");
    // The merged instance can be a different object from the argument, so callers should continue
    // with the returned record.
    RecordPtr merged = session->merge(obj);
    std::vector<std::string> names;
    // All names are checked before the assignment loop, so a bad name late in the mapping cannot
    // leave earlier fields changed.
    for (const auto& [k, v] : changes) {
      if (!k.is_text()) throw utils::TypeError("attribute name must be string, not '" + k.type_name() + "'");
      if (!merged->mapper().has_mapped_attribute(k.as_text()))
        throw utils::AttributeError("'" + merged->class_name() + "' object has no attribute '" + k.as_text() + "'");
      names.push_back(k.as_text());
    }
    Dict before = unique_keys::snapshot_columns(*merged, unique_keys::SnapshotOptions{.include = names});
    for (const auto& [k, v] : changes) merged->write(k.as_text(), v);
    session->flush();
    return std::pair<RecordPtr, Dict>(merged, std::move(before));
  });
}

std::pair<RecordPtr, Dict> WriteDataSvcBase::update_by_pk(const Mapper& model, const Pk& pk, const Dict& changes) {
  static const LoggedCall logged = log_call()("update_by_pk");
  CallArgs args;
  args.args = {repr_of(model), pk.repr()};
  args.mapping(changes);
  return logged(*this, args, [&] {
    // update repeats this check, but testing here first means a read-only database gives
    // ReadOnlyViolation even when the key does not exist.
    if (sqlite_is_read_only()) throw ReadOnlyViolation("Update attempted on read-only session.");
    RecordPtr found = session->get(model, pk.values);
    if (!found) throw db_exceptions::NotFoundError(model.class_name() + "(" + pk.str() + ") not found");
    return update(found, changes);
  });
}

void WriteDataSvcBase::delete_(const RecordPtr& obj, std::optional<bool> hard) {
  static const LoggedCall logged = log_call()("delete");
  CallArgs args = CallArgs::positional(obj);
  if (hard) args.kw("hard", *hard);
  logged(*this, args, [&] {
    if (sqlite_is_read_only()) throw ReadOnlyViolation("Delete attempted on read-only session.");
    RecordPtr merged = session->merge(obj);
    const auto& col = soft_delete_col();
    // The choice depends on configuration, not on the class: if a column is configured but the
    // class lacks it, _apply_soft_delete throws rather than the row being deleted for good.
    if (!hard.value_or(false) && col && !col->empty()) {
      _apply_soft_delete(merged);
    } else {
      session->delete_(merged);
    }
    session->flush();
  });
}

// Stamps the record without flushing, which delete_ does afterwards; a direct caller must flush.
// It repeats the read-only and configuration checks because it can be called on its own. A record
// already soft-deleted gets a new time.
void WriteDataSvcBase::_apply_soft_delete(const RecordPtr& obj) {
  if (sqlite_is_read_only()) throw ValidationError("Attempted to soft delete in read-only mode");
  const auto& col = soft_delete_col();
  if (!col || col->empty()) throw ValidationError("Soft delete column not configured");
  if (!obj->mapper().has_mapped_attribute(*col))
    throw ValidationError(obj->class_name() + " has no column '" + *col + "' for soft delete");
  obj->write(*col, value::Value(utc_now()));
}

// No soft-delete condition is added, so get_or_create returns a soft-deleted holder of the key
// instead of inserting a second row with it. An empty text in where stays a condition here, while
// list and first skip it; dropping it would let the lookup match an unrelated record.
rec::Select WriteDataSvcBase::_read_stmt_with_filters(const Mapper& model, const Dict& where) {
  return filters::detail::apply_filters(rec::Select::records(model).limit(1), model, where, std::nullopt,
                                        filters::detail::EmptyText::match);
}

}  // namespace core::database::data_services::write_data_svc_base
