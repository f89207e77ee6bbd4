#pragma once

// Record declarations, mappers and records.
//
// A record type is declared once, as a `Declaration`: its table (columns in
// table order, table arguments in declared order), its relationships, its
// joined-table parent and its assignment hooks. A `Registry` over one
// `Metadata` turns declarations into `Mapper`s; relationships name their
// target by class name and are resolved when the registry is configured
// (`configure`, also run by the first use of a relationship).
//
// Association tables: a relationship declared with `secondary` joins its
// class to the target through a table of the registry's metadata that holds
// one foreign key to each side (direction MANYTOMANY, a collection by
// default). Such a collection is loaded and joined along, never written: a
// change to it is refused (InvalidRequestError), so no association row can be
// lost silently.
//
// Joined-table inheritance: a declaration that names a parent (`inherits`)
// maps the parent's tables and its own. Its rows join the parent's on
// `inherit_condition` (by default its primary-key columns equal to the
// parent's of the same names). A column of the child whose name is an
// attribute key of the parent joins that attribute, which then stands for
// both columns and writes the same value into both rows: for a column of the
// join condition the child's column comes first (`uid`), for any other the
// parent's (`mdl_uid`, whose reads and conditions then use the parent's).
// The parent's `discriminator` column holds each kind's
// `polymorphic_identity`; loading the parent loads every kind.
//
// A `Record` holds one value per column attribute and one slot per
// relationship. Records belong to at most one `Session` at a time; a record
// and the session that holds it are used by one thread at a time.
// Relationship ownership: references are strong both ways while records are
// in a session or being built. A record leaving its session (close, expunge,
// rollback) keeps its parent weakly where the parent's loaded collection
// holds it, so detached parents and children form no cycle: hold the parent
// of a detached graph. Its collections through association tables, whose
// members may hold it in theirs, it lets go: reading one again needs a
// session. A graph built and never added to a session is a cycle
// of strong references until one link is cleared.
//
// Errors: TypeError for an unknown keyword ("'x' is an invalid keyword
// argument for Manufacturer"); AttributeError for an unknown attribute key;
// ArgumentError for declarations the layer cannot use; whatever an
// assignment hook throws (the attribute keeps its value).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/database/records/schema.hpp"
#include "core/database/records/types.hpp"
#include "core/utils/keyed_hash.hpp"
#include "core/utils/value.hpp"

