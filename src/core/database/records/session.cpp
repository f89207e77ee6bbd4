#include "core/database/records/session.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>

#include "core/database/records/errors.hpp"
#include "core/database/records/record_access.hpp"
#include "core/utils/errors.hpp"

namespace core::database::records {

namespace {

constexpr std::size_t kInChunk = 500;  // keys per IN statement, well under SQLite's variable limit
constexpr std::size_t kMadeAhead = 16;  // rows whose records are made before the map is asked

// Sessions are numbered from 1 in the order they are made, as Python's are.
std::uint64_t next_hash_key() noexcept {
  static std::atomic<std::uint64_t> made{0};
  return ++made;
}

Datum plain_datum(const SqlValue& v) {
  struct V {
    Datum operator()(std::monostate) const { return std::monostate{}; }
    Datum operator()(std::int64_t i) const { return i; }
    Datum operator()(double f) const { return f; }
    Datum operator()(const std::string& s) const { return s; }
    Datum operator()(const Blob& b) const { return Bytes{b.bytes}; }
  };
  return std::visit(V{}, v);
}

SqlValue read_column(const sqlite::Statement& st, int i) {
  switch (st.column_type(i)) {
    case sqlite::ColumnType::integer: return st.column_int64(i);
    case sqlite::ColumnType::real: return st.column_double(i);
    case sqlite::ColumnType::text: return std::string(st.column_bytes_view(i));
    case sqlite::ColumnType::blob: return Blob{std::string(st.column_bytes_view(i))};
    default: return std::monostate{};
  }
}

// Text and bytes are bound in place: the parameters outlive the statement's
// use, which ends with its reset.
void bind_all(sqlite::Statement& st, const std::vector<SqlValue>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    struct V {
      sqlite::Statement& st;
      int n;
      void operator()(std::monostate) const { st.bind_null(n); }
      void operator()(std::int64_t v) const { st.bind(n, v); }
      void operator()(double v) const { st.bind(n, v); }
      void operator()(const std::string& v) const { st.bind_in_place(n, v); }
      void operator()(const Blob& v) const { st.bind_blob_in_place(n, v.bytes); }
    };
    std::visit(V{st, n}, params[i]);
  }
}

bool is_write(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\t')) ++i;
  auto starts = [&](std::string_view word) {
    if (sql.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(sql[i + k])) != word[k]) return false;
    return true;
  };
  return starts("INSERT") || starts("UPDATE") || starts("DELETE") || starts("REPLACE");
}

Datum to_datum(const ColumnTypePtr& type, SqlValue&& v) {
  if (is_null(v)) return std::monostate{};
  return type ? type->result(std::move(v)) : plain_datum(v);
}

SqlValue to_sql(const ColumnTypePtr& type, const Datum& v) {
  if (is_none(v)) return std::monostate{};
  return type->bind(v);
}

bool contains_ptr(const std::vector<RecordPtr>& v, const Record* r) {
  return std::any_of(v.begin(), v.end(), [&](const RecordPtr& p) { return p.get() == r; });
}

void erase_ptr(std::vector<RecordPtr>& v, const Record* r) {
  v.erase(std::remove_if(v.begin(), v.end(), [&](const RecordPtr& p) { return p.get() == r; }), v.end());
}

}  // namespace

std::vector<std::pair<std::string, Datum>> Result::mapping(std::size_t row) const {
  std::vector<std::pair<std::string, Datum>> out;
  const auto& r = rows_.at(row);
  for (std::size_t i = 0; i < r.size(); ++i) out.emplace_back(labels_[i], r[i].value);
  return out;
}

std::vector<std::pair<std::string, utils::value::Value>> Result::values(std::size_t row) const {
  std::vector<std::pair<std::string, utils::value::Value>> out;
  const auto& r = rows_.at(row);
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i].record) out.emplace_back(labels_[i], utils::value::Value(std::shared_ptr<const utils::value::Object>(r[i].record)));
    else out.emplace_back(labels_[i], to_value(r[i].value));
  }
  return out;
}

// ------------------------------------------------------------------- Impl

struct Session::Impl {
  // Prepared statements of this session's texts (as Python's driver keeps a
  // statement cache of its own).
  static sqlite::Statement& prepared(Session& s, const std::string& sql) {
    auto& cache = s.cache();
    auto it = cache.find(sql);
    if (it != cache.end()) return *it->second;  // reset after its last use
    if (cache.size() >= 128) cache.clear();
    auto st = std::make_unique<sqlite::Statement>(s.connection(), sql);
    return *cache.emplace(sql, std::move(st)).first->second;
  }

  // Runs one statement: hooks around it, rows to `on_row`. Returns the row
  // count. `kept`: the caller's own slot for the statement of `sql`, prepared
  // on first use, in place of the session's cache.
  template <typename F>
  static std::int64_t run(Session& s, const std::string& sql, const std::vector<SqlValue>& params, F&& on_row,
                          std::unique_ptr<sqlite::Statement>* kept = nullptr) {
    sqlite::Connection& connection = s.connection();
    const bool write = is_write(sql);
    if (write) ensure_begun(s);
    if (s.hooks_)
      for (const auto& h : s.hooks_->before_execute) h(sql, params);
    if (kept && !*kept) *kept = std::make_unique<sqlite::Statement>(connection, sql);
    sqlite::Statement& st = kept ? **kept : prepared(s, sql);
    std::int64_t rowcount = -1;
    try {
      bind_all(st, params);
      while (st.step()) on_row(st);
      if (write) rowcount = sqlite3_changes(connection.handle());
      st.reset();
    } catch (...) {
      st.reset();
      throw;
    }
    if (s.hooks_)
      for (const auto& h : s.hooks_->after_execute) h(sql, params, rowcount);
    return rowcount;
  }

  static std::int64_t run(Session& s, const std::string& sql, const std::vector<SqlValue>& params) {
    return run(s, sql, params, [](const sqlite::Statement&) {});
  }

  // Transaction control the driver sends on its own (no hooks, as in Python).
  static void raw(Session& s, const char* sql) { s.connection().execute(sql); }

  static void ensure_begun(Session& s) {
    if (s.sqlite_begun_) return;
    raw(s, "BEGIN");
    s.sqlite_begun_ = true;
  }

  static void autobegin(Session& s) {
    if (!s.stack_.empty()) return;
    auto tx = std::unique_ptr<Transaction>(new Transaction());
    tx->session_ = &s;
    s.stack_.push_back(std::move(tx));
  }

  static void check_usable(const Session& s) {
    if (!s.connection_) throw ResourceClosedError(s.released_);
    for (const auto& tx : s.stack_)
      if (tx->failure_)
        throw PendingRollbackError(
            "This Session's transaction has been rolled back due to a previous exception during flush. To begin a "
            "new transaction with this Session, first issue Session.rollback(). Original exception was: " +
            *tx->failure_);
  }

  // ---------------------------------------------------------------- loading
  // How a row fills a record of one mapper: per loaded attribute slot, its
  // result column (counted within the entity's columns) and its type.
  struct FillStep {
    std::size_t slot;
    std::size_t column;
    const ColumnType* type;
    bool preset;  // a new record holds a value there already (its kind's discriminator)
  };
  using Plan = std::vector<FillStep>;

  static Plan plan(const LoadShape& shape, const Mapper& m) {
    Plan out;
    out.reserve(m.attributes().size());
    for (const auto& a : m.attributes())
      for (const auto& ref : a.columns) {
        const auto it = std::find_if(shape.columns.begin(), shape.columns.end(), [&](const auto& c) {
          return c.first.table == ref.table && c.second == ref.index;
        });
        if (it == shape.columns.end()) continue;
        const bool preset = m.polymorphic_identity() && m.discriminator() && m.discriminator()->slot == a.slot;
        out.push_back(
            {a.slot, static_cast<std::size_t>(it - shape.columns.begin()), a.expression().column().type.get(), preset});
        break;
      }
    return out;
  }

  struct EntityReader {
    const Mapper* mapper;
    LoadShape shape;
    int offset = 0;
    std::vector<std::size_t> pk;  // entity columns of the base key
    int discriminator = -1;       // entity column of the discriminator
    // The own mapper's first; a deque, as rows made ahead keep pointers to
    // their plans while a later row's kind adds its own.
    std::deque<std::pair<const Mapper*, Plan>> plans;
    std::vector<sqlite::ColumnValue> columns;  // the entity's columns of the current row
    std::vector<SqlView> row;                  // the same as the layer sees them
  };

