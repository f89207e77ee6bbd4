#pragma once

// "Any value" of the shared code: the values that settings, log context,
// filters, rows and contract inputs pass around, with Python 3.11's kinds,
// equality, hashing and text forms (`repr`, `str`, type names).
//
// A Value is immutable once built. Containers share their elements between
// copies (copying a Value never copies a list), and since no container can be
// changed after it is built, none can contain itself. Any number of threads
// may read, copy, compare and hash the same values at once.
//
// Equality is Python's `==`: numbers compare by value across kinds
// (`1 == 1.0 == True == Decimal(1)`), a text or integer enumeration member
// equals its value, other members only themselves, records by their own rule.
// Hashes agree with equality, so `{1: 'a', True: 'b'}` is `{1: 'b'}`. Sets
// and dicts keep insertion order: Python's set order follows its string
// hashes, which are salted per process, so no program can rely on it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/utils/bigint.hpp"
#include "core/utils/datetime.hpp"
#include "core/utils/decimal.hpp"
#include "core/utils/uuid.hpp"

namespace core::utils::value {

using bigint::BigInt;
using datetime::Date;
using datetime::DateTime;
using datetime::Time;
using decimal::Decimal;
using uuid::Uuid;

class Value;
class Dict;
class Set;
class Object;

enum class Kind : std::uint8_t {
  none,
  boolean,
  integer,  // int64 inline; beyond it, a BigInt
  floating,
  text,
  bytes,
  list,
  tuple,
  dict,
  set,
  frozenset,
  mappingproxy,  // a read-only view of a dict
  date,
  datetime,
  time,
  uuid,
  decimal,
  enum_member,
  object,  // records: contracts, value records, database records
};

// ---------------------------------------------------------------------------
// Enumerations. One description per enumeration type, with static lifetime
// (a function-local static), members in definition order.
enum class EnumBase : std::uint8_t {
  str_enum,   // 3.11 StrEnum: str() and format() give the value
  str_mixin,  // class K(str, Enum): equal to its value; str() and format() give "K.member"
  int_enum,   // IntEnum: equal to and hashing as its integer value; str() gives the number
  plain,      // Enum: equal only to itself
};

struct EnumMemberInfo {
  std::string name;    // "SHAFT"
  const Value* value;  // owned by the description; text or integer
};

class EnumType {
 public:
  EnumType(std::string name, EnumBase base, std::vector<std::pair<std::string, Value>> members,
           std::string description = {});
  ~EnumType();
  EnumType(const EnumType&) = delete;
  EnumType& operator=(const EnumType&) = delete;

  const std::string& name() const noexcept { return name_; }
  EnumBase base() const noexcept { return base_; }
  // The class docstring, when any ("Primary component types used in arrow building.").
  const std::string& description() const noexcept { return description_; }
  std::size_t size() const noexcept;
  const std::string& member_name(std::size_t index) const;
  const Value& member_value(std::size_t index) const;
  // Lookups as Python's K(value) and K[name]; nullopt when absent.
  std::optional<std::size_t> find_value(const Value& value) const;
  std::optional<std::size_t> find_name(std::string_view name) const;