namespace core::database::records {

class Mapper;
class Record;
class Registry;
class Session;
using RecordPtr = std::shared_ptr<Record>;

enum class Direction { ONETOMANY, MANYTOONE, MANYTOMANY };
const char* direction_name(Direction d) noexcept;  // "ONETOMANY", "MANYTOONE", "MANYTOMANY"

enum class Lazy {
  select,    // loaded by its own statement on first read
  selectin,  // loaded for every loaded record at once, one IN statement per level
};

// Runs before an assignment stores its value (construction included, never on
// load); returns the value to store. Throwing leaves the attribute unchanged.
using AssignmentHook = std::function<Datum(Record& record, std::string_view key, Datum value)>;

struct RelationshipDeclaration {
  std::string key{};
  std::string target{};  // class name
  // Collection (true) or single value; by default a collection for one-to-many
  // and many-to-many.
  std::optional<bool> uselist{};
  std::string back_populates{};
  // The referencing columns to join on ("table.column"), when the tables have
  // several foreign keys between them; by default the only one. With
  // `secondary`: the association table's columns that refer to this class,
  // needed when both of its keys refer to one table.
  std::vector<std::string> foreign_keys{};
  // The name of the association table, a table of the registry's metadata;
  // empty for a direct relationship.
  std::string secondary{};
  Lazy lazy = Lazy::select;
  bool cascade_save_update = true;  // adding the record adds the related ones
  bool cascade_merge = true;
  bool passive_deletes = false;  // deleting does not load an unloaded collection
  bool single_parent = false;    // a member belongs to one collection at a time
};

struct Declaration {
  std::string class_name{};
  std::string table{};
  std::vector<Column> columns{};
  std::vector<TableArg> table_args{};
  std::vector<RelationshipDeclaration> relationships{};
  std::string inherits{};  // the parent's class name
  std::vector<std::pair<std::string, std::string>> inherit_condition{};  // (own column, parent's column)
  std::string discriminator{};                                           // a column of the base
  std::optional<std::string> polymorphic_identity{};
  std::vector<std::pair<std::string, AssignmentHook>> assignment_hooks{};
  // Makes an empty record of the declared C++ class, its values as the
  // `Record` constructor leaves them (none, but for the kind's discriminator);
  // by default a plain `Record` of the mapper.
  std::function<RecordPtr(const Mapper&)> factory{};
};

struct ColumnRef {
  const Table* table = nullptr;
  std::size_t index = 0;
  const Column& column() const { return table->column(index); }
  friend bool operator==(const ColumnRef&, const ColumnRef&) = default;
};

struct ColumnAttribute {
  std::string key{};
  std::vector<ColumnRef> columns{};  // the first stands for the attribute in statements
  std::size_t slot = 0;            // position in the record's values
  ColumnRef expression() const { return columns.front(); }
};

struct Relationship {
  std::string key{};
  const Mapper* parent = nullptr;  // the declaring mapper
  const Mapper* target = nullptr;
  bool uselist = false;
  Direction direction = Direction::MANYTOONE;
  // (local column, remote column), as the mapping pairs them. Through an
  // association table: `synchronize_pairs`, then `secondary_synchronize_pairs`.
  std::vector<std::pair<ColumnRef, ColumnRef>> local_remote_pairs{};
  // (referenced column, referencing column) of each foreign-key column.
  // Through an association table these are the declaring class's columns
  // with the table's, and `secondary_synchronize_pairs` the target's.
  std::vector<std::pair<ColumnRef, ColumnRef>> synchronize_pairs{};
  std::vector<std::pair<ColumnRef, ColumnRef>> secondary_synchronize_pairs{};
  const Table* secondary = nullptr;  // the association table, or none
  const Relationship* back = nullptr;
  RelationshipDeclaration declaration;
  std::size_t slot = 0;
  // The foreign-key side's attribute slots and the referenced side's, pairwise.
  // Through an association table both classes are referenced sides:
  // `ref_slots` are the declaring mapper's (per synchronize pair),
  // `target_slots` the target's (per secondary pair), `fk_slots` is empty.
  std::vector<std::size_t> fk_slots{};   // in the referencing mapper
  std::vector<std::size_t> ref_slots{};  // in the referenced mapper
  std::vector<std::size_t> target_slots{};
};

// The column entries of introspection: one per column attribute.
struct ColumnInfo {
  std::string key{};
  std::string name{};
  bool unique = false;
  std::string table{};
};

class Mapper {
 public:
  const std::string& class_name() const noexcept { return class_name_; }
  const Table& local_table() const noexcept { return *tables_.back(); }
  // The mapped tables, base first.
  const std::vector<const Table*>& tables() const noexcept { return tables_; }
  const Mapper* inherits() const noexcept { return inherits_; }
  const Mapper& base() const noexcept { return inherits_ ? inherits_->base() : *this; }
  bool isa(const Mapper& other) const noexcept;
  const Registry& registry() const noexcept { return *registry_; }

  // Column attributes: the parent's first, then the own ones, in table order.
  const std::vector<ColumnAttribute>& attributes() const noexcept { return attributes_; }
  const ColumnAttribute* find_attribute(std::string_view key) const;
  const ColumnAttribute& attribute(std::string_view key) const;  // AttributeError
  // Relationships: the parent's first, then the own ones, in declared order.
  const std::vector<const Relationship*>& relationships() const;
  const Relationship* find_relationship(std::string_view key) const;
  // Primary-key attributes, in the base table's key order.
  const std::vector<const ColumnAttribute*>& primary_key() const noexcept { return primary_key_; }
  std::vector<ColumnInfo> columns() const;
  // Own UNIQUE constraints of the local table (by column names).
  std::vector<std::vector<std::string>> unique_constraints() const;
  // Whether `key` names a column attribute or a relationship.
  bool has_mapped_attribute(std::string_view key) const;

