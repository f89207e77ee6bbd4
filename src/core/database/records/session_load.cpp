// Loading: select statements run through the session, the records their rows
// make (each settled against the identity map), relationships loaded by key,
// and the results of statements.

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/database/records/record_access.hpp"
#include "core/database/records/session_detail.hpp"

namespace core::database::records {

using detail::plain_datum;

namespace {

constexpr std::size_t kInChunk = 500;  // keys per IN statement, well under SQLite's variable limit
constexpr std::size_t kMadeAhead = 16;  // rows whose records are made before the map is asked

SqlValue read_column(const sqlite::Statement& st, int i) {
  switch (st.column_type(i)) {
    case sqlite::ColumnType::integer: return st.column_int64(i);
    case sqlite::ColumnType::real: return st.column_double(i);
    case sqlite::ColumnType::text: return std::string(st.column_bytes_view(i));
    case sqlite::ColumnType::blob: return Blob{std::string(st.column_bytes_view(i))};
    default: return std::monostate{};
  }
}

Datum to_datum(const ColumnTypePtr& type, SqlValue&& v) {
  if (is_null(v)) return std::monostate{};
  return type ? type->result(std::move(v)) : plain_datum(v);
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

struct Session::Impl::Load {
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

  static bool key_is_target_pk(const Relationship& rel) {
    const Mapper& t = *rel.target;
    if (t.primary_key().size() != rel.ref_slots.size()) return false;
    for (std::size_t i = 0; i < rel.ref_slots.size(); ++i)
      if (t.primary_key()[i]->slot != rel.ref_slots[i]) return false;
    return true;
  }

  // The parent records of a relationship by their referenced key, and those
  // keys in the order they first come.
  struct Parents {
    std::map<std::vector<SqlValue>, std::vector<Record*>> by_key;
    std::vector<std::vector<SqlValue>> keys;
  };

  static Parents parents_by_key(const std::vector<RecordPtr>& recs, const Relationship& rel) {
    Parents out;
    for (const auto& r : recs) {
      auto key = ref_key(*r, rel.ref_slots);
      auto& list = out.by_key[key];
      if (list.empty()) out.keys.push_back(key);
      list.push_back(r.get());
    }
    return out;
  }

  // Through an association table: the target's records joined to the table,
  // with the table's columns that name their parent, one IN statement per
  // chunk of keys.
  static std::vector<RecordPtr> selectin_secondary(Session& s, const Relationship& rel, const std::vector<RecordPtr>& recs) {
    auto [parents, keys] = parents_by_key(recs, rel);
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
      auto [parents, keys] = parents_by_key(recs, rel);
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
};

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
  auto found = Impl::Load::records_of(*this, sel, true);
  return found.empty() ? nullptr : found.front();
}

Result Session::execute(const Select& statement) { return Impl::Load::query(*this, statement, true); }

std::vector<RecordPtr> Session::scalars(const Select& statement) {
  if (statement.select_items().size() != 1 || !statement.select_items().front().entity)
    throw InvalidRequestError("scalars() needs a select of one record entity");
  return Impl::Load::records_of(*this, statement, true);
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
  auto rows = Impl::Load::records_of(*this, sel, false);
  if (rows.empty())
    throw ObjectDeletedError("Instance '" + record.instance_str() + "' has been deleted, or its row is otherwise not present.");
}

void Session::load_relationship(Record& record, const Relationship& rel) {
  RecordPtr self = record.shared_from_this();
  auto found = Impl::Load::selectin(*this, rel, {self});
  Impl::Load::eager_load(*this, std::move(found), {});
}

}  // namespace core::database::records