  static EntityReader reader(const Mapper& m, bool polymorphic, const Alias* alias, int offset) {
    EntityReader r{&m, load_shape(m, polymorphic, alias), offset, {}, -1, {}, {}, {}};
    Plan own = plan(r.shape, m);
    auto column_of = [&](std::size_t slot) -> int {
      for (const auto& step : own)
        if (step.slot == slot) return static_cast<int>(step.column);
      return -1;
    };
    for (const auto* a : m.primary_key()) {
      const int c = column_of(a->slot);
      if (c < 0) throw ArgumentError("The columns of " + m.class_name() + " leave out its primary key");
      r.pk.push_back(static_cast<std::size_t>(c));
    }
    if (m.discriminator()) r.discriminator = column_of(m.discriminator()->slot);
    r.plans.emplace_back(&m, std::move(own));
    r.columns.resize(r.shape.columns.size());
    r.row.resize(r.shape.columns.size());
    return r;
  }

  static const Plan& plan_for(EntityReader& er, const Mapper* m) {
    for (const auto& [mapper, p] : er.plans)
      if (mapper == m) return p;
    return er.plans.emplace_back(m, plan(er.shape, *m)).second;
  }

  static SqlView as_view(const sqlite::ColumnValue& c) {
    switch (c.type) {
      case sqlite::ColumnType::integer: return c.integer;
      case sqlite::ColumnType::real: return c.real;
      case sqlite::ColumnType::text: return c.bytes;
      case sqlite::ColumnType::blob: return BlobView{c.bytes};
      default: return std::monostate{};
    }
  }

  // The application value of a stored one that is not NULL, made in the slot
  // itself when the slot holds none (else assigned, so that a refusal keeps
  // the slot's value).
  static void put_result(Datum& slot, const ColumnType& type, const SqlView& v) {
    if (!is_none(slot)) {
      slot = type.result_view(v);
      return;
    }
    std::destroy_at(&slot);
    make_result(slot, type, v);
  }

  // Makes the value in a slot that holds no object (or a none, which needs
  // no destruction); a refusal leaves none there.
  [[gnu::always_inline]] static void make_result(Datum& slot, const ColumnType& type, const SqlView& v) {
    try {
      ::new (static_cast<void*>(&slot)) Datum(type.result_view(v));
    } catch (...) {
      ::new (static_cast<void*>(&slot)) Datum();
      throw;
    }
  }

  // Fills the slots of a held record that it has not loaded.
  static void fill_unloaded(Record& rec, const Plan& plan, const std::vector<SqlView>& row) {
    for (const FillStep& step : plan) {
      if (rec.loaded_[step.slot]) continue;
      const SqlView& v = row[step.column];
      if (std::holds_alternative<std::monostate>(v)) rec.values_[step.slot] = std::monostate{};
      else put_result(rec.values_[step.slot], *step.type, v);
      rec.loaded_[step.slot] = true;
    }
  }

  // Fills a record just made, whose values are none but for preset ones:
  // there a value is made over the none, which needs no destruction (nor a
  // look at what the slot holds).
  static void fill_new(Record& rec, const Plan& plan, const std::vector<SqlView>& row) {
    for (const FillStep& step : plan) {
      const SqlView& v = row[step.column];
      Datum& slot = rec.values_[step.slot];
      if (step.preset) {
        if (std::holds_alternative<std::monostate>(v)) slot = std::monostate{};
        else put_result(slot, *step.type, v);
      } else if (!std::holds_alternative<std::monostate>(v)) {
        make_result(slot, *step.type, v);
      }
      rec.loaded_[step.slot] = true;
    }
  }

  // A row's new record, made and filled before the identity map is asked
  // about its key (stored as the record's identity), so that the map's slot
  // is fetched meanwhile.
  struct Made {
    RecordPtr record;  // nullptr when the row's key is all NULL
    const Plan* plan = nullptr;
    std::size_t hash = 0;
    // The map's first key part: the base of the record's kind.
    const Mapper* base() const { return &record->mapper().base(); }
  };

  // Makes the record of the statement's row in `made`; a value its type
  // refused goes to `refused`, the record kept as far as it was filled.
  static void make(Session& s, EntityReader& er, const sqlite::Statement& st, Made& made, std::exception_ptr& refused) {
    st.read_columns(er.offset, er.columns);
    for (std::size_t c = 0; c < er.row.size(); ++c) er.row[c] = as_view(er.columns[c]);
    bool all_null = true;
    for (std::size_t column : er.pk)
      if (!std::holds_alternative<std::monostate>(er.row[column])) all_null = false;
    if (all_null) return;
    const Mapper* concrete = er.mapper;
    if (er.discriminator >= 0) {
      if (const auto* text = std::get_if<std::string_view>(&er.row[static_cast<std::size_t>(er.discriminator)])) {
        const Mapper* m = er.mapper->base().mapper_for_identity(*text);
        if (!m) throw InvalidRequestError("No such polymorphic_identity '" + std::string(*text) + "' is defined");
        if (m->isa(*er.mapper)) concrete = m;
      }
    }
    made.plan = &plan_for(er, concrete);
    // Made in its place rather than moved there: a move reads back at once
    // the pointer pair just written, and waits for those writes to land.
    std::destroy_at(&made.record);
    try {
      ::new (static_cast<void*>(&made.record)) RecordPtr(concrete->make_record());
    } catch (...) {
      ::new (static_cast<void*>(&made.record)) RecordPtr();
      throw;
    }
    // The key is written where it stays, not copied there from a buffer,
    // and hashed from the row.
    auto& key = made.record->identity_;
    detail::KeyHash hash(&er.mapper->base());
    for (std::size_t column : er.pk) {
      key.append(er.row[column]);
      hash.add(er.row[column]);
    }
    made.hash = static_cast<std::size_t>(hash.value());
    s.identity_map_.prefetch(made.hash);
    try {
      fill_new(*made.record, *made.plan, er.row);
    } catch (...) {
      refused = std::current_exception();
    }
  }

  // The record of a made row: the one the map holds, which takes the values
  // it lacks from the new one, else the new one, which joins the map.
  static const RecordPtr* settle(Session& s, Made& made) {
    if (!made.record) return nullptr;
    Record& fresh = *made.record;
    if (const RecordPtr* held = s.identity_map_.hold(made.base(), made.record, made.hash)) {
      Record& h = **held;
      for (const FillStep& step : *made.plan) {
        if (h.loaded_[step.slot]) continue;
        h.values_[step.slot] = std::move(fresh.values_[step.slot]);
        h.loaded_[step.slot] = true;
      }
      return held;
    }
    fresh.session_ = &s;
    fresh.status_ = RecordStatus::persistent;
    fresh.order_ = ++s.order_counter_;
    return &made.record;
  }

  // The record of a made row one of whose values was refused: the one the
  // map holds converts the values it lacks again from `row` (the row the
  // record was made of, still current) and refuses only those; a new record
  // is refused, leaving the map as it was.
  static const RecordPtr* settle_refused(Session& s, Made& made, const std::exception_ptr& refused,
                                         const std::vector<SqlView>& row) {
    const RecordPtr* held = s.identity_map_.find(made.base(), made.record->identity_, made.hash);
    if (!held) std::rethrow_exception(refused);
    fill_unloaded(**held, *made.plan, row);
    return held;
  }

  // The settled record of `made`, taken from it when it is the new one.
  static RecordPtr take(Made& made, const RecordPtr* settled) {
    if (!settled) return nullptr;
    if (settled == &made.record) return std::move(made.record);
    return *settled;
  }

  static RecordPtr instance(Session& s, EntityReader& er, const sqlite::Statement& st) {
    Made made;
    std::exception_ptr refused;
    make(s, er, st, made, refused);
    return take(made, refused ? settle_refused(s, made, refused, er.row) : settle(s, made));
  }