  const ColumnAttribute* discriminator() const noexcept { return discriminator_; }
  const std::optional<std::string>& polymorphic_identity() const noexcept { return identity_; }
  // Every mapper that inherits from this one, directly or not, in
  // registration order.
  const std::vector<const Mapper*>& descendants() const noexcept { return descendants_; }
  // The mapper of a stored discriminator value among this one and its
  // descendants; nullptr when none has it.
  const Mapper* mapper_for_identity(std::string_view identity) const;
  // The inheritance join of the own table: (own column, parent's column).
  const std::vector<std::pair<ColumnRef, ColumnRef>>& inherit_pairs() const noexcept { return inherit_pairs_; }

  const AssignmentHook* assignment_hook(std::string_view key) const;
  RecordPtr make_record() const;
  std::size_t relationship_slot_count() const;

 private:
  friend class Registry;
  Mapper() = default;
  std::string class_name_{};
  const Registry* registry_ = nullptr;
  std::vector<const Table*> tables_{};
  const Mapper* inherits_ = nullptr;
  std::vector<ColumnAttribute> attributes_{};
  std::vector<std::unique_ptr<Relationship>> own_relationships_{};
  mutable std::vector<const Relationship*> relationships_;
  std::vector<const ColumnAttribute*> primary_key_{};
  const ColumnAttribute* discriminator_ = nullptr;
  std::optional<std::string> identity_{};
  std::vector<const Mapper*> descendants_{};
  std::vector<std::pair<ColumnRef, ColumnRef>> inherit_pairs_{};
  std::vector<std::pair<std::string, AssignmentHook>> hooks_{};
  std::function<RecordPtr(const Mapper&)> factory_{};
};

class Registry {
 public:
  explicit Registry(Metadata& metadata) : metadata_(&metadata) {}
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Adds the declaration's table to the metadata and maps it. ArgumentError
  // for an unknown parent, a second class of the name, a bad column.
  const Mapper& map(Declaration declaration);
  const Mapper* find(std::string_view class_name) const;
  const Metadata& metadata() const noexcept { return *metadata_; }
  // Resolves relationships (targets, pairs, directions, back references).
  // ArgumentError for an unknown target or no usable foreign key. Idempotent.
  void configure() const;
  std::vector<const Mapper*> mappers() const;

 private:
  Metadata* metadata_;
  std::vector<std::unique_ptr<Mapper>> mappers_{};
  mutable bool configured_ = false;
};

// ---------------------------------------------------------------------------

namespace detail {

// The hash of a stored key's values, given one at a time as views: the same
// whether they come from a row being read or from a StoredKey's bytes. A
// loaded row's key is hashed from the row itself, so the key just written
// into its record is not read back at once (such a read waits until every
// write before it has reached the cache). Keys come from files made
// elsewhere: the hash is keyed with the process's key (the seed, a mapper,
// folded into it), so no one can choose keys that collide.
class KeyHash {
 public:
  explicit KeyHash(const void* seed) : h_(keyed(seed)) {}
  void add(const SqlView& value) noexcept {
    // Each value's storage class folded into its first word, then its bytes
    // eight at a time, the last word being the last eight bytes (overlapping
    // the one before; fewer than eight are padded with zeros). The length
    // of a text or blob goes into its first word too, in bits no short
    // value's bytes use.
    const std::uint64_t tag = static_cast<std::uint64_t>(value.index()) << 56;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
      mix(static_cast<std::uint64_t>(*i) ^ tag);
    } else if (const auto* f = std::get_if<double>(&value)) {
      const double x = *f == 0 ? 0.0 : *f;
      std::uint64_t word;
      std::memcpy(&word, &x, sizeof word);
      mix(word ^ tag);
    } else if (const auto* t = std::get_if<std::string_view>(&value)) {
      bytes(tag, *t);
    } else if (const auto* b = std::get_if<BlobView>(&value)) {
      bytes(tag, b->bytes);
    } else {
      mix(tag);
    }
  }
  std::uint64_t value() const noexcept {
    auto h = h_;
    return h.finish();
  }