 private:
  std::string name_;
  EnumBase base_;
  std::string description_;
  struct Members;
  std::unique_ptr<Members> members_;
};

struct EnumMember {
  const EnumType* type = nullptr;
  std::size_t index = 0;
  const std::string& name() const { return type->member_name(index); }
  const Value& value() const;
};

// ---------------------------------------------------------------------------
// Records seen as values. The validation layer's records and the value
// records implement this; a Value holds them by shared pointer.
enum class ObjectKind : std::uint8_t {
  contract,      // a validated contract (pydantic model)
  value_record,  // a record declared with ordered fields (dataclass)
  other,         // anything else (a database record, a type object, ...)
};

// How a contract is dumped: Python mode keeps members, UUIDs and date-times
// as values; JSON mode turns them into JSON-compatible values.
struct DumpOptions {
  bool json_mode = false;
  bool by_alias = false;
  bool exclude_none = false;
  bool exclude_unset = false;
};

class Object {
 public:
  virtual ~Object() = default;
  // Python's type name: "Manufacturer", "MeasurementPrecision".
  virtual std::string type_name() const = 0;
  virtual ObjectKind object_kind() const { return ObjectKind::other; }
  // The declared fields in order (value records and contracts).
  virtual std::vector<std::pair<std::string, Value>> field_items() const;
  // getattr(obj, name); nullopt when there is no such attribute.
  virtual std::optional<Value> get_attribute(std::string_view name) const;
  // repr(obj); the default is "Name(field=repr, ...)" over field_items().
  virtual std::string repr() const;
  // str(obj); the default is repr().
  virtual std::string str() const;
  // obj == other, where other's type may differ; the default compares the
  // types' names and then field_items().
  virtual bool equals(const Object& other) const;
  // hash(obj); nullopt when unhashable (TypeError "unhashable type: 'Name'").
  virtual std::optional<std::size_t> hash() const { return std::nullopt; }
  // model_dump of a contract; other kinds throw TypeError.
  virtual Value dump(const DumpOptions& options) const;
};

// ---------------------------------------------------------------------------
class Value {
 public:
  Value() noexcept;                 // None
  Value(std::nullptr_t) noexcept;   // None
  Value(bool b) noexcept;
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
             sizeof(T) <= 8 && (std::is_signed_v<T> || sizeof(T) < 8))
  Value(T i) noexcept : Value(static_cast<std::int64_t>(i), IntTag{}) {}
  Value(std::uint64_t i);
  Value(BigInt i);  // kept inline when it fits int64
  Value(double f) noexcept;
  Value(const char* s);
  Value(std::string s);
  Value(std::string_view s);
  Value(Date d);
  Value(DateTime dt);
  Value(Time t);
  Value(Uuid u);
  Value(Decimal d);
  Value(EnumMember m);
  // A null pointer gives None.
  Value(std::shared_ptr<const Object> o);

  static Value bytes(std::string data);
  static Value list(std::vector<Value> items);
  static Value tuple(std::vector<Value> items);
  static Value dict(Dict d);
  static Value mappingproxy(Dict d);
  static Value set(Set s);
  static Value frozenset(Set s);

  Kind kind() const noexcept { return kind_; }
  bool is_none() const noexcept { return kind_ == Kind::none; }
  bool is_bool() const noexcept { return kind_ == Kind::boolean; }
  // int, not bool (Python's isinstance(x, int) also holds for bools: test both).
  bool is_int() const noexcept { return kind_ == Kind::integer; }
  bool is_float() const noexcept { return kind_ == Kind::floating; }
  bool is_text() const noexcept { return kind_ == Kind::text; }
  bool is_bytes() const noexcept { return kind_ == Kind::bytes; }
  bool is_list() const noexcept { return kind_ == Kind::list; }
  bool is_tuple() const noexcept { return kind_ == Kind::tuple; }
  bool is_dict() const noexcept { return kind_ == Kind::dict; }
  // dict or mappingproxy.
  bool is_mapping() const noexcept { return kind_ == Kind::dict || kind_ == Kind::mappingproxy; }
  bool is_set() const noexcept { return kind_ == Kind::set || kind_ == Kind::frozenset; }
  bool is_enum() const noexcept { return kind_ == Kind::enum_member; }
  bool is_object() const noexcept { return kind_ == Kind::object; }
  // An integer held beyond int64.
  bool is_big_int() const noexcept;

  // Accessors throw TypeError when the kind differs.
  bool as_bool() const;
  // The integer when it fits int64; OverflowError for a bigger one.
  std::int64_t as_int() const;
  BigInt as_big_int() const;
  double as_float() const;
  const std::string& as_text() const;
  const std::string& as_bytes() const;
  // The elements of a list or tuple.
  const std::vector<Value>& as_sequence() const;
  // The dict of a dict or mappingproxy.
  const Dict& as_dict() const;
  const Set& as_set() const;
  const Date& as_date() const;
  const DateTime& as_datetime() const;
  const Time& as_time() const;
  const Uuid& as_uuid() const;
  const Decimal& as_decimal() const;
  const EnumMember& as_enum() const;
  const Object& as_object() const;
  const std::shared_ptr<const Object>& object_ptr() const;

  // type(x).__name__: "NoneType", "bool", "int", "float", "str", "bytes",
  // "list", "tuple", "dict", "set", "frozenset", "mappingproxy", "date",
  // "datetime", "time", "UUID", "Decimal", the enumeration's or record's name.
  std::string type_name() const;