  // Runs a select; records are loaded into the map. Eager loads run when asked.
  static Result query(Session& s, const Select& sel, bool eager, std::vector<RecordPtr>* sink = nullptr) {
    check_usable(s);
    autobegin(s);
    const auto compiled = sel.compile();
    Result result;
    std::vector<std::optional<EntityReader>> readers;
    std::vector<ColumnTypePtr> types;
    int offset = 0;
    for (const auto& item : sel.select_items()) {
      if (item.entity) {
        const Mapper& m = *item.entity->mapper;
        const bool poly = !item.entity->alias && !m.descendants().empty();
        readers.push_back(reader(m, poly, item.entity->alias.get(), offset));
        offset += static_cast<int>(readers.back()->shape.columns.size());
        result.labels_.push_back(m.class_name());
        types.push_back(nullptr);
      } else {
        readers.emplace_back();
        types.push_back(result_type(item.expr));
        result.labels_.push_back(item.expr.result_label());
        ++offset;
      }
    }
    std::vector<int> starts;
    {
      int o = 0;
      for (const auto& r : readers) {
        starts.push_back(o);
        o += r ? static_cast<int>(r->shape.columns.size()) : 1;
      }
    }
    // Records are kept for eager loading only when some relationship could load.
    bool collect = false;
    for (const auto& r : readers) {
      if (!eager || !r) continue;
      if (!r->mapper->relationships().empty()) collect = true;
      for (const Mapper* d : r->mapper->descendants())
        if (!d->relationships().empty()) collect = true;
    }
    std::vector<RecordPtr> loaded;
    // Records of one entity are made a few rows ahead of their turn in the
    // map, so that the map's slots of those rows are fetched together. They
    // are settled in row order; a row with a refused value is settled at
    // once, after the rows before it, while its values are still current.
    std::vector<Made> ahead;
    std::exception_ptr refused;
    auto deliver = [&](RecordPtr rec) {
      if (rec && collect) loaded.push_back(rec);
      sink->push_back(std::move(rec));
    };
    auto settle_ahead = [&] {
      for (Made& made : ahead) deliver(take(made, settle(s, made)));
      ahead.clear();
    };
    if (sink) ahead.reserve(kMadeAhead);
    auto step = [&](const sqlite::Statement& st) {
      if (sink) {
        Made& made = ahead.emplace_back();
        try {
          make(s, *readers.front(), st, made, refused);
        } catch (...) {
          ahead.pop_back();
          throw;
        }
        if (!refused) {
          if (ahead.size() == kMadeAhead) settle_ahead();
          return;
        }
        Made last = std::move(made);
        ahead.pop_back();
        settle_ahead();
        RecordPtr rec = take(last, settle_refused(s, last, refused, readers.front()->row));
        refused = nullptr;
        deliver(std::move(rec));
        return;
      }
      std::vector<Cell> row;
      row.reserve(readers.size());
      for (std::size_t i = 0; i < readers.size(); ++i) {
        if (readers[i]) {
          RecordPtr rec = instance(s, *readers[i], st);
          if (rec && collect) loaded.push_back(rec);
          row.push_back(Cell{std::monostate{}, std::move(rec)});
        } else {
          row.push_back(Cell{to_datum(types[i], read_column(st, starts[i])), nullptr});
        }
      }
      result.rows_.push_back(std::move(row));
    };
    try {
      run(s, compiled.sql, compiled.parameters, step);
    } catch (...) {
      // The rows read before the failure are in the map, as they would be
      // one at a time.
      if (sink) settle_ahead();
      throw;
    }
    if (sink) settle_ahead();
    if (!loaded.empty()) {
      std::vector<const Relationship*> requested;
      for (const auto& e : sel.eager_loads()) requested.push_back(e.relationship);
      eager_load(s, std::move(loaded), requested);
    }
    return result;
  }

  static std::vector<RecordPtr> records_of(Session& s, const Select& sel, bool eager) {
    std::vector<RecordPtr> out;
    query(s, sel, eager, &out);
    return out;
  }

  static SqlValue bound(const Mapper& m, std::size_t slot, const Datum& v) {
    return to_sql(m.attributes()[slot].expression().column().type, v);
  }

  static Expr equals_stored(const ColumnRef& col, const SqlValue& v) {
    return column(*col.table, col.column().name) == literal(plain_datum(v));
  }

  // ------------------------------------------------------------ relationships
  static void put_items(Record& parent, const Relationship& rel, std::vector<RecordPtr> items) {
    auto& slot = parent.relations_[rel.slot];
    slot.items = std::move(items);
    slot.loaded = true;
    if (rel.back && !rel.back->uselist)
      for (auto& child : slot.items) {
        auto& bs = child->relations_[rel.back->slot];
        if (!bs.loaded) RecordAccess::put_one(*child, *rel.back, parent.shared_from_this());
      }
  }

  static std::vector<SqlValue> ref_key(Record& r, const std::vector<std::size_t>& slots) {
    std::vector<SqlValue> key;
    for (auto slot : slots) key.push_back(bound(*r.mapper_, slot, r.get(r.mapper_->attributes()[slot].key)));
    return key;
  }

  static bool key_is_target_pk(const Relationship& rel) {
    const Mapper& t = *rel.target;
    if (t.primary_key().size() != rel.ref_slots.size()) return false;
    for (std::size_t i = 0; i < rel.ref_slots.size(); ++i)
      if (t.primary_key()[i]->slot != rel.ref_slots[i]) return false;
    return true;
  }

  // Through an association table: the target's records joined to the table,
  // with the table's columns that name their parent, one IN statement per
  // chunk of keys.
  static std::vector<RecordPtr> selectin_secondary(Session& s, const Relationship& rel, const std::vector<RecordPtr>& recs) {
    std::map<std::vector<SqlValue>, std::vector<Record*>> parents;
    std::vector<std::vector<SqlValue>> keys;
    for (const auto& r : recs) {
      auto key = ref_key(*r, rel.ref_slots);
      auto& list = parents[key];
      if (list.empty()) keys.push_back(key);
      list.push_back(r.get());
    }
    std::vector<Select::Item> items{Select::Item{Select::Entity{rel.target, nullptr}, Expr()}};
    for (const auto& [own, link] : rel.synchronize_pairs)
      items.push_back(Select::Item{std::nullopt, column(*link.table, link.column().name)});
    std::vector<Expr> on;
    for (const auto& [theirs, link] : rel.secondary_synchronize_pairs)
      on.push_back(column(*theirs.table, theirs.column().name) == column(*link.table, link.column().name));
    const Select base = Select::items(std::move(items)).join(*rel.secondary, on.size() == 1 ? on.front() : and_(on));
    std::vector<RecordPtr> found;
    std::map<Record*, std::vector<RecordPtr>> members;
    for (std::size_t start = 0; start < keys.size(); start += kInChunk) {
      const std::size_t end = std::min(keys.size(), start + kInChunk);
      const Result res = query(s, base.where(keys_condition(rel.synchronize_pairs, true, keys, start, end)), false);
      for (const auto& row : res.rows_) {
        std::vector<SqlValue> key;
        for (std::size_t k = 0; k < rel.ref_slots.size(); ++k) key.push_back(bound(*rel.parent, rel.ref_slots[k], row[k + 1].value));
        auto it = parents.find(key);
        if (it == parents.end() || !row[0].record) continue;
        for (Record* p : it->second) members[p].push_back(row[0].record);
        found.push_back(row[0].record);
      }
    }
    for (const auto& r : recs) put_items(*r, rel, std::move(members[r.get()]));
    return found;
  }

  // Loads one relationship for many records: one IN statement per chunk of keys.
  static std::vector<RecordPtr> selectin(Session& s, const Relationship& rel, const std::vector<RecordPtr>& recs) {
    if (rel.secondary) return selectin_secondary(s, rel, recs);
    std::vector<RecordPtr> found;
    const Mapper& target = *rel.target;
    if (rel.direction == Direction::ONETOMANY) {
      // Parents are the referenced side.
      std::map<std::vector<SqlValue>, std::vector<Record*>> parents;
      std::vector<std::vector<SqlValue>> keys;
      for (const auto& r : recs) {
        auto key = ref_key(*r, rel.ref_slots);
        auto& list = parents[key];
        if (list.empty()) keys.push_back(key);
        list.push_back(r.get());
      }
      std::map<Record*, std::vector<RecordPtr>> items;
      for (std::size_t start = 0; start < keys.size(); start += kInChunk) {
        const std::size_t end = std::min(keys.size(), start + kInChunk);
        Select sel = Select::records(target).where(keys_condition(rel.local_remote_pairs, true, keys, start, end));
        for (auto& child : records_of(s, sel, false)) {
          auto key = ref_key(*child, rel.fk_slots);
          auto it = parents.find(key);
          if (it == parents.end()) continue;
          for (Record* p : it->second) items[p].push_back(child);
          found.push_back(child);
        }
      }
      for (const auto& r : recs) put_items(*r, rel, std::move(items[r.get()]));
    } else {
      std::vector<std::pair<Record*, std::vector<SqlValue>>> wanted;
      std::set<std::vector<SqlValue>> missing;
      const bool by_pk = key_is_target_pk(rel);
      for (const auto& r : recs) {
        auto key = ref_key(*r, rel.fk_slots);
        const bool null = std::all_of(key.begin(), key.end(), [](const SqlValue& v) { return is_null(v); });
        if (null) {
          RecordAccess::put_one(*r, rel, nullptr);
          continue;
        }
        if (by_pk) {
          if (const RecordPtr* held = s.identity_map_.find(&target.base(), detail::StoredKey(key))) {
            RecordAccess::put_one(*r, rel, *held);
            continue;
          }
        }
        missing.insert(key);
        wanted.emplace_back(r.get(), std::move(key));
      }
      std::vector<std::vector<SqlValue>> keys(missing.begin(), missing.end());
      std::map<std::vector<SqlValue>, RecordPtr> by_key;
      for (std::size_t start = 0; start < keys.size(); start += kInChunk) {
        const std::size_t end = std::min(keys.size(), start + kInChunk);
        Select sel = Select::records(target).where(keys_condition(rel.local_remote_pairs, true, keys, start, end));
        for (auto& t : records_of(s, sel, false)) {
          by_key[ref_key(*t, rel.ref_slots)] = t;
          found.push_back(t);
        }
      }
      for (auto& [r, key] : wanted) {
        auto it = by_key.find(key);
        RecordAccess::put_one(*r, rel, it == by_key.end() ? nullptr : it->second);
      }
    }
    return found;
  }