 private:
  static ::core::utils::keyed_hash::Key keyed(const void* seed) {
    ::core::utils::keyed_hash::Key key = ::core::utils::keyed_hash::process_key();
    key.k0 ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(seed));
    return key;
  }
  void mix(std::uint64_t word) noexcept { h_.add(word); }
  void bytes(std::uint64_t tag, std::string_view data) noexcept {
    std::uint64_t word = 0;
    if (data.size() < 8) {
      if (!data.empty()) std::memcpy(&word, data.data(), data.size());
      mix(word ^ tag ^ (static_cast<std::uint64_t>(data.size()) << 59));
      return;
    }
    std::uint64_t fold = tag ^ (static_cast<std::uint64_t>(data.size()) << 24);
    for (std::size_t at = 0; at + 8 < data.size(); at += 8) {
      std::memcpy(&word, data.data() + at, 8);
      mix(word ^ fold);
      fold = 0;
    }
    std::memcpy(&word, data.data() + data.size() - 8, 8);
    mix(word ^ fold);
  }
  ::core::utils::keyed_hash::Hasher h_;
};

// A stored primary key as one run of bytes: per value its storage class and
// its bytes (8 for a number, a 4-byte length and the bytes for text and
// blobs). Up to 24 bytes, a 16-byte UUID key among them, lie in the key
// itself. Two keys are equal when their values are (0.0 equals -0.0).
class StoredKey {
 public:
  StoredKey() = default;
  StoredKey(const StoredKey& other) { *this = other; }
  StoredKey& operator=(const StoredKey& other) {
    if (this == &other) return *this;
    std::memcpy(in_place_, other.in_place_, kInPlace);
    size_ = other.size_;
    count_ = other.count_;
    if (size_ > kInPlace) {
      if (spill_) *spill_ = *other.spill_;
      else spill_ = std::make_unique<std::string>(*other.spill_);
    }
    return *this;
  }
  // A key moved from is empty.
  StoredKey(StoredKey&& other) noexcept { *this = std::move(other); }
  StoredKey& operator=(StoredKey&& other) noexcept {
    if (this == &other) return *this;
    std::memcpy(in_place_, other.in_place_, kInPlace);
    size_ = other.size_;
    count_ = other.count_;
    spill_ = std::move(other.spill_);
    other.clear();
    return *this;
  }
  explicit StoredKey(const std::vector<SqlValue>& values) {
    for (const auto& v : values) append(v);
  }
  void append(const SqlValue& value);
  void append(const SqlView& value);
  void clear() noexcept {
    size_ = 0;
    count_ = 0;
    if (spill_) spill_->clear();
  }
  bool empty() const noexcept { return count_ == 0; }
  std::size_t size() const noexcept { return count_; }
  // The value at `index` (< size()).
  SqlValue operator[](std::size_t index) const;
  // The values' KeyHash from `seed`.
  std::uint64_t hash(const void* seed) const noexcept;
  std::string_view bytes() const noexcept {
    return {size_ <= kInPlace ? in_place_ : spill_->data(), size_};
  }
  friend bool operator==(const StoredKey& a, const StoredKey& b) noexcept {
    return a.count_ == b.count_ && a.bytes() == b.bytes();
  }

 private:
  static constexpr std::size_t kInPlace = 24;
  void put(char tag, const void* data, std::size_t size, bool with_length);
  // The value whose bytes begin at `at`, which moves past them.
  SqlView view_at(std::size_t& at) const noexcept;
  char in_place_[kInPlace]{};
  std::uint32_t size_ = 0;
  std::uint32_t count_ = 0;
  // All the bytes, once they outgrow `in_place_` (kept for reuse when cleared).
  std::unique_ptr<std::string> spill_{};
};

// The values of a record's column attributes, one per slot, none at first:
// behind the record in the record's own allocation, or on the heap for a
// record of a declared class.
class ValueSlots {
 public:
  // Makes `count` values in the raw storage at `place`, which outlives them,
  // or on the heap without a place.
  ValueSlots(Datum* place, std::size_t count)
      : data_(place ? place : count ? new Datum[count] : nullptr),
        size_(static_cast<std::uint32_t>(count)),
        owned_(place == nullptr) {
    if (place) std::uninitialized_default_construct_n(place, count);
  }
  ~ValueSlots() {
    if (owned_) delete[] data_;
    else std::destroy_n(data_, size_);
  }
  ValueSlots(const ValueSlots&) = delete;
  ValueSlots& operator=(const ValueSlots&) = delete;

