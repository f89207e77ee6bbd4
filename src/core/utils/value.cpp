// Values: building each kind, reading it back, its type name, and taking
// nested containers apart without recursing.

#include "core/utils/value.hpp"

#include <limits>

#include "core/utils/value_detail.hpp"

namespace core::utils::value {

using namespace detail;

namespace {

// Every as_* accessor calls this before it touches its payload, so a mismatched kind never reaches
// the cast behind payload<T>(). The text takes the actual kind from type_name(): as_float() on an
// integer gives "expected float, got int".
[[noreturn]] void wrong_kind(const Value& v, const char* expected) {
  throw TypeError(std::string("expected ") + expected + ", got " + v.type_name());
}

// --- destruction -------------------------------------------------------------

// The i-th element of a container (a dict's keys and values in turn), or
// nullptr past the end.
Value* child_at(Kind kind, Heap& heap, std::size_t i) {
  switch (kind) {
    case Kind::list:
    case Kind::tuple: {
      // The cast is unchecked: kind must be the one the payload was built with. List and tuple
      // share this payload type, as the factories below show.
      auto& items = static_cast<HeapOf<std::vector<Value>>&>(heap).data;
      return i < items.size() ? &items[i] : nullptr;
    }
    case Kind::dict:
    case Kind::mappingproxy: {
      auto& items = ValueInternals::items(static_cast<HeapOf<Dict>&>(heap).data);
      // Each entry answers two indexes. With two entries, i = 0 to 3 gives key, value, key, value,
      // and i = 4 gives 4 / 2 = 2, which is past the end.
      if (i / 2 >= items.size()) return nullptr;
      return i % 2 == 0 ? &items[i / 2].first : &items[i / 2].second;
    }
    case Kind::set:
    case Kind::frozenset: {
      auto& items = ValueInternals::items(static_cast<HeapOf<Set>&>(heap).data);
      return i < items.size() ? &items[i] : nullptr;
    }
    default:
      return nullptr;
  }
}

}  // namespace

// Takes a container apart depth first, holding one frame per level of the
// nested containers it owns (not one entry per element: a work list as long
// as a long list made the allocator merge its free chunks again at each
// growth). A nested container of which this is the last owner is moved into
// a frame and emptied there; its own destructor then finds nothing left to
// take, and allocates nothing. Shared ones are left to their other owners.
void detail::dismantle(Kind kind, Heap& heap) {
  struct Frame {
    // Kept beside the owner because child_at() needs the kind to know which payload type to cast
    // to.
    Kind kind;
    // Keeps the payload alive while its elements are walked; popping the frame releases it.
    std::shared_ptr<const Heap> owner;
    // Index of the next child to visit, so the walk resumes here after a nested container has been
    // finished.
    std::size_t next = 0;
  };
  std::vector<Frame> frames;
  auto take = [&](Value& child) {
    // A reference to the child's own pointer, so that moving from it empties the child in place.
    // It is null for values held inline.
    auto& child_heap = ValueInternals::heap_ptr(child);
    if (child_heap && is_container(child.kind()) && child_heap.use_count() == 1)
      frames.push_back({child.kind(), std::move(child_heap)});
  };
  // The outermost heap gets no frame, since the caller still owns it; only its children can become
  // frames.
  for (std::size_t i = 0; Value* child = child_at(kind, heap, i); ++i) {
    take(*child);
    // One child's whole subtree is drained before the next child is looked at. For [[1], [2]], the
    // first inner list is pushed, its 1 is passed over, the end pops it, and only then is [2]
    // pushed.
    while (!frames.empty()) {
      // This reference is dead once take() pushes, as the vector may reallocate. The child pointer
      // stays valid, because it points into the payload and not into frames.
      Frame& top = frames.back();
      // The last owner may change the payload: it was made non-const.
      Value* next = child_at(top.kind, const_cast<Heap&>(*top.owner), top.next++);
      // By the time a frame is popped, the nested containers it solely owned have been moved out
      // and released, so freeing it does not descend level by level.
      if (next == nullptr) frames.pop_back();
      else take(*next);
    }
  }
}


// --- Value -------------------------------------------------------------------

Value::Value() noexcept : kind_(Kind::none), i_(0) {}
Value::Value(std::nullptr_t) noexcept : Value() {}
Value::Value(bool b) noexcept : kind_(Kind::boolean), i_(0) { b_ = b; }
Value::Value(std::int64_t i, IntTag) noexcept : kind_(Kind::integer), i_(i) {}
Value::Value(std::uint64_t i) : kind_(Kind::integer), i_(0) {
  // The largest inline value is 2^63 - 1; 2^63 itself already goes to a BigInt.
  if (i <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    i_ = static_cast<std::int64_t>(i);
  } else {
    *this = ValueInternals::make<BigInt>(Kind::integer, BigInt::from_uint64(i));
  }
}
Value::Value(BigInt i) : kind_(Kind::integer), i_(0) {
  // Keeps one form per number: whatever fits int64 is inline, even when it arrives as a BigInt.
  // is_big_int() and as_int() rely on this, since they look only at whether heap_ is set.
  if (const auto small = i.to_int64()) {
    i_ = *small;
  } else {
    *this = ValueInternals::make<BigInt>(Kind::integer, std::move(i));
  }
}
Value::Value(double f) noexcept : kind_(Kind::floating), f_(f) {}
// The pointer must be non-null and zero-terminated, as std::string requires.
Value::Value(const char* s) : Value(std::string(s)) {}
Value::Value(std::string s) : Value(ValueInternals::make<std::string>(Kind::text, std::move(s))) {}
// The characters are copied, so the view need not outlive the Value.
Value::Value(std::string_view s) : Value(std::string(s)) {}
Value::Value(Date d) : Value(ValueInternals::make<Date>(Kind::date, d)) {}
Value::Value(DateTime dt) : Value(ValueInternals::make<DateTime>(Kind::datetime, dt)) {}
Value::Value(Time t) : Value(ValueInternals::make<Time>(Kind::time, t)) {}
Value::Value(Uuid u) : Value(ValueInternals::make<Uuid>(Kind::uuid, u)) {}
Value::Value(Decimal d) : Value(ValueInternals::make<Decimal>(Kind::decimal, std::move(d))) {}
Value::Value(EnumMember m) : Value(ValueInternals::make<EnumMember>(Kind::enum_member, m)) {}
Value::Value(std::shared_ptr<const Object> o) : Value() {
  // A null pointer leaves the None set by the delegated constructor, so a record built here has a
  // non-null pointer, which as_object() dereferences without a check.
  if (o) *this = ValueInternals::make<std::shared_ptr<const Object>>(Kind::object, std::move(o));
}

// Same payload type as text; only the kind keeps bytes and str apart.
Value Value::bytes(std::string data) { return ValueInternals::make<std::string>(Kind::bytes, std::move(data)); }
Value Value::list(std::vector<Value> items) {
  return ValueInternals::make<std::vector<Value>>(Kind::list, std::move(items));
}
Value Value::tuple(std::vector<Value> items) {
  return ValueInternals::make<std::vector<Value>>(Kind::tuple, std::move(items));
}
Value Value::dict(Dict d) { return ValueInternals::make<Dict>(Kind::dict, std::move(d)); }
// Holds the Dict itself, moved in, and not a link to some other dict Value.
Value Value::mappingproxy(Dict d) { return ValueInternals::make<Dict>(Kind::mappingproxy, std::move(d)); }
Value Value::set(Set s) { return ValueInternals::make<Set>(Kind::set, std::move(s)); }
Value Value::frozenset(Set s) { return ValueInternals::make<Set>(Kind::frozenset, std::move(s)); }

bool Value::is_big_int() const noexcept { return kind_ == Kind::integer && heap_ != nullptr; }

bool Value::as_bool() const {
  if (kind_ != Kind::boolean) wrong_kind(*this, "bool");
  return b_;
}

std::int64_t Value::as_int() const {
  if (kind_ != Kind::integer) wrong_kind(*this, "int");
  // A set heap_ means the number lies outside int64, so it is refused and not truncated.
  if (heap_) throw OverflowError("Python int too large to convert to C long");
  return i_;
}

// Returns by value because an inline integer has no stored BigInt to refer to. It works for both
// forms, unlike as_int().
BigInt Value::as_big_int() const {
  if (kind_ != Kind::integer) wrong_kind(*this, "int");
  if (heap_) return payload<BigInt>(*this);
  return BigInt(i_);
}

// Does no conversion: an integer or a boolean throws here too.
double Value::as_float() const {
  if (kind_ != Kind::floating) wrong_kind(*this, "float");
  return f_;
}

// The reference points into the shared payload, so it lasts only while some Value still holds that
// payload. The same goes for the other accessors that return references.
const std::string& Value::as_text() const {
  if (kind_ != Kind::text) wrong_kind(*this, "str");
  return payload<std::string>(*this);
}

const std::string& Value::as_bytes() const {
  if (kind_ != Kind::bytes) wrong_kind(*this, "bytes");
  return payload<std::string>(*this);
}

const std::vector<Value>& Value::as_sequence() const {
  if (kind_ != Kind::list && kind_ != Kind::tuple) wrong_kind(*this, "list or tuple");
  return payload<std::vector<Value>>(*this);
}

const Dict& Value::as_dict() const {
  if (!is_mapping()) wrong_kind(*this, "dict");
  return payload<Dict>(*this);
}

const Set& Value::as_set() const {
  if (!is_set()) wrong_kind(*this, "set or frozenset");
  return payload<Set>(*this);
}

const Date& Value::as_date() const {
  if (kind_ != Kind::date) wrong_kind(*this, "date");
  return payload<Date>(*this);
}

const DateTime& Value::as_datetime() const {
  if (kind_ != Kind::datetime) wrong_kind(*this, "datetime");
  return payload<DateTime>(*this);
}

const Time& Value::as_time() const {
  if (kind_ != Kind::time) wrong_kind(*this, "time");
  return payload<Time>(*this);
}

const Uuid& Value::as_uuid() const {
  if (kind_ != Kind::uuid) wrong_kind(*this, "UUID");
  return payload<Uuid>(*this);
}

const Decimal& Value::as_decimal() const {
  if (kind_ != Kind::decimal) wrong_kind(*this, "Decimal");
  return payload<Decimal>(*this);
}

const EnumMember& Value::as_enum() const {
  if (kind_ != Kind::enum_member) wrong_kind(*this, "an enumeration member");
  return payload<EnumMember>(*this);
}

// The kind check is the one in object_ptr().
const Object& Value::as_object() const { return *object_ptr(); }

const std::shared_ptr<const Object>& Value::object_ptr() const {
  if (kind_ != Kind::object) wrong_kind(*this, "a record");
  return payload<std::shared_ptr<const Object>>(*this);
}

std::string Value::type_name() const {
  switch (kind_) {
    case Kind::none:
      return "NoneType";
    case Kind::boolean:
      return "bool";
    case Kind::integer:
      return "int";
    case Kind::floating:
      return "float";
    case Kind::text:
      return "str";
    case Kind::bytes:
      return "bytes";
    case Kind::list:
      return "list";
    case Kind::tuple:
      return "tuple";
    case Kind::dict:
      return "dict";
    case Kind::set:
      return "set";
    case Kind::frozenset:
      return "frozenset";
    case Kind::mappingproxy:
      return "mappingproxy";
    case Kind::date:
      return "date";
    case Kind::datetime:
      return "datetime";
    case Kind::time:
      return "time";
    case Kind::uuid:
      return "UUID";
    case Kind::decimal:
      return "Decimal";
    case Kind::enum_member:
      // Enumeration members and records are named by their own type, so an error about them shows
      // that name and not a generic word.
      return as_enum().type->name();
    case Kind::object:
      return as_object().type_name();
  }
  // Reached only if kind_ holds none of the enumerators, as each one returns above.
  return "object";
}

}  // namespace core::utils::value