  // The condition of a chunk of keys: col IN (...) for one column.
  static Expr keys_condition(const std::vector<std::pair<ColumnRef, ColumnRef>>& pairs, bool remote,
                             const std::vector<std::vector<SqlValue>>& keys, std::size_t start, std::size_t end) {
    if (pairs.size() == 1) {
      const ColumnRef& c = remote ? pairs.front().second : pairs.front().first;
      std::vector<Expr> values;
      for (std::size_t i = start; i < end; ++i) values.push_back(literal(plain_datum(keys[i][0])));
      return in_(column(*c.table, c.column().name), std::move(values));
    }
    std::vector<Expr> terms;
    for (std::size_t i = start; i < end; ++i) {
      std::vector<Expr> parts;
      for (std::size_t k = 0; k < pairs.size(); ++k)
        parts.push_back(equals_stored(remote ? pairs[k].second : pairs[k].first, keys[i][k]));
      terms.push_back(and_(parts));
    }
    return or_(terms);
  }

  static void eager_load(Session& s, std::vector<RecordPtr> batch, const std::vector<const Relationship*>& requested) {
    std::set<const Record*> seen;
    while (!batch.empty()) {
      std::vector<const Relationship*> order;
      std::map<const Relationship*, std::vector<RecordPtr>> groups;
      for (const auto& r : batch) {
        if (r->mapper_->relationships().empty()) continue;
        if (!seen.insert(r.get()).second) continue;
        for (const Relationship* rel : r->mapper_->relationships()) {
          const bool wanted = rel->declaration.lazy == Lazy::selectin ||
                              std::find(requested.begin(), requested.end(), rel) != requested.end();
          if (!wanted || r->relations_[rel->slot].loaded) continue;
          auto& g = groups[rel];
          if (g.empty()) order.push_back(rel);
          g.push_back(r);
        }
      }
      std::vector<RecordPtr> next;
      for (const Relationship* rel : order)
        for (auto& f : selectin(s, *rel, groups[rel])) next.push_back(std::move(f));
      batch = std::move(next);
    }
  }

  // ------------------------------------------------------------------ flush
  static bool maps_table(const Record& r, const Table* t) {
    const auto& ts = r.mapper_->tables();
    return std::find(ts.begin(), ts.end(), t) != ts.end();
  }

  static void assign_raw(Session& s, Record& r, std::size_t slot, Datum v) {
    if (r.status_ == RecordStatus::persistent || !r.identity_.empty()) r.save_original(slot);
    r.values_[slot] = std::move(v);
    r.loaded_[slot] = true;
    s.touch(r);
  }

  // Copies referenced keys into foreign keys along changed relationships.
  static void sync(Session& s, Record& r) {
    if (!r.changes_) return;
    for (std::size_t slot : r.changes_->relations) {
      const Relationship& rel = *r.mapper_->relationships()[slot];
      const auto& rs = r.relations_[slot];
      if (rel.direction == Direction::MANYTOONE) {
        RecordPtr parent = rs.value();
        for (std::size_t k = 0; k < rel.fk_slots.size(); ++k) {
          Datum v;
          if (parent && parent->loaded_[rel.ref_slots[k]]) v = parent->values_[rel.ref_slots[k]];
          if (!parent || !datum_equal(r.values_[rel.fk_slots[k]], v) || !r.loaded_[rel.fk_slots[k]])
            if (!(parent && !parent->loaded_[rel.ref_slots[k]])) assign_raw(s, r, rel.fk_slots[k], v);
        }
      } else if (rel.direction == Direction::ONETOMANY) {
        for (const auto& child : rs.items)
          for (std::size_t k = 0; k < rel.fk_slots.size(); ++k) {
            if (!r.loaded_[rel.ref_slots[k]]) continue;
            const Datum& v = r.values_[rel.ref_slots[k]];
            if (!child->loaded_[rel.fk_slots[k]] || !datum_equal(child->values_[rel.fk_slots[k]], v))
              assign_raw(s, *child, rel.fk_slots[k], v);
          }
      }
    }
    for (auto& [slot, child] : r.changes_->removed) {
      const Relationship& rel = *r.mapper_->relationships()[slot];
      if (rel.direction != Direction::ONETOMANY) continue;
      if (contains_ptr(r.relations_[slot].items, child.get())) continue;
      if (rel.back && child->relations_[rel.back->slot].loaded && child->relations_[rel.back->slot].value()) continue;
      for (auto fk : rel.fk_slots) assign_raw(s, *child, fk, std::monostate{});
    }
  }

  // The primary-key columns of a mapper as "table.column", those of its
  // base table where the key spans the tables of a joined kind.
  static std::vector<std::string> key_column_names(const Mapper& m) {
    std::vector<std::string> names;
    const Table* base_table = m.base().tables().front();
    for (const ColumnAttribute* a : m.primary_key()) {
      const ColumnRef* chosen = &a->columns.front();
      for (const ColumnRef& ref : a->columns)
        if (ref.table == base_table) chosen = &ref;
      names.push_back(chosen->table->name() + "." + chosen->column().name);
    }
    return names;
  }

  // A persistent record of this flush whose key attributes changed, and the
  // stored key that the flush wrote for it.
  struct KeyMove {
    RecordPtr record;
    detail::StoredKey to;
  };

  // The key moves of the records this flush updated. A new key that another
  // held record keeps (and does not leave in the same flush) is refused as
  // SQLite refuses a duplicate key, before anything moves.
  static std::vector<KeyMove> key_moves(Session& s) {
    std::vector<KeyMove> moves;
    for (const auto& r : s.touched_) {
      if (r->status_ != RecordStatus::persistent || r->identity_.empty() || contains_ptr(s.deleting_, r.get())) continue;
      const auto& pk = r->mapper_->primary_key();
      if (std::none_of(pk.begin(), pk.end(), [&](const ColumnAttribute* a) { return r->changed(a->slot); })) continue;
      detail::StoredKey to(identity_of(*r));
      if (to == r->identity_) continue;
      moves.push_back(KeyMove{r, std::move(to)});
    }
    for (const KeyMove& m : moves) {
      const Mapper* base = &m.record->mapper_->base();
      const RecordPtr* held = s.identity_map_.find(base, m.to);
      if (!held || held->get() == m.record.get()) continue;
      const Record* other = held->get();
      if (std::any_of(moves.begin(), moves.end(), [&](const KeyMove& o) { return o.record.get() == other; })) continue;
      std::string columns;
      for (const std::string& name : key_column_names(*base)) columns += (columns.empty() ? "" : ", ") + name;
      throw sqlite::SqliteError(SQLITE_CONSTRAINT, "UNIQUE constraint failed: " + columns, SQLITE_CONSTRAINT_PRIMARYKEY);
    }
    return moves;
  }

  // Each moving record leaves its old key before any takes its new one, so
  // that a key passed from one record to another lands where it belongs.
  static void apply_moves(Session& s, Transaction& tx, std::vector<KeyMove>& moves) {
    for (const KeyMove& m : moves) s.identity_map_.erase(&m.record->mapper_->base(), m.record->identity_, m.record.get());
    for (KeyMove& m : moves) {
      tx.moved_.emplace_back(m.record, std::move(m.record->identity_));
      m.record->identity_ = std::move(m.to);
      s.identity_map_.assign(m.record);
    }
  }