 private:
  friend class ValueInternals;
  struct IntTag {};
  Value(std::int64_t i, IntTag) noexcept;
  struct Heap;  // the payload of the kinds not held inline
  Kind kind_;
  union {
    bool b_;
    std::int64_t i_;
    double f_;
  };
  std::shared_ptr<const Heap> heap_;
};

// The operations below walk nested containers to a depth of 1000 (as
// Python's default recursion limit allows from a shallow stack); deeper
// nesting raises RecursionError with Python's text ("maximum recursion depth
// exceeded while getting the repr of an object", "... in comparison"), never
// exhausts the stack. Destroying a value of any depth is safe.

// Python's `==` and `!=`.
bool operator==(const Value& a, const Value& b);
// hash(x); TypeError "unhashable type: 'list'" for lists, dicts, sets and
// unhashable records.
std::size_t hash(const Value& v);
// Python's `<`; TypeError "'<' not supported between instances of 'str' and
// 'int'" (operand types in the given order) where Python has no order.
bool less(const Value& a, const Value& b);

// repr(x) and str(x), exactly as Python 3.11 prints them (format(x) with no
// spec is str(x) for every kind here). An int of more than 4300 digits raises
// Python's ValueError "Exceeds the limit (4300 digits) for integer string
// conversion; use sys.set_int_max_str_digits() to increase the limit".
std::string repr(const Value& v);
std::string str(const Value& v);
// Appending forms of repr and str, for callers building a longer text.
void append_repr(std::string& out, const Value& v);
void append_str(std::string& out, const Value& v);

// ---------------------------------------------------------------------------
// A dict: insertion order, any hashable key. Setting an equal key keeps the
// first key and replaces its value, as Python does. Lookups hash the key once
// and compare only keys of the same hash (a scan of up to 8 hashes, beyond
// that an index), so they take constant time; erase rebuilds the index.
// A Dict being filled belongs to one thread; once inside a Value it is read only.
class Dict {
 public:
  Dict();
  Dict(std::initializer_list<std::pair<Value, Value>> items);
  ~Dict();
  Dict(const Dict&);
  Dict(Dict&&) noexcept;
  Dict& operator=(const Dict&);
  Dict& operator=(Dict&&) noexcept;

  // Room for `n` entries without growing (a hint; lookups are unchanged).
  void reserve(std::size_t n);
  // d[key] = value; TypeError for an unhashable key.
  void set(Value key, Value value);
  // The value of an equal key, or nullptr.
  const Value* find(const Value& key) const;
  // The value of a text key, without building a Value.
  const Value* find(std::string_view key) const;
  const Value* find(const std::string& key) const { return find(std::string_view(key)); }
  const Value* find(const char* key) const { return find(std::string_view(key)); }
  bool contains(const Value& key) const { return find(key) != nullptr; }
  // del d[key]; false when absent.
  bool erase(const Value& key);
  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }
  // The entries in insertion order.
  const std::vector<std::pair<Value, Value>>& items() const noexcept;
  auto begin() const noexcept { return items().begin(); }
  auto end() const noexcept { return items().end(); }

 private:
  friend class ValueInternals;
  std::vector<std::pair<Value, Value>> items_;
  std::vector<std::size_t> hashes_;   // of each item's key
  std::vector<std::uint32_t> slots_;  // open addressing over items_ (0: empty), once there are many
};

// A set or frozenset's elements: insertion order, no two equal; lookups as
// in Dict.
class Set {
 public:
  Set();
  Set(std::initializer_list<Value> items);
  ~Set();
  Set(const Set&);
  Set(Set&&) noexcept;
  Set& operator=(const Set&);
  Set& operator=(Set&&) noexcept;

  // s.add(v); false when an equal element was there. TypeError when unhashable.
  bool add(Value v);
  bool contains(const Value& v) const;
  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }
  const std::vector<Value>& items() const noexcept;
  auto begin() const noexcept { return items().begin(); }
  auto end() const noexcept { return items().end(); }

 private:
  friend class ValueInternals;
  std::vector<Value> items_;
  std::vector<std::size_t> hashes_;
  std::vector<std::uint32_t> slots_;
};

}  // namespace core::utils::value