  std::size_t size() const noexcept { return size_; }
  Datum& operator[](std::size_t i) noexcept { return data_[i]; }
  const Datum& operator[](std::size_t i) const noexcept { return data_[i]; }

 private:
  Datum* data_;
  std::uint32_t size_;
  bool owned_;
};

}  // namespace detail

enum class RecordStatus : std::uint8_t { transient, pending, persistent, deleted, detached };

// A record is also a dynamic value's object: its type name is its class
// name, its attributes are its mapped attributes, it equals only itself and
// hashes by identity, as a Python object does.
class Record : public std::enable_shared_from_this<Record>, public utils::value::Object {
 public:
  explicit Record(const Mapper& mapper);
  ~Record() override;
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  const Mapper& mapper() const noexcept { return *mapper_; }
  const std::string& class_name() const noexcept { return mapper_->class_name(); }

  // By-name read of a column attribute; an unloaded or expired one is loaded
  // through the session first (DetachedInstanceError without one).
  // AttributeError for a key that is no column attribute.
  const Datum& get(std::string_view key);
  // By-name write; runs the attribute's assignment hook first.
  void set(std::string_view key, Datum value);
  // The value as held, without loading; nullptr when not loaded.
  const Datum* peek(std::string_view key) const;

  // Relationships. A single value (nullptr for none) and a collection; both
  // load on first read. Assignments keep the back reference in step.
  RecordPtr get_one(std::string_view key);
  void set_one(std::string_view key, const RecordPtr& value);
  const std::vector<RecordPtr>& get_many(std::string_view key);
  // InvalidRequestError when the relationship has `single_parent` and the
  // record still belongs to another parent's collection.
  void append(std::string_view key, const RecordPtr& value);
  void remove(std::string_view key, const RecordPtr& value);
  bool relationship_loaded(std::string_view key) const;

  // The keys of column attributes and relationships holding no loaded value.
  std::vector<std::string> unloaded() const;
  Session* session() const noexcept { return session_; }
  RecordStatus status() const noexcept { return status_; }
  // "<Manufacturer at 0x...>"
  std::string instance_str() const;

  // By-name read and write as a dynamic value: a column attribute's value; a
  // relationship's record (None) or list of records. Reading loads as `get`
  // does; writing a column runs its assignment hook. AttributeError for a
  // key that is no mapped attribute; TypeError for a value of another kind.
  utils::value::Value read(std::string_view key);
  void write(std::string_view key, const utils::value::Value& value);

  // utils::value::Object
  std::string type_name() const override { return class_name(); }
  std::optional<utils::value::Value> get_attribute(std::string_view name) const override;
  std::string repr() const override { return instance_str(); }
  bool equals(const utils::value::Object& other) const override { return this == &other; }
  std::optional<std::size_t> hash() const override;

  // Keyword construction: each (key, value) assigned in the given order; a
  // key that names no mapped attribute is a TypeError.
  template <typename R = Record>
  static std::shared_ptr<R> make(const Mapper& mapper, std::vector<std::pair<std::string, Datum>> keywords = {}) {
    auto record = std::static_pointer_cast<R>(mapper.make_record());
    record->assign_keywords(std::move(keywords));
    return record;
  }
  void assign_keywords(std::vector<std::pair<std::string, Datum>> keywords);
  // The same with dynamic values, relationships included.
  static RecordPtr make_from_values(const Mapper& mapper, const std::vector<std::pair<std::string, utils::value::Value>>& keywords);

 private:
  friend class Mapper;
  friend class Session;
  friend class Transaction;
  friend struct RecordAccess;

  struct RelSlot {
    bool loaded = false;
    std::vector<RecordPtr> items{};
    RecordPtr strong;
    std::weak_ptr<Record> weak{};
    RecordPtr value() const { return strong ? strong : weak.lock(); }
  };