  static std::vector<SqlValue> identity_of(const Record& r) {
    std::vector<SqlValue> key;
    for (const auto* a : r.mapper_->primary_key()) key.push_back(bound(*r.mapper_, a->slot, r.values_[a->slot]));
    return key;
  }

  // The stored key of a table's own primary-key columns.
  static std::vector<SqlValue> table_key(const Record& r, const Table& t) {
    std::vector<SqlValue> out;
    const auto& pk = r.mapper_->primary_key();
    for (auto ci : t.primary_key()) {
      const ColumnRef ref{&t, ci};
      bool found = false;
      for (std::size_t k = 0; k < pk.size(); ++k)
        if (std::find(pk[k]->columns.begin(), pk[k]->columns.end(), ref) != pk[k]->columns.end()) {
          out.push_back(r.identity_.size() == pk.size() ? r.identity_[k] : bound(*r.mapper_, pk[k]->slot, r.values_[pk[k]->slot]));
          found = true;
        }
      if (!found) throw ArgumentError("Table '" + t.name() + "' has a key column no attribute of " + r.class_name() + " maps");
    }
    return out;
  }

  static std::string where_key(const Table& t) {
    std::string out;
    for (auto ci : t.primary_key()) {
      if (!out.empty()) out += " AND ";
      out += t.column(ci).name + " = ?";
    }
    return out;
  }

  static std::optional<std::size_t> slot_for(const Record& r, const Table& t, std::size_t ci) {
    const ColumnRef ref{&t, ci};
    for (const auto& a : r.mapper_->attributes())
      if (std::find(a.columns.begin(), a.columns.end(), ref) != a.columns.end()) return a.slot;
    return std::nullopt;
  }

  static bool changed(const Record& r, std::size_t slot) { return r.changed(slot); }

  static void update_row(Session& s, Record& r, const Table& t) {
    std::vector<std::size_t> cols;
    for (std::size_t ci = 0; ci < t.columns().size(); ++ci) {
      auto slot = slot_for(r, t, ci);
      if (slot && changed(r, *slot)) cols.push_back(ci);
    }
    if (cols.empty()) return;
    for (std::size_t ci = 0; ci < t.columns().size(); ++ci) {
      const Column& c = t.column(ci);
      if (!c.update_default || std::find(cols.begin(), cols.end(), ci) != cols.end()) continue;
      auto slot = slot_for(r, t, ci);
      if (!slot) continue;
      r.values_[*slot] = c.update_default();
      r.loaded_[*slot] = true;
      cols.push_back(ci);
    }
    std::sort(cols.begin(), cols.end());
    std::string sql = "UPDATE " + t.name() + " SET ";
    std::vector<SqlValue> params;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const Column& c = t.column(cols[i]);
      if (i) sql += ", ";
      sql += c.name + "=?";
      params.push_back(to_sql(c.type, r.values_[*slot_for(r, t, cols[i])]));
    }
    sql += " WHERE " + where_key(t);
    for (auto& v : table_key(r, t)) params.push_back(std::move(v));
    const auto n = run(s, sql, params);
    if (n != 1)
      throw StaleDataError("UPDATE statement on table '" + t.name() + "' expected to update 1 row(s); " +
                           std::to_string(n) + " were matched.");
  }

  static void insert_row(Session& s, Record& r, const Table& t) {
    std::vector<SqlValue> params;
    params.reserve(t.columns().size());
    std::optional<std::size_t> rowid_slot;
    // The included columns: bits of the first 64, flags of the rest.
    std::uint64_t mask = 0;
    std::vector<bool> more;
    auto included = [&](std::size_t ci) { return ci < 64 ? (mask >> ci & 1) != 0 : more[ci - 64]; };
    if (t.columns().size() > 64) more.assign(t.columns().size() - 64, false);
    for (std::size_t ci = 0; ci < t.columns().size(); ++ci) {
      const Column& c = t.column(ci);
      auto slot = slot_for(r, t, ci);
      if (!slot) continue;
      if ((!r.loaded_[*slot] || is_none(r.values_[*slot])) && c.insert_default) {
        r.values_[*slot] = c.insert_default();
        r.loaded_[*slot] = true;
      }
      if (!r.loaded_[*slot] || is_none(r.values_[*slot])) {
        if (t.primary_key().size() == 1 && t.primary_key().front() == ci && c.type->ddl() == "INTEGER") rowid_slot = slot;
        continue;
      }
      if (ci < 64) mask |= std::uint64_t{1} << ci;
      else more[ci - 64] = true;
      params.push_back(c.type->bind(r.values_[*slot]));
    }
    // One text and statement per table and set of columns.
    InsertStatement fallback;
    InsertStatement& insert = t.columns().size() <= 64 ? s.inserts_[{&t, mask}] : fallback;
    std::string& sql = insert.sql;
    if (sql.empty()) {
      std::string names, marks;
      for (std::size_t ci = 0; ci < t.columns().size(); ++ci) {
        if (!included(ci)) continue;
        names += (names.empty() ? "" : ", ") + t.column(ci).name;
        marks += marks.empty() ? "?" : ", ?";
      }
      sql = "INSERT INTO " + t.name() + (names.empty() ? std::string(" DEFAULT VALUES") : " (" + names + ") VALUES (" + marks + ")");
    }
    run(s, sql, params, [](const sqlite::Statement&) {}, t.columns().size() <= 64 ? &insert.statement : nullptr);
    if (rowid_slot) {
      r.values_[*rowid_slot] = static_cast<std::int64_t>(sqlite3_last_insert_rowid(s.connection().handle()));
      r.loaded_[*rowid_slot] = true;
    }
  }

  // A deleted record's rows in the association tables of its relationships.
  static void delete_links(Session& s, Record& r) {
    for (const Relationship* rel : r.mapper_->relationships()) {
      if (!rel->secondary) continue;
      std::string sql = "DELETE FROM " + rel->secondary->name() + " WHERE ";
      for (std::size_t k = 0; k < rel->synchronize_pairs.size(); ++k)
        sql += (k ? " AND " : "") + rel->synchronize_pairs[k].second.column().name + " = ?";
      run(s, sql, ref_key(r, rel->ref_slots));
    }
  }

  static void delete_row(Session& s, Record& r, const Table& t) {
    run(s, "DELETE FROM " + t.name() + " WHERE " + where_key(t), table_key(r, t));
  }

  static void cascade(Session& s) {
    std::vector<RecordPtr> roots;
    for (auto* list : {&s.pending_, &s.touched_})
      for (auto& r : *list)
        if (!r->mapper_->relationships().empty()) roots.push_back(r);
    std::set<const Record*> seen;
    while (!roots.empty()) {
      RecordPtr r = roots.back();
      roots.pop_back();
      if (r->mapper_->relationships().empty()) continue;
      if (!seen.insert(r.get()).second) continue;
      for (const Relationship* rel : r->mapper_->relationships()) {
        if (!rel->declaration.cascade_save_update) continue;
        const auto& slot = r->relations_[rel->slot];
        if (!slot.loaded) continue;
        auto visit = [&](const RecordPtr& t) {
          if (!t) return;
          if (t->session_ == nullptr && t->status_ == RecordStatus::transient) s.add(t);
          if (t->session_ == &s && (t->status_ == RecordStatus::pending || t->touched_)) roots.push_back(t);
        };
        if (rel->uselist)
          for (const auto& t : slot.items) visit(t);
        else
          visit(slot.value());
      }
    }
  }

  static void flush(Session& s) {
    check_usable(s);
    if (s.flushing_) return;
    cascade(s);
    if (s.pending_.empty() && s.touched_.empty() && s.deleting_.empty()) return;
    autobegin(s);
    s.flushing_ = true;
    std::vector<KeyMove> moves;
    try {
      // Loaded children of a deleted parent lose their reference to it.
      for (const auto& d : s.deleting_)
        for (const Relationship* rel : d->mapper_->relationships()) {
          if (rel->direction != Direction::ONETOMANY || !d->relations_[rel->slot].loaded) continue;
          for (const auto& child : d->relations_[rel->slot].items) {
            if (contains_ptr(s.deleting_, child.get())) continue;
            for (auto fk : rel->fk_slots) assign_raw(s, *child, fk, std::monostate{});
          }
        }
      const Metadata& md = s.metadata_for_flush();
      const auto tables = md.sorted_tables();
      std::vector<RecordPtr> pending = s.pending_;
      std::sort(pending.begin(), pending.end(), [](const RecordPtr& a, const RecordPtr& b) { return a->order_ < b->order_; });
      for (const Table* t : tables) {
        for (std::size_t i = 0; i < s.touched_.size(); ++i) sync(s, *s.touched_[i]);
        for (std::size_t i = 0; i < pending.size(); ++i) sync(s, *pending[i]);
        for (std::size_t i = 0; i < s.touched_.size(); ++i) {
          Record& r = *s.touched_[i];
          if (r.status_ != RecordStatus::persistent || contains_ptr(s.deleting_, &r) || !maps_table(r, t)) continue;
          update_row(s, r, *t);
        }
        for (const auto& r : pending)
          if (maps_table(*r, t)) insert_row(s, *r, *t);
      }
      for (const auto& d : s.deleting_) delete_links(s, *d);
      for (auto it = tables.rbegin(); it != tables.rend(); ++it)
        for (auto d = s.deleting_.rbegin(); d != s.deleting_.rend(); ++d)
          if (maps_table(**d, *it)) delete_row(s, **d, **it);
      moves = key_moves(s);
    } catch (const std::exception& e) {
      s.flushing_ = false;
      s.stack_.back()->failure_ = e.what();
      throw;
    } catch (...) {
      s.flushing_ = false;
      s.stack_.back()->failure_ = "interrupted";
      throw;
    }
    s.flushing_ = false;
    Transaction& tx = *s.stack_.back();
    apply_moves(s, tx, moves);
    for (const auto& r : s.pending_) {
      r->status_ = RecordStatus::persistent;
      for (std::size_t i = 0; i < r->values_.size(); ++i)
        if (!r->loaded_[i]) r->loaded_[i] = true;
      r->identity_ = detail::StoredKey(identity_of(*r));
      r->clear_changes();
      s.identity_map_.assign(r);
      tx.new_.push_back(r);
    }
    for (const auto& r : s.touched_) {
      if (r->status_ != RecordStatus::persistent || contains_ptr(s.pending_, r.get())) continue;
      r->clear_changes();
      tx.dirty_.push_back(r);
    }
    for (const auto& d : s.deleting_) {
      d->status_ = RecordStatus::deleted;
      s.identity_map_.erase(&d->mapper_->base(), d->identity_);
      tx.deleted_.push_back(d);
    }
    for (auto* list : {&s.pending_, &s.touched_, &s.deleting_})
      for (const auto& r : *list) {
        r->touched_ = false;
        r->clear_relation_changes();
      }
    s.pending_.clear();
    s.touched_.clear();
    s.deleting_.clear();
  }

  // ------------------------------------------------------------ restoration
  static void detach(Session& s, Record& r, RecordStatus status) {
    (void)s;
    RecordAccess::demote(r);
    r.session_ = nullptr;
    r.status_ = status;
    r.touched_ = false;
    r.clear_relation_changes();
  }

  static void expire(Record& r) {
    for (std::size_t i = 0; i < r.values_.size(); ++i) {
      r.loaded_[i] = false;
      r.values_[i] = std::monostate{};
    }
    r.clear_changes();
    const std::size_t relations = r.mapper_->relationship_slot_count();
    for (std::size_t i = 0; i < relations; ++i) r.relations_[i] = Record::RelSlot{};
    r.touched_ = false;
    r.clear_relation_changes();
  }

  static void restore(Session& s, Transaction& tx, bool dirty_only) {
    std::vector<RecordPtr> gone = tx.new_;
    for (auto& r : s.pending_) gone.push_back(r);
    for (auto& r : gone) {
      if (r->session_ != &s) continue;
      if (!r->identity_.empty()) s.identity_map_.erase(&r->mapper_->base(), r->identity_, r.get());
      r->identity_.clear();
      detach(s, *r, RecordStatus::transient);
      erase_ptr(s.touched_, r.get());
    }
    s.pending_.clear();
    std::vector<RecordPtr> revived = tx.deleted_;
    for (auto& r : s.deleting_) revived.push_back(r);
    for (auto& r : revived) {
      if (r->identity_.empty()) continue;
      r->session_ = &s;
      r->status_ = RecordStatus::persistent;
      s.identity_map_.assign(r);
    }
    s.deleting_.clear();
    // Records whose key this scope wrote go back under the key they had, the
    // last move undone first.
    for (auto m = tx.moved_.rbegin(); m != tx.moved_.rend(); ++m) {
      Record& r = *m->first;
      if (r.session_ != &s || r.status_ != RecordStatus::persistent) continue;
      s.identity_map_.erase(&r.mapper_->base(), r.identity_, &r);
      r.identity_ = m->second;
      s.identity_map_.assign(m->first);
    }
    std::vector<RecordPtr> to_expire;
    if (dirty_only) {
      to_expire = tx.dirty_;
      for (auto& r : s.touched_) to_expire.push_back(r);
      for (auto& r : revived) to_expire.push_back(r);
    } else {
      s.identity_map_.for_each([&](const RecordPtr& r) { to_expire.push_back(r); });
    }
    for (auto& r : to_expire)
      if (r->session_ == &s) expire(*r);
    s.touched_.clear();
  }
};

