/*
 * Turns class declarations into mappers, links their relationships, and implements the records
 * that hold the data. Registry::map builds a mapper's tables and attributes at once but leaves
 * relationships open, since they may name classes mapped later; configure resolves them at the
 * first relationship lookup afterwards. A record asks its mapper for a slot number and uses it to
 * index values_, loaded_ or relations_, so slots must agree along an inheritance chain. StoredKey
 * packs a record's key into tagged bytes for the session's identity map. Changes to a record keep
 * both sides of a relationship in step and are reported to the session.
 */
#include "core/database/records/mapper.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/database/records/errors.hpp"
#include "core/database/records/record_access.hpp"
#include "core/database/records/session.hpp"
#include "core/utils/errors.hpp"

namespace core::database::records {

const char* direction_name(Direction d) noexcept {
  switch (d) {
    case Direction::ONETOMANY: return "ONETOMANY";
    case Direction::MANYTOONE: return "MANYTOONE";
    case Direction::MANYTOMANY: return "MANYTOMANY";
  }
  // Reached only by a value that is none of the enumerators.
  return "MANYTOONE";
}

// ------------------------------------------------------------------- Mapper

bool Mapper::isa(const Mapper& other) const noexcept {
  // The walk starts at the mapper itself, so a mapper counts as its own kind. Mappers are compared
  // by address.
  for (const Mapper* m = this; m; m = m->inherits_)
    if (m == &other) return true;
  return false;
}

// A linear search that gives nullptr for an unknown key. Relationships are not found here. An
// attribute's position in the list equals its slot.
const ColumnAttribute* Mapper::find_attribute(std::string_view key) const {
  for (const auto& a : attributes_)
    if (a.key == key) return &a;
  return nullptr;
}

const ColumnAttribute& Mapper::attribute(std::string_view key) const {
  if (const auto* a = find_attribute(key)) return *a;
  throw utils::AttributeError("type object '" + class_name_ + "' has no attribute '" + std::string(key) + "'");
}

const std::vector<const Relationship*>& Mapper::relationships() const {
  // Resolves pending relationships first, so a faulty relationship of some class surfaces here as
  // ArgumentError. While configure itself runs, this call returns at once.
  registry_->configure();
  return relationships_;
}

const Relationship* Mapper::find_relationship(std::string_view key) const {
  for (const auto* r : relationships())
    if (r->key == key) return r;
  return nullptr;
}

// The record constructor sizes its relationship slots with this, so making a record also triggers
// the resolution of relationships.
std::size_t Mapper::relationship_slot_count() const { return relationships().size(); }

std::vector<ColumnInfo> Mapper::columns() const {
  std::vector<ColumnInfo> out;
  for (const auto& a : attributes_) {
    const ColumnRef c = a.expression();
    // The column's own flag; a constraint declared on the table is reported by unique_constraints
    // instead.
    bool unique = c.column().unique;
    out.push_back({a.key, c.column().name, unique, c.table->name()});
  }
  return out;
}

std::vector<std::vector<std::string>> Mapper::unique_constraints() const {
  std::vector<std::vector<std::string>> out;
  // Covers the local table alone, not the tables inherited from a parent mapper.
  const Table& t = local_table();
  for (const auto& u : t.unique_constraints()) {
    std::vector<std::string> names;
    for (auto i : u.columns) names.push_back(t.column(i).name);
    out.push_back(std::move(names));
  }
  return out;
}

bool Mapper::has_mapped_attribute(std::string_view key) const {
  // Column attributes are tried first, so relationships are resolved only when the key is not a
  // column.
  return find_attribute(key) != nullptr || find_relationship(key) != nullptr;
}

const Mapper* Mapper::mapper_for_identity(std::string_view identity) const {
  if (identity_ && *identity_ == identity) return this;
  // descendants_ holds all levels below this mapper, so one flat pass finds a grandchild's
  // identity too.
  for (const Mapper* d : descendants_)
    if (d->identity_ && *d->identity_ == identity) return d;
  return nullptr;
}

const AssignmentHook* Mapper::assignment_hook(std::string_view key) const {
  // The first match is returned, and inherited hooks stand before the class's own in the list.
  for (const auto& [k, hook] : hooks_)
    if (k == key) return &hook;
  return nullptr;
}

RecordPtr Mapper::make_record() const {
  if (!factory_) return Record::make_plain(*this);
  RecordPtr r = factory_(*this);
  // A record's slots are laid out for its mapper, so one made for another class, even a parent,
  // cannot stand in.
  if (&r->mapper() != this) throw ArgumentError("The factory of " + class_name_ + " made a record of another mapper");
  return r;
}

// ----------------------------------------------------------------- Registry

const Mapper& Registry::map(Declaration decl) {
  if (find(decl.class_name)) throw ArgumentError("Class '" + decl.class_name + "' is already mapped");
  const Mapper* parent = nullptr;
  if (!decl.inherits.empty()) {
    parent = find(decl.inherits);
    // A parent has to be mapped before its children, because its tables, attributes and hooks are
    // copied below.
    if (!parent) throw ArgumentError("Parent class '" + decl.inherits + "' of " + decl.class_name + " is not mapped");
  }
  const Table& table = metadata_->add_table(decl.table, std::move(decl.columns), std::move(decl.table_args));
  auto mapper = std::unique_ptr<Mapper>(new Mapper());
  Mapper& m = *mapper;
  m.class_name_ = decl.class_name;
  m.registry_ = this;
  m.inherits_ = parent;
  if (parent) {
    m.tables_ = parent->tables_;
    // The copies keep the parent's slot numbers and new attributes are numbered after them, so a
    // slot of the parent means the same attribute in a child.
    m.attributes_ = parent->attributes_;
    m.hooks_ = parent->hooks_;
  }
  m.tables_.push_back(&table);

  // The inheritance join.
  if (parent) {
    const Table& ptable = parent->local_table();
    // Without a given condition, the primary key columns of the new table join the parent's
    // columns of the same names: a key "id" gives the pair ("id", "id").
    if (decl.inherit_condition.empty())
      for (auto i : table.primary_key()) decl.inherit_condition.emplace_back(table.column(i).name, table.column(i).name);
    for (const auto& [own, theirs] : decl.inherit_condition)
      m.inherit_pairs_.push_back({ColumnRef{&table, table.column_index(own)}, ColumnRef{&ptable, ptable.column_index(theirs)}});
  }
  for (std::size_t i = 0; i < table.columns().size(); ++i) {
    const Column& c = table.column(i);
    const ColumnRef ref{&table, i};
    auto it = std::find_if(m.attributes_.begin(), m.attributes_.end(), [&](const ColumnAttribute& a) { return a.key == c.key; });
    if (it != m.attributes_.end()) {
      const bool joins = std::any_of(m.inherit_pairs_.begin(), m.inherit_pairs_.end(),
                                     [&](const auto& p) { return p.first == ref; });
      // A column whose key is inherited adds no attribute but shares the existing one. The joining
      // column goes to the front: a child's "id" then lists the child's column before the
      // parent's, and one value serves both.
      if (joins) it->columns.insert(it->columns.begin(), ref);
      else it->columns.push_back(ref);
    } else {
      m.attributes_.push_back(ColumnAttribute{c.key, {ref}, m.attributes_.size()});
    }
  }
  const Mapper& base = parent ? parent->base() : m;
  const Table& base_table = base.local_table();
  for (auto i : base_table.primary_key()) {
    const ColumnRef ref{&base_table, i};
    // The key of the base table identifies records of the whole hierarchy. The pointers lead into
    // attributes_, which must not grow from here on.
    for (const auto& a : m.attributes_)
      if (std::find(a.columns.begin(), a.columns.end(), ref) != a.columns.end()) m.primary_key_.push_back(&a);
  }
  if (!decl.discriminator.empty()) {
    if (parent) throw ArgumentError("Only the base of " + decl.class_name + " declares a discriminator");
    m.discriminator_ = &m.attribute(decl.discriminator);
  } else if (parent && parent->discriminator_) {
    // Looked up again by key because the parent's pointer leads into the parent's own attribute
    // list.
    m.discriminator_ = m.find_attribute(parent->discriminator_->key);
  }
  m.identity_ = decl.polymorphic_identity;
  for (auto& h : decl.assignment_hooks) m.hooks_.push_back(std::move(h));
  m.factory_ = std::move(decl.factory);
  for (auto& rd : decl.relationships) {
    auto rel = std::make_unique<Relationship>();
    // The key is copied before the declaration is moved away two lines below.
    rel->key = rd.key;
    rel->parent = &m;
    rel->declaration = std::move(rd);
    m.own_relationships_.push_back(std::move(rel));
  }
  for (Mapper* ancestor = const_cast<Mapper*>(parent); ancestor;
       ancestor = const_cast<Mapper*>(ancestor->inherits_))
    ancestor->descendants_.push_back(&m);
  mappers_.push_back(std::move(mapper));
  // The new class may be the target of relationships declared earlier, so the next lookup resolves
  // all of them again.
  configured_ = false;
  return m;
}

const Mapper* Registry::find(std::string_view class_name) const {
  for (const auto& m : mappers_)
    if (m->class_name() == class_name) return m.get();
  return nullptr;
}

// In the order of mapping, which puts a parent before its children.
std::vector<const Mapper*> Registry::mappers() const {
  std::vector<const Mapper*> out;
  for (const auto& m : mappers_) out.push_back(m.get());
  return out;
}

namespace {

// The slot of the attribute that maps the column, also when the column is not the first in the
// attribute's list. Empty when no attribute maps it.
std::optional<std::size_t> slot_of(const Mapper& m, const ColumnRef& ref) {
  for (const auto& a : m.attributes())
    if (std::find(a.columns.begin(), a.columns.end(), ref) != a.columns.end()) return a.slot;
  return std::nullopt;
}

bool maps_table(const Mapper& m, const std::string& table) {
  // Inherited tables count as well, so a foreign key to a parent's table also links the child
  // class.
  return std::any_of(m.tables().begin(), m.tables().end(), [&](const Table* t) { return t->name() == table; });
}

std::vector<std::string> qualified_columns(const Table& t, const Table::ForeignKeyInfo& fk) {
  std::vector<std::string> names;
  // Names take the form "table.column" in the order of the key. The callers compare the whole
  // list, so a declaration that names one column of a two-column key does not match that key.
  for (auto i : fk.columns) names.push_back(t.name() + "." + t.column(i).name);
  return names;
}

// A relationship through an association table: one foreign key of the table
// to the declaring class (chosen by `foreign_keys` when given), one other to
// the target.
void resolve_secondary(const Metadata& metadata, const Mapper& m, Relationship& r) {
  const auto& d = r.declaration;
  const std::string where = "relationship " + m.class_name() + "." + r.key;
  const Table* assoc = metadata.find_table(d.secondary);
  if (!assoc) throw ArgumentError("Relationship " + m.class_name() + "." + r.key + " names an unknown secondary table '" + d.secondary + "'");
  auto refuse = [&](const char* why) {
    return ArgumentError("Could not determine join condition between parent/child tables on " + where + " - " + why +
                         " via secondary table '" + assoc->name() + "'.");
  };
  // Take an association table with parent_id and child_id, both referring to the declaring class.
  // Without `foreign_keys` both keys land here and the relationship is refused as ambiguous;
  // naming parent_id leaves one.
  std::vector<const Table::ForeignKeyInfo*> own;
  for (const auto& fk : assoc->foreign_keys())
    if (maps_table(m, fk.referred_table) && (d.foreign_keys.empty() || qualified_columns(*assoc, fk) == d.foreign_keys))
      own.push_back(&fk);
  if (own.size() > 1) throw refuse("there are multiple foreign key paths linking the tables");
  if (own.empty()) throw refuse("there are no foreign keys linking these tables");
  std::vector<const Table::ForeignKeyInfo*> theirs;
  // The key already taken for the declaring side is skipped, so that when both sides are the same
  // class the other key is found for the target.
  for (const auto& fk : assoc->foreign_keys())
    if (&fk != own.front() && maps_table(*r.target, fk.referred_table)) theirs.push_back(&fk);
  if (theirs.size() > 1) throw refuse("there are multiple foreign key paths linking the tables");
  if (theirs.empty()) throw refuse("there are no foreign keys linking these tables");
  auto pairs = [&](const Mapper& side, const Table::ForeignKeyInfo& fk, std::vector<std::pair<ColumnRef, ColumnRef>>& out,
                   std::vector<std::size_t>& slots) {
    // The search succeeds, since the keys passed in were chosen because this side maps their
    // referred table.
    const Table* referred = nullptr;
    for (const Table* t : side.tables())
      if (t->name() == fk.referred_table) referred = t;
    for (std::size_t k = 0; k < fk.columns.size(); ++k) {
      const ColumnRef side_col{referred, referred->column_index(fk.referred_columns[k])};
      const auto slot = slot_of(side, side_col);
      if (!slot) throw ArgumentError("Relationship " + m.class_name() + "." + r.key + " joins an unmapped column");
      out.push_back({side_col, ColumnRef{assoc, fk.columns[k]}});
      slots.push_back(*slot);
    }
  };
  // The declaring side fills synchronize_pairs and ref_slots, the target side the secondary pairs
  // and target_slots. In both, the record's column comes first and the association table's second.
  pairs(m, *own.front(), r.synchronize_pairs, r.ref_slots);
  pairs(*r.target, *theirs.front(), r.secondary_synchronize_pairs, r.target_slots);
  r.local_remote_pairs = r.synchronize_pairs;
  r.local_remote_pairs.insert(r.local_remote_pairs.end(), r.secondary_synchronize_pairs.begin(),
                              r.secondary_synchronize_pairs.end());
  r.secondary = assoc;
  r.direction = Direction::MANYTOMANY;
  r.uselist = d.uselist.value_or(true);
}

}  // namespace

void Registry::configure() const {
  if (configured_) return;
  // Set before the work, because the lookup of back_populates below calls relationships(), which
  // calls configure again and would otherwise recurse without end.
  configured_ = true;
  try {
    for (const auto& mp : mappers_) {
      Mapper& m = *mp;
      for (auto& rp : m.own_relationships_) {
        Relationship& r = *rp;
        const auto& d = r.declaration;
        r.target = find(d.target);
        if (!r.target) throw ArgumentError("Relationship " + m.class_name() + "." + r.key + " names an unknown class '" + d.target + "'");
        // Resolution runs again after each later map call, so the results of the previous run are
        // emptied before new ones are appended.
        r.local_remote_pairs.clear();
        r.synchronize_pairs.clear();
        r.secondary_synchronize_pairs.clear();
        r.fk_slots.clear();
        r.ref_slots.clear();
        r.target_slots.clear();
        if (!d.secondary.empty()) {
          resolve_secondary(*metadata_, m, r);
          continue;
        }
        struct Candidate {
          const Table* from;
          const Table::ForeignKeyInfo* fk;
          const Table* to;
          bool local;  // the foreign key lies in the declaring mapper's tables
        };
        std::vector<Candidate> candidates;
        // Gathers the foreign keys from the tables of `a` to those of `b`, inherited tables
        // included. When the declaration names columns, other keys are passed over.
        auto collect = [&](const Mapper& a, const Mapper& b, bool local) {
          for (const Table* t : a.tables())
            for (const auto& fk : t->foreign_keys())
              for (const Table* u : b.tables())
                if (fk.referred_table == u->name()) {
                  if (!d.foreign_keys.empty() && qualified_columns(*t, fk) != d.foreign_keys) continue;
                  candidates.push_back({t, &fk, u, local});
                }
        };
        collect(m, *r.target, true);
        // A class related to itself is searched once; a second pass would find each key again and
        // make it ambiguous. Its key is therefore local, which gives MANYTOONE.
        if (r.target != &m) collect(*r.target, m, false);
        if (candidates.size() != 1)
          throw ArgumentError("Could not determine join condition between parent/child tables on relationship " +
                              m.class_name() + "." + r.key + " - " +
                              (candidates.empty() ? std::string("there are no foreign keys linking these tables.")
                                                  : std::string("there are multiple foreign key paths linking the tables.")));
        const Candidate& c = candidates.front();
        // With orders.customer_id referring to customers.id, a relationship on the order class is
        // MANYTOONE and single by default. Declared on the customer class, the same key gives
        // ONETOMANY and a collection.
        r.direction = c.local ? Direction::MANYTOONE : Direction::ONETOMANY;
        r.uselist = d.uselist.value_or(r.direction == Direction::ONETOMANY);
        const Mapper& fk_side = c.local ? m : *r.target;
        const Mapper& ref_side = c.local ? *r.target : m;
        for (std::size_t k = 0; k < c.fk->columns.size(); ++k) {
          const ColumnRef fk_col{c.from, c.fk->columns[k]};
          const ColumnRef ref_col{c.to, c.to->column_index(c.fk->referred_columns[k])};
          if (c.local) r.local_remote_pairs.push_back({fk_col, ref_col});
          else r.local_remote_pairs.push_back({ref_col, fk_col});
          // These pairs run from the referenced column to the foreign key column whichever side
          // declares the relationship, while local_remote_pairs runs from the declaring side to
          // the target.
          r.synchronize_pairs.push_back({ref_col, fk_col});
          auto fs = slot_of(fk_side, fk_col);
          auto rs = slot_of(ref_side, ref_col);
          if (!fs || !rs) throw ArgumentError("Relationship " + m.class_name() + "." + r.key + " joins an unmapped column");
          // fk_slots index the record that holds the foreign key and ref_slots the record it
          // refers to; entries at the same position belong together.
          r.fk_slots.push_back(*fs);
          r.ref_slots.push_back(*rs);
        }
      }
    }
    for (const auto& mp : mappers_) {
      Mapper& m = *mp;
      m.relationships_.clear();
      std::vector<const Mapper*> chain;
      for (const Mapper* a = &m; a; a = a->inherits_) chain.insert(chain.begin(), a);
      // Relationships of the base come first, then those of each level below, so an inherited one
      // has the same position in all subclasses.
      for (const Mapper* a : chain)
        for (const auto& r : a->own_relationships_) m.relationships_.push_back(r.get());
    }
    for (const auto& mp : mappers_) {
      for (std::size_t i = 0; i < mp->relationships_.size(); ++i)
        const_cast<Relationship*>(mp->relationships_[i])->slot = i;
    }
    for (const auto& mp : mappers_)
      for (auto& rp : mp->own_relationships_) {
        const auto& bp = rp->declaration.back_populates;
        if (bp.empty()) continue;
        // Runs after the passes above because it searches the target's finished list. It links
        // this direction alone; the other side is linked if it declares back_populates itself.
        rp->back = rp->target->find_relationship(bp);
        if (!rp->back)
          throw ArgumentError("Relationship " + mp->class_name() + "." + rp->key + " back-populates an unknown '" + bp + "'");
      }
  } catch (...) {
    // Lets the next lookup try again and report the error again, instead of working with
    // half-resolved relationships.
    configured_ = false;
    throw;
  }
}

// ---------------------------------------------------------------- StoredKey

namespace detail {

namespace {
enum : char { kNull, kInteger, kReal, kText, kBlob };
}  // namespace

// Appends one part: a tag byte, a four-byte length where asked for, then the data. An integer
// takes 1 + 8 = 9 bytes and the text "ab" takes 1 + 4 + 2 = 7. The length keeps ("a", "bc") apart
// from ("ab", "c").
void StoredKey::put(char tag, const void* data, std::size_t size, bool with_length) {
  const std::uint32_t length = static_cast<std::uint32_t>(size);
  const std::size_t head = 1 + (with_length ? sizeof length : 0);
  const std::size_t grown = size_ + head + size;
  char* at = nullptr;
  if (grown <= kInPlace) {
    at = in_place_ + size_;
  } else {
    // size_ still has its old value here. If that fitted in place, the earlier parts are copied
    // over once; otherwise they already lie in spill_.
    if (size_ <= kInPlace) {
      if (!spill_) spill_ = std::make_unique<std::string>();
      spill_->assign(in_place_, size_);
    }
    spill_->resize(grown);
    at = spill_->data() + size_;
  }
  at[0] = tag;
  if (with_length) std::memcpy(at + 1, &length, sizeof length);
  // A number's eight bytes and a UUID's sixteen are copied as the fixed
  // parts are, without a call.
  if (size == 8) std::memcpy(at + head, data, 8);
  else if (size == 16) std::memcpy(at + head, data, 16);
  else if (size) std::memcpy(at + head, data, size);
  // Updated last, since the choice of buffer and the write position above depend on the old size.
  size_ = static_cast<std::uint32_t>(grown);
  ++count_;
}

void StoredKey::append(const SqlValue& value) {
  struct V {
    StoredKey& k;
    void operator()(std::monostate) const { k.put(kNull, nullptr, 0, false); }
    void operator()(std::int64_t i) const { k.put(kInteger, &i, sizeof i, false); }
    void operator()(double f) const {
      // Negative zero equals zero but has other bytes; both are stored as 0.0 so that equal keys
      // have equal bytes.
      const double x = f == 0 ? 0.0 : f;
      k.put(kReal, &x, sizeof x, false);
    }
    void operator()(const std::string& t) const { k.put(kText, t.data(), t.size(), true); }
    void operator()(const Blob& b) const { k.put(kBlob, b.bytes.data(), b.bytes.size(), true); }
  };
  std::visit(V{*this}, value);
}

// Must write the same bytes as the overload above, so that a key built from views matches one
// built from owned values.
void StoredKey::append(const SqlView& value) {
  struct V {
    StoredKey& k;
    void operator()(std::monostate) const { k.put(kNull, nullptr, 0, false); }
    void operator()(std::int64_t i) const { k.put(kInteger, &i, sizeof i, false); }
    void operator()(double f) const {
      const double x = f == 0 ? 0.0 : f;
      k.put(kReal, &x, sizeof x, false);
    }
    void operator()(std::string_view t) const { k.put(kText, t.data(), t.size(), true); }
    void operator()(const BlobView& b) const { k.put(kBlob, b.bytes.data(), b.bytes.size(), true); }
  };
  std::visit(V{*this}, value);
}

// Decodes the part at `at` and moves `at` to the next one. Text and blob results point into the
// key's own bytes, so they last only until the key changes or goes away.
SqlView StoredKey::view_at(std::size_t& at) const noexcept {
  // The tags are the indices of the views' kinds.
  static_assert(std::is_same_v<std::variant_alternative_t<kInteger, SqlView>, std::int64_t> &&
                std::is_same_v<std::variant_alternative_t<kReal, SqlView>, double> &&
                std::is_same_v<std::variant_alternative_t<kText, SqlView>, std::string_view> &&
                std::is_same_v<std::variant_alternative_t<kBlob, SqlView>, BlobView>);
  const std::string_view all = bytes();
  const char tag = all[at++];
  if (tag == kText || tag == kBlob) {
    std::uint32_t length = 0;
    std::memcpy(&length, all.data() + at, sizeof length);
    at += sizeof length;
    const std::string_view data = all.substr(at, length);
    at += length;
    if (tag == kText) return data;
    return BlobView{data};
  }
  if (tag == kInteger) {
    std::int64_t v = 0;
    // Copied rather than read through a pointer because parts are not aligned: the number of a
    // second integer part starts at byte 10.
    std::memcpy(&v, all.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  if (tag == kReal) {
    double v = 0;
    std::memcpy(&v, all.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  // A null part is its tag alone, which has been passed already.
  return std::monostate{};
}

SqlValue StoredKey::operator[](std::size_t index) const {
  std::size_t at = 0;
  // Parts differ in length, so the earlier ones are decoded to find the start. The index must be
  // below the number of parts; it is not checked.
  for (std::size_t i = 0; i < index; ++i) view_at(at);
  return materialize(view_at(at));
}

std::uint64_t StoredKey::hash(const void* seed) const noexcept {
  KeyHash h(seed);
  std::size_t at = 0;
  // The parts are hashed in order on top of the seed. The identity map passes the base mapper as
  // seed, so the class hierarchy enters the hash along with the key.
  for (std::uint32_t i = 0; i < count_; ++i) h.add(view_at(at));
  return h.value();
}

}  // namespace detail

// ------------------------------------------------------------------- Record

namespace {
const Datum& none_datum() {
  // One shared object, because Record::get returns a reference that has to outlive the call.
  static const Datum none;
  return none;
}
}  // namespace

// No room for the values is laid out behind the record here, unlike in make_plain, hence the null
// pointer.
Record::Record(const Mapper& mapper) : Record(mapper, nullptr) {}

Record::Record(const Mapper& mapper, Datum* values)
    : mapper_(&mapper),
      values_(values, mapper.attributes().size()),
      loaded_(mapper.attributes().size()),
      relations_(relation_slots(mapper.relationship_slot_count())) {
  // A record of a polymorphic class starts with its discriminator filled in. It is written
  // directly, so no assignment hook runs and the record does not count as touched.
  if (mapper.polymorphic_identity() && mapper.discriminator()) {
    values_[mapper.discriminator()->slot] = *mapper.polymorphic_identity();
    loaded_[mapper.discriminator()->slot] = true;
  }
}

// The allocator of a plain record's shared block: it makes room for the
// record's values behind the control block and the record, and tells the
// record where (the block is made before the record is).
template <typename T>
class Record::Allocation {
 public:
  using value_type = T;
  Allocation(std::size_t count, Datum** values) noexcept : count_(count), values_(values) {}
  // allocate_shared converts the allocator to the type of its own block, so the count and the
  // target pointer have to be carried over.
  template <typename U>
  Allocation(const Allocation<U>& other) noexcept : count_(other.count_), values_(other.values_) {}

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && alignof(Datum) <= alignof(T));
    // Rounds the front part up to the alignment of Datum: 100 bytes at an alignment of 8 give (100
    // + 7) / 8 * 8 = 104. The values start there.
    const std::size_t head = (n * sizeof(T) + alignof(Datum) - 1) / alignof(Datum) * alignof(Datum);
    char* block = static_cast<char*>(::operator new(head + count_ * sizeof(Datum)));
    *values_ = reinterpret_cast<Datum*>(block + head);
    return reinterpret_cast<T*>(block);
  }
  // The values lie in the same block, so this one call frees their memory too.
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(static_cast<void*>(p)); }
  // The record's constructor is the layer's own.
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  // All instances free memory in the same way, so any of them may release what another allocated.
  friend bool operator==(const Allocation&, const Allocation&) noexcept { return true; }

 private:
  template <typename U>
  friend class Allocation;
  std::size_t count_;
  // Leads to a local variable of make_plain. The copy kept in the control block outlives that
  // variable, so nothing but allocate may follow the pointer.
  Datum** values_;
};

RecordPtr Record::make_plain(const Mapper& mapper) {
  // `values` goes to the constructor by reference, so the constructor reads
  // it once the allocation has set it.
  Datum* values = nullptr;
  return std::allocate_shared<Record>(Allocation<Record>(mapper.attributes().size(), &values), mapper, values);
}

Record::~Record() = default;

std::string Record::instance_str() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
  return "<" + class_name() + " at " + buf + ">";
}

namespace {

// Python's words for a name that an instance does not have.
utils::AttributeError no_instance_attribute(const Mapper& m, std::string_view key) {
  return utils::AttributeError("'" + m.class_name() + "' object has no attribute '" + std::string(key) + "'");
}

// A column attribute of an instance by name.
const ColumnAttribute& instance_attribute(const Mapper& m, std::string_view key) {
  // The key of a relationship fails here as well; read and write look for those on their own.
  if (const auto* a = m.find_attribute(key)) return *a;
  throw no_instance_attribute(m, key);
}

}  // namespace

void Record::assign_keywords(std::vector<std::pair<std::string, Datum>> keywords) {
  // Keywords are applied in the given order through set, so hooks run. A wrong name throws when
  // its turn comes, with the earlier ones already assigned.
  for (auto& [key, value] : keywords) {
    if (!mapper_->find_attribute(key)) {
      if (mapper_->find_relationship(key))
        throw utils::TypeError("'" + key + "' is a relationship of " + class_name() + ": assign it with set_one or append");
      throw utils::TypeError("'" + key + "' is an invalid keyword argument for " + class_name());
    }
    set(key, std::move(value));
  }
}

const Datum* Record::peek(std::string_view key) const {
  const auto& a = instance_attribute(*mapper_, key);
  // Loads nothing: nullptr means not loaded, while a loaded none gives a pointer to that value.
  return loaded_[a.slot] ? &values_[a.slot] : nullptr;
}

const Datum& Record::get(std::string_view key) {
  const auto& a = instance_attribute(*mapper_, key);
  if (!loaded_[a.slot]) {
    // Three cases for an unloaded value: a persistent record in a session loads it, a record with
    // a stored key but no session throws unless it is pending, and a new record reads as none
    // without becoming loaded.
    if (status_ == RecordStatus::persistent && session_) {
      session_->load_unloaded(*this);
    } else if (!identity_.empty() && status_ != RecordStatus::pending) {
      throw DetachedInstanceError("Instance " + instance_str() +
                                  " is not bound to a Session; attribute refresh operation cannot proceed");
    }
    if (!loaded_[a.slot]) return none_datum();
  }
  return values_[a.slot];
}

void Record::set(std::string_view key, Datum value) {
  const auto& a = instance_attribute(*mapper_, key);
  // The hook may replace the value or throw; it runs first so that a refusal comes before the old
  // value is saved or overwritten.
  if (const auto* hook = mapper_->assignment_hook(key)) value = (*hook)(*this, key, std::move(value));
  // Has to come before the assignment below, which destroys the old value. A new record without a
  // stored key has no original to keep.
  if (status_ == RecordStatus::persistent || !identity_.empty()) save_original(a.slot);
  values_[a.slot] = std::move(value);
  loaded_[a.slot] = true;
  // A record outside a session keeps the mark itself.
  if (session_) session_->touch(*this);
  else touched_ = true;
}

bool Record::relationship_loaded(std::string_view key) const {
  const Relationship* r = mapper_->find_relationship(key);
  if (!r) throw utils::AttributeError("'" + class_name() + "' has no relationship '" + std::string(key) + "'");
  // Asks about the state alone and does not trigger a load.
  return relations_[r->slot].loaded;
}

namespace {

const Relationship& relationship_of(const Mapper& m, std::string_view key, bool collection) {
  const Relationship* r = m.find_relationship(key);
  if (!r) throw utils::AttributeError("'" + m.class_name() + "' has no relationship '" + std::string(key) + "'");
  // Guards the accessors against use on the wrong kind: get_one and set_one need a single value;
  // get_many, append and remove need a collection.
  if (r->uselist != collection)
    throw InvalidRequestError("Relationship " + m.class_name() + "." + r->key +
                              (collection ? " holds a single value" : " is a collection"));
  return *r;
}

// Association rows are never written: a change to such a relationship would
// be lost at the flush.
void refuse_association_write(const Relationship& r) {
  if (r.secondary)
    throw InvalidRequestError("Relationship " + r.parent->class_name() + "." + r.key + " goes through the association table '" +
                              r.secondary->name() + "', which this layer does not write");
}

}  // namespace

RecordPtr Record::get_one(std::string_view key) {
  const Relationship& rel = relationship_of(*mapper_, key, false);
  RecordAccess::ensure_loaded(*this, rel);
  return relations_[rel.slot].value();
}

// The reference is to the live list, so append or remove changes it under a caller who is
// iterating.
const std::vector<RecordPtr>& Record::get_many(std::string_view key) {
  const Relationship& rel = relationship_of(*mapper_, key, true);
  RecordAccess::ensure_loaded(*this, rel);
  return relations_[rel.slot].items;
}

void Record::set_one(std::string_view key, const RecordPtr& value) {
  const Relationship& rel = relationship_of(*mapper_, key, false);
  auto& s = relations_[rel.slot];
  // The old value is not loaded for this. When it is unknown, no former owner's collection is
  // corrected.
  RecordPtr old = s.loaded ? s.value() : nullptr;
  // Setting the same value again changes nothing and so passes even for a relationship through an
  // association table.
  if (s.loaded && old == value) return;
  refuse_association_write(rel);
  RecordPtr self = shared_from_this();
  if (rel.back && rel.back->uselist) {
    // Keeps the collections on the other side in step: an order moved from customer A to B leaves
    // A's list and joins B's, where those lists are loaded.
    if (old && old->relations_[rel.back->slot].loaded) RecordAccess::erase_item(*old, *rel.back, *this);
    // A record never stored holds its collections as they were made.
    if (value && !value->relations_[rel.back->slot].loaded && value->identity_.empty())
      value->relations_[rel.back->slot].loaded = true;
    if (value && value->relations_[rel.back->slot].loaded) {
      auto& items = value->relations_[rel.back->slot].items;
      // The record may already be in the list, and a collection holds a record once.
      if (std::find(items.begin(), items.end(), self) == items.end()) items.push_back(self);
    }
  }
  RecordAccess::put_one(*this, rel, value);
  s.loaded = true;
  note_relation(rel.slot);
  RecordAccess::mark(*this);
}

void Record::append(std::string_view key, const RecordPtr& value) {
  const Relationship& rel = relationship_of(*mapper_, key, true);
  if (!value) throw utils::TypeError("None cannot be appended to " + class_name() + "." + rel.key);
  // The collection is loaded before the search, so a record that is already stored in it is
  // recognised and not added twice.
  RecordAccess::ensure_loaded(*this, rel);
  auto& items = relations_[rel.slot].items;
  if (std::find(items.begin(), items.end(), value) != items.end()) return;
  refuse_association_write(rel);
  if (rel.back && !rel.back->uselist) {
    auto& bs = value->relations_[rel.back->slot];
    RecordPtr old = bs.loaded ? bs.value() : nullptr;
    // The value still belongs to another owner. It is moved here, or refused when the relationship
    // allows a single parent; the refusal comes before either side is changed.
    if (old && old.get() != this) {
      if (rel.declaration.single_parent)
        throw InvalidRequestError("Instance " + value->instance_str() + " is already associated with an instance of <class '" +
                                  class_name() + "'> via its " + rel.parent->class_name() + "." + rel.key +
                                  " attribute, and is only allowed a single parent.");
      if (old->relations_[rel.slot].loaded) RecordAccess::erase_item(*old, rel, *value);
    }
    items.push_back(value);
    RecordAccess::put_one(*value, *rel.back, shared_from_this());
    // The value is marked too, since its own side of the relationship has changed.
    value->note_relation(rel.back->slot);
    RecordAccess::mark(*value);
  } else {
    items.push_back(value);
  }
  note_relation(rel.slot);
  RecordAccess::mark(*this);
}

// The value must not be null, as it is dereferenced without a check.
void Record::remove(std::string_view key, const RecordPtr& value) {
  const Relationship& rel = relationship_of(*mapper_, key, true);
  refuse_association_write(rel);
  RecordAccess::ensure_loaded(*this, rel);
  RecordAccess::erase_item(*this, rel, *value);
  if (rel.back && !rel.back->uselist) {
    auto& bs = value->relations_[rel.back->slot];
    // The link back is cleared only if it still leads here; a value that already has another owner
    // keeps it.
    if (bs.loaded && bs.value().get() == this) {
      bs.strong.reset();
      bs.weak.reset();
      value->note_relation(rel.back->slot);
      RecordAccess::mark(*value);
    }
  }
  // Besides noting that the relationship changed, this records which value left, as the list no
  // longer shows it.
  note_removed(rel.slot, value);
  note_relation(rel.slot);
  RecordAccess::mark(*this);
}

namespace {

utils::value::Value record_value(const RecordPtr& r) {
  if (!r) return utils::value::Value();
  return utils::value::Value(std::shared_ptr<const utils::value::Object>(r));
}

RecordPtr value_record(const utils::value::Value& v, const Relationship& rel) {
  if (v.is_none()) return nullptr;
  // Values hold their objects as const, so the constness is cast away to get a record that can be
  // linked. Records of the target class and its subclasses are accepted; others end in the
  // TypeError below.
  if (v.is_object())
    if (auto r = std::dynamic_pointer_cast<Record>(std::const_pointer_cast<utils::value::Object>(v.object_ptr())))
      if (r->mapper().isa(*rel.target)) return r;
  throw utils::TypeError("'" + v.type_name() + "' is not a " + rel.target->class_name() + " for " +
                         rel.parent->class_name() + "." + rel.key);
}

}  // namespace

utils::value::Value Record::read(std::string_view key) {
  if (mapper_->find_attribute(key)) return to_value(get(key));
  const Relationship* rel = mapper_->find_relationship(key);
  if (!rel) throw no_instance_attribute(*mapper_, key);
  if (!rel->uselist) return record_value(get_one(key));
  // A collection is returned as a new list; changing that list does not change the relationship.
  std::vector<utils::value::Value> items;
  for (const auto& r : get_many(key)) items.push_back(record_value(r));
  return utils::value::Value::list(std::move(items));
}

void Record::write(std::string_view key, const utils::value::Value& value) {
  if (mapper_->find_attribute(key)) return set(key, from_value(value));
  const Relationship* rel = mapper_->find_relationship(key);
  if (!rel) throw no_instance_attribute(*mapper_, key);
  if (!rel->uselist) return set_one(key, value_record(value, *rel));
  if (!value.is_list() && !value.is_tuple())
    throw utils::TypeError("Incompatible collection type: " + value.type_name() + " is not list-like");
  std::vector<RecordPtr> wanted;
  // All items are converted before the collection is touched, so one of a wrong type leaves it as
  // it was.
  for (const auto& v : value.as_sequence()) wanted.push_back(value_record(v, *rel));
  // A copy, because remove shortens the live list during the loop.
  const auto current = get_many(key);
  for (const auto& c : current)
    if (std::find(wanted.begin(), wanted.end(), c) == wanted.end()) remove(key, c);
  // Values already present are skipped by append, so going from [a, b] to [b, c] removes a and
  // adds c. Existing members keep their order: [b, a] assigned over [a, b] leaves [a, b].
  for (const auto& w : wanted) append(key, w);
}

std::optional<utils::value::Value> Record::get_attribute(std::string_view name) const {
  if (!mapper_->has_mapped_attribute(name)) return std::nullopt;
  // Reading may load the value and so change the record, hence the cast. Errors from that load
  // reach the caller.
  return const_cast<Record*>(this)->read(name);
}

// Hashes the address, so the result stays the same while attributes change, and two records with
// equal values count as different.
std::optional<std::size_t> Record::hash() const { return std::hash<const void*>{}(this); }

RecordPtr Record::make_from_values(const Mapper& mapper,
                                   const std::vector<std::pair<std::string, utils::value::Value>>& keywords) {
  RecordPtr record = mapper.make_record();
  for (const auto& [key, value] : keywords) {
    // Checked here so that an unknown name is reported as a bad keyword rather than as the missing
    // attribute that write would report. Unlike assign_keywords, relationships are accepted.
    if (!mapper.has_mapped_attribute(key))
      throw utils::TypeError("'" + key + "' is an invalid keyword argument for " + mapper.class_name());
    record->write(key, value);
  }
  return record;
}

std::vector<std::string> Record::unloaded() const {
  std::vector<std::string> out;
  // Columns come first, then relationships, each in slot order. Nothing is loaded by asking.
  for (const auto& a : mapper_->attributes())
    if (!loaded_[a.slot]) out.push_back(a.key);
  for (const auto* r : mapper_->relationships())
    if (!relations_[r->slot].loaded) out.push_back(r->key);
  return out;
}

}  // namespace core::database::records