  // What changed since the last load or flush, made on the first change.
  struct Changes {
    // Per attribute slot: 0 unchanged, 1 changed with the original in
    // `originals`, 2 changed while unloaded (the original is not known).
    std::vector<std::uint8_t> columns{};
    std::vector<std::optional<Datum>> originals{};
    std::vector<std::size_t> relations{};                      // assigned since the last flush
    std::vector<std::pair<std::size_t, RecordPtr>> removed{};  // left a collection since then
  };
  template <typename T>
  class Allocation;
  // A record of the mapper's own class, its values in the same allocation.
  static RecordPtr make_plain(const Mapper& mapper);
  // `values`: raw storage for the mapper's values, or nullptr for the heap.
  Record(const Mapper& mapper, Datum* values);

  const Mapper* mapper_;
  // The status and the touched flag sit in the tail of the slots' padding:
  // a loaded record is one of many, and each byte of it is paid per row.
  [[no_unique_address]] detail::ValueSlots values_;
  RecordStatus status_ = RecordStatus::transient;
  bool touched_ = false;  // changed since the last flush
  std::unique_ptr<Changes> changes_{};
  Changes& changes() {
    if (!changes_) changes_ = std::make_unique<Changes>();
    return *changes_;
  }
  void save_original(std::size_t slot) {
    Changes& c = changes();
    if (c.columns.empty()) {
      c.columns.assign(values_.size(), 0);
      c.originals.resize(values_.size());
    }
    if (c.columns[slot] != 0) return;
    if (loaded_[slot]) {
      c.originals[slot] = values_[slot];
      c.columns[slot] = 1;
    } else {
      c.columns[slot] = 2;
    }
  }
  bool changed(std::size_t slot) const {
    if (!changes_ || changes_->columns.empty() || changes_->columns[slot] == 0 || !loaded_[slot]) return false;
    return changes_->columns[slot] == 2 || !datum_equal(*changes_->originals[slot], values_[slot]);
  }
  void note_relation(std::size_t slot) { changes().relations.push_back(slot); }
  void note_removed(std::size_t slot, const RecordPtr& item) { changes().removed.emplace_back(slot, item); }
  void clear_changes() {
    if (!changes_) return;
    changes_->columns.clear();
    changes_->originals.clear();
    if (changes_->relations.empty() && changes_->removed.empty()) changes_.reset();
  }
  void clear_relation_changes() {
    if (!changes_) return;
    changes_->relations.clear();
    changes_->removed.clear();
    if (changes_->columns.empty()) changes_.reset();
  }
  // One flag per attribute slot, the first 64 held in the record itself.
  class SlotFlags {
   public:
    class Ref {
     public:
      Ref(std::uint64_t& word, std::uint64_t bit) noexcept : word_(&word), bit_(bit) {}
      operator bool() const noexcept { return (*word_ & bit_) != 0; }
      Ref& operator=(bool on) noexcept {
        *word_ = on ? (*word_ | bit_) : (*word_ & ~bit_);
        return *this;
      }

     private:
      std::uint64_t* word_;
      std::uint64_t bit_;
    };
    SlotFlags() = default;
    explicit SlotFlags(std::size_t count)
        : more_(count > 64 ? std::make_unique<std::uint64_t[]>((count - 1) / 64) : nullptr) {}
    bool operator[](std::size_t i) const noexcept { return (word(i) >> (i % 64) & 1) != 0; }
    Ref operator[](std::size_t i) noexcept { return Ref(word(i), std::uint64_t{1} << (i % 64)); }

   private:
    std::uint64_t& word(std::size_t i) noexcept { return i < 64 ? first_ : more_[i / 64 - 1]; }
    const std::uint64_t& word(std::size_t i) const noexcept { return i < 64 ? first_ : more_[i / 64 - 1]; }
    std::uint64_t first_ = 0;
    std::unique_ptr<std::uint64_t[]> more_{};  // zeros at first
  };
  SlotFlags loaded_{};
  // One per relationship slot of the mapper, none without relationships.
  std::unique_ptr<RelSlot[]> relations_{};
  static std::unique_ptr<RelSlot[]> relation_slots(std::size_t count) {
    return count ? std::make_unique<RelSlot[]>(count) : nullptr;
  }
  Session* session_ = nullptr;
  std::uint64_t order_ = 0;  // add order within the session
  detail::StoredKey identity_{};  // the stored primary key, once persistent
};

}  // namespace core::database::records