// -------------------------------------------------------------- Transaction

std::string Transaction::repr() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
  return std::string("<SessionTransaction at ") + buf + ">";
}

void Transaction::commit() {
  if (!active_) throw InvalidRequestError("This transaction is inactive");
  Session& s = *session_;
  Session::Impl::check_usable(s);
  // Inner transactions first.
  while (s.stack_.back().get() != this) s.stack_.back()->commit();
  Session::Impl::flush(s);
  if (nested_) {
    Session::Impl::run(s, "RELEASE SAVEPOINT " + savepoint_, {});
    for (auto* list : {&new_, &dirty_, &deleted_}) (void)list;
    for (auto& r : new_) parent_->new_.push_back(r);
    for (auto& r : dirty_) parent_->dirty_.push_back(r);
    for (auto& r : deleted_) parent_->deleted_.push_back(r);
    for (auto& m : moved_) parent_->moved_.push_back(std::move(m));
  } else {
    if (s.sqlite_begun_) Session::Impl::raw(s, "COMMIT");
    s.sqlite_begun_ = false;
    for (auto& r : deleted_)
      if (r->session_ == &s) Session::Impl::detach(s, *r, RecordStatus::detached);
  }
  active_ = false;
  new_.clear();
  dirty_.clear();
  deleted_.clear();
  moved_.clear();
  s.graveyard_.push_back(std::move(s.stack_.back()));
  s.stack_.pop_back();
}

void Transaction::rollback() {
  if (!active_) throw InvalidRequestError("This transaction is inactive");
  Session& s = *session_;
  // Inner transactions are undone with this one.
  while (s.stack_.back().get() != this) {
    Transaction& inner = *s.stack_.back();
    for (auto& r : inner.new_) new_.push_back(r);
    for (auto& r : inner.dirty_) dirty_.push_back(r);
    for (auto& r : inner.deleted_) deleted_.push_back(r);
    for (auto& m : inner.moved_) moved_.push_back(std::move(m));
    inner.active_ = false;
    s.graveyard_.push_back(std::move(s.stack_.back()));
    s.stack_.pop_back();
  }
  if (nested_) {
    Session::Impl::run(s, "ROLLBACK TO SAVEPOINT " + savepoint_, {});
    Session::Impl::run(s, "RELEASE SAVEPOINT " + savepoint_, {});
    Session::Impl::restore(s, *this, true);
  } else {
    if (s.sqlite_begun_) Session::Impl::raw(s, "ROLLBACK");
    s.sqlite_begun_ = false;
    Session::Impl::restore(s, *this, false);
  }
  active_ = false;
  failure_.reset();
  s.graveyard_.push_back(std::move(s.stack_.back()));
  s.stack_.pop_back();
}

// ------------------------------------------------------------- IdentityMap

std::size_t Session::IdentityMap::hash(const Mapper* base, const detail::StoredKey& key) noexcept {
  return static_cast<std::size_t>(key.hash(base));
}

inline std::size_t Session::IdentityMap::locate(const Mapper* base, const detail::StoredKey& key, std::size_t h) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = slot_of(h, 0) & 0xffffffff00000000ULL;
  for (std::size_t i = home(h, mask);; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) return i;
    if ((slot & 0xffffffff00000000ULL) != tag) continue;
    const Record& held = *entries_[(slot & 0xffffffffULL) - 1];
    if (&held.mapper_->base() == base && held.identity_ == key) return i;
  }
}

std::size_t Session::IdentityMap::slot_holding(std::size_t position) const {
  const std::size_t mask = slots_.size() - 1;
  const Record& held = *entries_[position];
  const std::uint64_t wanted = slot_of(hash(&held.mapper_->base(), held.identity_), position);
  std::size_t i = home(wanted, mask);
  while (slots_[i] != wanted) i = (i + 1) & mask;
  return i;
}

const RecordPtr* Session::IdentityMap::find(const Mapper* base, const detail::StoredKey& key, std::size_t h) const {
  if (entries_.empty()) return nullptr;
  const std::uint64_t slot = slots_[locate(base, key, h)];
  return slot ? &entries_[(slot & 0xffffffffULL) - 1] : nullptr;
}

void Session::IdentityMap::Slots::assign(std::size_t count) {
  std::vector<std::unique_ptr<std::uint64_t[]>> pages(count > kPage ? count / kPage : 1);
  for (auto& page : pages) page = std::make_unique<std::uint64_t[]>(std::min(count, kPage));
  pages_ = std::move(pages);
  size_ = count;
}

void Session::IdentityMap::rebuild(std::size_t count) {
  // The slots move over in table order, each to a place near the one before.
  Slots fresh;
  fresh.assign(count);
  const std::size_t mask = count - 1;
  for (std::size_t j = 0; j < slots_.size(); ++j) {
    const std::uint64_t slot = slots_[j];
    if (slot == 0) continue;
    std::size_t i = home(slot, mask);
    while (fresh[i] != 0) i = (i + 1) & mask;
    fresh[i] = slot;
  }
  slots_ = std::move(fresh);
}

inline void Session::IdentityMap::Entries::push_back(const RecordPtr& record) {
  const std::size_t k = size_ / kBlock;
  if (k == blocks_.size()) {
    blocks_.reserve(k + 1);
    blocks_.push_back(static_cast<RecordPtr*>(::operator new(kBlock * sizeof(RecordPtr))));
  }
  // Made in place: a temporary moved in would be read back at once.
  ::new (static_cast<void*>(&blocks_[k][size_ % kBlock])) RecordPtr(record);
  ++size_;
}

void Session::IdentityMap::Entries::pop_back() noexcept {
  --size_;
  std::destroy_at(&(*this)[size_]);
}

void Session::IdentityMap::Entries::clear() noexcept {
  while (size_ > 0) pop_back();
  for (RecordPtr* block : blocks_) ::operator delete(static_cast<void*>(block));
  blocks_.clear();
}

RecordPtr* Session::IdentityMap::hold(const Mapper* base, const RecordPtr& record, std::size_t h) {
  // At most half full, so that probes stay short; a full table grows
  // fourfold, so that a large load rebuilds it fewer times.
  if (2 * (entries_.size() + 1) > slots_.size()) rebuild(slots_.empty() ? 64 : slots_.size() * 4);
  const std::size_t i = locate(base, record->identity_, h);
  if (slots_[i] != 0) return &entries_[(slots_[i] & 0xffffffffULL) - 1];
  entries_.push_back(record);
  slots_[i] = slot_of(h, entries_.size() - 1);
  return nullptr;
}

void Session::IdentityMap::assign(const RecordPtr& record) {
  const Mapper* base = &record->mapper_->base();
  if (RecordPtr* held = hold(base, record, hash(base, record->identity_))) *held = record;
}

void Session::IdentityMap::erase(const Mapper* base, const detail::StoredKey& key, const Record* only) {
  if (entries_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = locate(base, key, hash(base, key));
  if (slots_[i] == 0) return;
  const std::size_t position = (slots_[i] & 0xffffffffULL) - 1;
  if (only && entries_[position].get() != only) return;
  // The last entry takes the place of the erased one.
  const std::size_t last = entries_.size() - 1;
  if (position != last) {
    std::uint64_t& moved = slots_[slot_holding(last)];
    moved = (moved & 0xffffffff00000000ULL) | (position + 1);
    entries_[position] = std::move(entries_[last]);
  }
  entries_.pop_back();
  // Moves back every later slot of the run that the hole would cut off from
  // its home slot.
  slots_[i] = 0;
  for (std::size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
    const std::size_t start = home(slots_[j], mask);
    const bool stays = i <= j ? (i < start && start <= j) : (i < start || start <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    slots_[j] = 0;
    i = j;
  }
}

void Session::IdentityMap::clear() noexcept {
  slots_.clear();
  entries_.clear();
}

// ------------------------------------------------------------------ Session

Session::Session(sqlite::Connection& connection, std::shared_ptr<const ExecuteHooks> hooks)
    : connection_(std::shared_ptr<sqlite::Connection>(std::shared_ptr<void>(), &connection)),
      hooks_(std::move(hooks)),
      hash_key_(next_hash_key()) {}

Session::Session(std::shared_ptr<sqlite::Connection> connection, std::shared_ptr<const ExecuteHooks> hooks,
                 const void* bind)
    : connection_(std::move(connection)), hooks_(std::move(hooks)), bind_(bind), hash_key_(next_hash_key()) {
  if (!connection_) throw InvalidRequestError("A session needs a connection");
}

Session::~Session() {
  try {
    close();
  } catch (...) {
  }
  inserts_.clear();
  statements_.clear();
}

sqlite::Connection& Session::connection() const {
  if (!connection_) throw ResourceClosedError(released_);
  return *connection_;
}

void Session::release(std::string reason) {
  std::exception_ptr failure;
  try {
    close();
  } catch (...) {
    failure = std::current_exception();
  }
  inserts_.clear();
  statements_.clear();
  connection_.reset();
  released_ = std::move(reason);
  if (failure) std::rethrow_exception(failure);
}

void Session::rebind(Session& fresh) {
  if (&fresh == this) return;
  close();
  fresh.close();
  inserts_.clear();
  statements_.clear();
  fresh.inserts_.clear();
  fresh.statements_.clear();
  connection_ = std::move(fresh.connection_);
  hooks_ = std::move(fresh.hooks_);
  bind_ = fresh.bind_;
  released_.clear();
  fresh.released_ = "This Session's connection was handed over to another session";
}

std::unordered_map<std::string, std::unique_ptr<sqlite::Statement>>& Session::cache() { return statements_; }

const Metadata& Session::metadata_for_flush() const {
  for (const auto* list : {&pending_, &touched_, &deleting_})
    if (!list->empty()) return list->front()->mapper_->registry().metadata();
  throw InvalidRequestError("nothing to flush");
}

void Session::touch(Record& record) {
  if (record.touched_) return;
  record.touched_ = true;
  if (record.status_ == RecordStatus::persistent && record.session_ == this) touched_.push_back(record.shared_from_this());
}

RecordPtr Session::get(const Mapper& mapper, const std::vector<Datum>& key) {
  Impl::check_usable(*this);
  const auto& pk = mapper.primary_key();
  if (key.size() != pk.size()) {
    std::string columns;
    for (const std::string& name : Impl::key_column_names(mapper)) columns += (columns.empty() ? "'" : ",'") + name + "'";
    throw InvalidRequestError(
        "Incorrect number of values in identifier to formulate primary key for session.get(); primary key columns "
        "are " + columns);
  }
  std::vector<SqlValue> stored;
  for (std::size_t i = 0; i < key.size(); ++i) stored.push_back(Impl::bound(mapper, pk[i]->slot, key[i]));
  if (const RecordPtr* held = identity_map_.find(&mapper.base(), detail::StoredKey(stored))) return (*held)->mapper().isa(mapper) ? *held : nullptr;
  Select sel = Select::records(mapper);
  for (std::size_t i = 0; i < key.size(); ++i) sel = sel.where(Impl::equals_stored(pk[i]->expression(), stored[i]));
  auto found = Impl::records_of(*this, sel, true);
  return found.empty() ? nullptr : found.front();
}

void Session::add(const RecordPtr& record) {
  if (!record) throw utils::TypeError("None is not a record");
  if (record->session_ == this) return;
  if (record->session_)
    throw InvalidRequestError("Object '" + record->instance_str() + "' is already attached to session '" +
                              std::to_string(record->session_->hash_key_) + "' (this is '" + std::to_string(hash_key_) +
                              "')");
  if (!record->identity_.empty() && record->status_ != RecordStatus::transient) {
    if (!identity_map_.insert(record))
      throw InvalidRequestError("Can't attach instance " + record->instance_str() +
                                "; another instance with the same identity key is already present in this session.");
    record->session_ = this;
    record->status_ = RecordStatus::persistent;
    if (record->touched_) touched_.push_back(record);
  } else {
    record->session_ = this;
    record->status_ = RecordStatus::pending;
    record->order_ = ++order_counter_;
    pending_.push_back(record);
  }
  // Along relationships that cascade.
  for (const Relationship* rel : record->mapper_->relationships()) {
    if (!rel->declaration.cascade_save_update) continue;
    const auto& slot = record->relations_[rel->slot];
    if (!slot.loaded) continue;
    if (rel->uselist) {
      for (const auto& t : slot.items)
        if (!t->session_) add(t);
    } else if (auto t = slot.value(); t && !t->session_) {
      add(t);
    }
  }
}

void Session::delete_(const RecordPtr& record) {
  if (record->session_ != this && record->status_ == RecordStatus::transient)
    throw InvalidRequestError("Instance '" + record->instance_str() + "' is not persisted");
  if (record->status_ == RecordStatus::pending) {
    expunge(record);
    return;
  }
  if (record->session_ != this) add(record);
  if (!contains_ptr(deleting_, record.get())) deleting_.push_back(record);
}

RecordPtr Session::merge(const RecordPtr& given) {
  std::map<const Record*, RecordPtr> memo;
  std::function<RecordPtr(const RecordPtr&)> merge_one = [&](const RecordPtr& g) -> RecordPtr {
    if (!g) return nullptr;
    if (g->session_ == this) return g;
    if (auto it = memo.find(g.get()); it != memo.end()) return it->second;
    const Mapper& m = *g->mapper_;
    std::vector<Datum> key;
    bool complete = true;
    for (const auto* a : m.primary_key()) {
      if (!g->loaded_[a->slot] || is_none(g->values_[a->slot])) complete = false;
      key.push_back(g->values_[a->slot]);
    }
    RecordPtr target = complete ? get(m, key) : nullptr;
    if (!target) {
      target = m.make_record();
      add(target);
    }
    memo[g.get()] = target;
    for (const auto& a : m.attributes()) {
      if (!g->loaded_[a.slot]) continue;
      if (target->loaded_[a.slot] && datum_equal(target->values_[a.slot], g->values_[a.slot])) continue;
      Impl::assign_raw(*this, *target, a.slot, g->values_[a.slot]);
    }
    for (const Relationship* rel : m.relationships()) {
      const auto& gs = g->relations_[rel->slot];
      if (!gs.loaded || !rel->declaration.cascade_merge) continue;
      if (rel->uselist) {
        std::vector<RecordPtr> merged;
        for (const auto& item : gs.items) merged.push_back(merge_one(item));
        const auto current = target->get_many(rel->key);
        for (const auto& c : current)
          if (!contains_ptr(merged, c.get())) target->remove(rel->key, c);
        for (const auto& item : merged) target->append(rel->key, item);
      } else {
        target->set_one(rel->key, merge_one(gs.value()));
      }
    }
    return target;
  };
  return merge_one(given);
}

void Session::expunge(const RecordPtr& record) {
  if (record->session_ != this)
    throw InvalidRequestError("Instance " + record->instance_str() + " is not present in this Session");
  if (!record->identity_.empty()) identity_map_.erase(&record->mapper_->base(), record->identity_);
  erase_ptr(pending_, record.get());
  erase_ptr(touched_, record.get());
  erase_ptr(deleting_, record.get());
  Impl::detach(*this, *record, record->identity_.empty() ? RecordStatus::transient : RecordStatus::detached);
}

void Session::expunge_all() {
  identity_map_.for_each([&](const RecordPtr& r) { Impl::detach(*this, *r, RecordStatus::detached); });
  for (auto& r : pending_) Impl::detach(*this, *r, RecordStatus::transient);
  identity_map_.clear();
  pending_.clear();
  touched_.clear();
  deleting_.clear();
}

void Session::expire(const RecordPtr& record) {
  if (record->session_ != this || record->status_ != RecordStatus::persistent)
    throw InvalidRequestError("Instance " + record->instance_str() + " is not persistent within this Session");
  Impl::expire(*record);
  erase_ptr(touched_, record.get());
}

void Session::expire_all() {
  identity_map_.for_each([](const RecordPtr& r) { Impl::expire(*r); });
  touched_.clear();
}

void Session::refresh(const RecordPtr& record) {
  expire(record);
  load_unloaded(*record);
}

void Session::close() {
  if (!stack_.empty()) {
    if (sqlite_begun_) {
      try {
        Impl::raw(*this, "ROLLBACK");
      } catch (...) {
      }
    }
    sqlite_begun_ = false;
    for (auto& tx : stack_) tx->active_ = false;
    for (auto& tx : stack_) graveyard_.push_back(std::move(tx));
    stack_.clear();
  }
  expunge_all();
}

void Session::flush() { Impl::flush(*this); }

void Session::commit() {
  Impl::check_usable(*this);
  Impl::autobegin(*this);
  stack_.front()->commit();
}

void Session::rollback() {
  if (stack_.empty()) return;
  stack_.front()->rollback();
}

Transaction& Session::begin() {
  if (!stack_.empty()) throw InvalidRequestError("A transaction is already begun on this Session.");
  Impl::autobegin(*this);
  return *stack_.back();
}

Transaction& Session::begin_nested() {
  Impl::check_usable(*this);
  Impl::autobegin(*this);
  Impl::flush(*this);
  Impl::ensure_begun(*this);
  const std::string name = "sa_savepoint_" + std::to_string(++savepoint_counter_);
  Impl::run(*this, "SAVEPOINT " + name, {});
  auto tx = std::unique_ptr<Transaction>(new Transaction());
  tx->session_ = this;
  tx->parent_ = stack_.back().get();
  tx->nested_ = true;
  tx->savepoint_ = name;
  stack_.push_back(std::move(tx));
  return *stack_.back();
}

namespace {

void scoped(Session& s, Transaction& tx, const std::function<void(Session&)>& work) {
  try {
    work(s);
  } catch (...) {
    if (tx.is_active()) tx.rollback();
    throw;
  }
  tx.commit();
}

}  // namespace

void Session::begin(const std::function<void(Session&)>& work) { scoped(*this, begin(), work); }
void Session::begin_nested(const std::function<void(Session&)>& work) { scoped(*this, begin_nested(), work); }

Result Session::execute(const Select& statement) { return Impl::query(*this, statement, true); }

std::vector<RecordPtr> Session::scalars(const Select& statement) {
  if (statement.select_items().size() != 1 || !statement.select_items().front().entity)
    throw InvalidRequestError("scalars() needs a select of one record entity");
  return Impl::records_of(*this, statement, true);
}

Datum Session::scalar(const Select& statement) {
  Result r = execute(statement);
  if (r.rows().empty()) return std::monostate{};
  return r.rows().front().front().value;
}

Datum Session::scalar_one(const Select& statement) {
  Result r = execute(statement);
  if (r.rows().empty()) throw NoResultFound("No row was found when one was required");
  if (r.rows().size() > 1) throw MultipleResultsFound("Multiple rows were found when exactly one was required");
  return r.rows().front().front().value;
}

Result Session::execute_text(const std::string& sql, const std::vector<SqlValue>& parameters) {
  Impl::check_usable(*this);
  Impl::autobegin(*this);
  Result result;
  bool labelled = false;
  Impl::run(*this, sql, parameters, [&](const sqlite::Statement& st) {
    if (!labelled) {
      for (int i = 0; i < st.column_count(); ++i) result.labels_.push_back(st.column_name(i));
      labelled = true;
    }
    std::vector<Cell> row;
    for (int i = 0; i < st.column_count(); ++i) row.push_back(Cell{plain_datum(read_column(st, i)), nullptr});
    result.rows_.push_back(std::move(row));
  });
  return result;
}

void Session::load_unloaded(Record& record) {
  const Mapper& m = *record.mapper_;
  Select sel = Select::records(m);
  const auto& pk = m.primary_key();
  for (std::size_t i = 0; i < pk.size(); ++i) sel = sel.where(Impl::equals_stored(pk[i]->expression(), record.identity_[i]));
  auto rows = Impl::records_of(*this, sel, false);
  if (rows.empty())
    throw ObjectDeletedError("Instance '" + record.instance_str() + "' has been deleted, or its row is otherwise not present.");
}

void Session::load_relationship(Record& record, const Relationship& rel) {
  RecordPtr self = record.shared_from_this();
  auto found = Impl::selectin(*this, rel, {self});
  Impl::eager_load(*this, std::move(found), {});
}

}  // namespace core::database::records
