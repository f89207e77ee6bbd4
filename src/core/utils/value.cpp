#include "core/utils/value.hpp"

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <compare>
#include <functional>
#include <limits>

#include "core/utils/errors.hpp"
#include "core/utils/keyed_hash.hpp"
#include "core/utils/pynumber.hpp"
#include "core/utils/repr.hpp"

namespace core::utils::value {

// The payload of every kind not held inline is a HeapOf<T> (below), one
// allocation of its own size. Texts, tuples, frozensets and big numbers
// remember their hash once computed.
struct Value::Heap {
  Heap() = default;
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  mutable std::atomic<std::size_t> hash_cache{0};  // 0: not computed yet
};

// The one place that sees the insides of values, dicts and sets.
class ValueInternals {
 public:
  using Heap = Value::Heap;

  template <typename T, typename... Args>
  static Value make(Kind kind, Args&&... args);
  static const Heap* heap(const Value& v) noexcept { return v.heap_.get(); }
  static std::shared_ptr<const Heap>& heap_ptr(Value& v) noexcept { return v.heap_; }
  static std::int64_t small_int(const Value& v) noexcept { return v.i_; }
  static std::vector<std::pair<Value, Value>>& items(Dict& d) noexcept { return d.items_; }
  static std::vector<Value>& items(Set& s) noexcept { return s.items_; }
};

namespace {

using Heap = ValueInternals::Heap;

// Destroying a container takes the containers among its elements apart one
// level at a time (see ~HeapOf), so that no destruction recurses per level.
void dismantle(Kind kind, Heap& heap);

template <typename T>
struct HeapOf final : Heap {
  template <typename... Args>
  explicit HeapOf(Args&&... args) : data(std::forward<Args>(args)...) {}
  ~HeapOf() {
    if constexpr (std::is_same_v<T, std::vector<Value>>) {
      dismantle(Kind::list, *this);
    } else if constexpr (std::is_same_v<T, Dict>) {
      dismantle(Kind::dict, *this);
    } else if constexpr (std::is_same_v<T, Set>) {
      dismantle(Kind::set, *this);
    }
  }
  T data;
};

}  // namespace

template <typename T, typename... Args>
Value ValueInternals::make(Kind kind, Args&&... args) {
  Value v;
  v.kind_ = kind;
  v.heap_ = std::make_shared<HeapOf<T>>(std::forward<Args>(args)...);
  return v;
}

namespace {

constexpr int kMaxDepth = 1000;
thread_local int t_depth = 0;

// Counts the containers being walked on this thread (across records too).
class DepthGuard {
 public:
  explicit DepthGuard(const char* while_doing) {
    if (++t_depth > kMaxDepth) {
      --t_depth;
      throw RecursionError(std::string("maximum recursion depth exceeded") + while_doing);
    }
  }
  ~DepthGuard() { --t_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

constexpr const char* kInRepr = " while getting the repr of an object";
constexpr const char* kInComparison = " in comparison";
constexpr const char* kInHash = " while calling a Python object";

bool is_container(Kind k) noexcept {
  switch (k) {
    case Kind::list:
    case Kind::tuple:
    case Kind::dict:
    case Kind::set:
    case Kind::frozenset:
    case Kind::mappingproxy:
      return true;
    default:
      return false;
  }
}

template <typename T>
const T& payload(const Value& v) noexcept {
  return static_cast<const HeapOf<T>*>(ValueInternals::heap(v))->data;
}

[[noreturn]] void wrong_kind(const Value& v, const char* expected) {
  throw TypeError(std::string("expected ") + expected + ", got " + v.type_name());
}

// --- hashing -----------------------------------------------------------------

constexpr std::uint64_t kHashModulus = (std::uint64_t{1} << 61) - 1;

std::int64_t finish_hash(std::int64_t h) noexcept { return h == -1 ? -2 : h; }

// Python's hash of an int.
std::int64_t int_hash(std::int64_t n) noexcept {
  const std::uint64_t magnitude = n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  auto h = static_cast<std::int64_t>(magnitude % kHashModulus);
  return finish_hash(n < 0 ? -h : h);
}

// Python's hash of a float: the value modulo 2**61 - 1, so that a float equal
// to an int hashes as that int.
std::int64_t float_hash(double v) noexcept {
  if (std::isinf(v)) return v > 0 ? 314159 : -314159;
  if (std::isnan(v)) return 0;
  int e = 0;
  double m = std::frexp(v, &e);
  int sign = 1;
  if (m < 0) {
    sign = -1;
    m = -m;
  }
  std::uint64_t x = 0;
  while (m != 0.0) {
    x = ((x << 28) & kHashModulus) | x >> (61 - 28);
    m *= 268435456.0;
    e -= 28;
    const auto y = static_cast<std::uint64_t>(m);
    m -= static_cast<double>(y);
    x += y;
    if (x >= kHashModulus) x -= kHashModulus;
  }
  e = e >= 0 ? e % 61 : 61 - 1 - ((-1 - e) % 61);
  x = ((x << e) & kHashModulus) | x >> (61 - e);
  return finish_hash(static_cast<std::int64_t>(x) * sign);
}

// Keyed, as Python salts its text hashes: a sender cannot choose texts that
// collide.
std::size_t text_hash(std::string_view text) { return static_cast<std::size_t>(keyed_hash::hash_bytes(text)); }

std::size_t mix(std::size_t h) noexcept {
  auto x = static_cast<std::uint64_t>(h) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(x ^ (x >> 29));
}

std::size_t hash_impl(const Value& v);

template <typename Compute>
std::size_t cached_hash(const Value& v, Compute&& compute) {
  const Heap* heap = ValueInternals::heap(v);
  std::size_t h = heap->hash_cache.load(std::memory_order_relaxed);
  if (h != 0) return h;
  h = compute();
  heap->hash_cache.store(h, std::memory_order_relaxed);
  return h;
}

// Python's tuple hash (xxHash's lane mixing).
std::size_t tuple_hash(const std::vector<Value>& items) {
  constexpr std::uint64_t kPrime1 = 11400714785074694791ull;
  constexpr std::uint64_t kPrime2 = 14029467366897019727ull;
  constexpr std::uint64_t kPrime5 = 2870177450012600261ull;
  std::uint64_t acc = kPrime5;
  for (const Value& item : items) {
    acc += static_cast<std::uint64_t>(hash_impl(item)) * kPrime2;
    acc = std::rotl(acc, 31);
    acc *= kPrime1;
  }
  acc += items.size() ^ (kPrime5 ^ 3527539ull);
  if (acc == ~std::uint64_t{0}) return 1546275796;
  return static_cast<std::size_t>(acc);
}

// Python's frozenset hash: independent of the order of the elements.
std::size_t frozenset_hash(const Set& s) {
  std::uint64_t h = 0;
  for (const Value& item : s) {
    const auto e = static_cast<std::uint64_t>(hash_impl(item));
    h ^= ((e ^ 89869747ull) ^ (e << 16)) * 3644798167ull;
  }
  h ^= (s.size() + 1) * 1927868237ull;
  h ^= (h >> 11) ^ (h >> 25);
  h = h * 69069u + 907133923ull;
  if (h == ~std::uint64_t{0}) h = 590923713ull;
  return static_cast<std::size_t>(h);
}

std::int64_t clock_microseconds(const Time& t) noexcept {
  return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000000LL + t.microsecond;
}

[[noreturn]] void unhashable(const Value& v) { throw TypeError("unhashable type: '" + v.type_name() + "'"); }

std::size_t hash_impl(const Value& v) {
  switch (v.kind()) {
    case Kind::none:
      return 0x5f3759df;
    case Kind::boolean:
      return v.as_bool() ? 1 : 0;
    case Kind::integer:
      if (!v.is_big_int()) return static_cast<std::size_t>(int_hash(ValueInternals::small_int(v)));
      return cached_hash(v, [&] { return static_cast<std::size_t>(payload<BigInt>(v).py_hash()); });
    case Kind::floating:
      return static_cast<std::size_t>(float_hash(v.as_float()));
    case Kind::text:
    case Kind::bytes:
      return cached_hash(v, [&] { return text_hash(payload<std::string>(v)); });
    case Kind::tuple:
      return cached_hash(v, [&] {
        DepthGuard guard(kInHash);
        return tuple_hash(v.as_sequence());
      });
    case Kind::frozenset:
      return cached_hash(v, [&] {
        DepthGuard guard(kInHash);
        return frozenset_hash(v.as_set());
      });
    case Kind::list:
    case Kind::dict:
    case Kind::set:
    case Kind::mappingproxy:
      unhashable(v);
    case Kind::date:
      return mix(static_cast<std::size_t>(datetime::days_from_civil(v.as_date())));
    case Kind::datetime: {
      const DateTime& dt = v.as_datetime();
      if (dt.time.utc_offset_seconds) return mix(static_cast<std::size_t>(datetime::unix_microseconds(dt)) ^ 0xA5);
      return mix(static_cast<std::size_t>(datetime::days_from_civil(dt.date) * 86400000000LL +
                                          clock_microseconds(dt.time)));
    }
    case Kind::time: {
      const Time& t = v.as_time();
      const std::int64_t us = clock_microseconds(t) - std::int64_t{t.utc_offset_seconds.value_or(0)} * 1000000LL;
      return mix(static_cast<std::size_t>(us) ^ (t.utc_offset_seconds ? 0x3C : 0));
    }
    case Kind::uuid: {
      const auto& bytes = v.as_uuid().bytes;
      return static_cast<std::size_t>(
          keyed_hash::hash_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
    case Kind::decimal:
      return cached_hash(v, [&] { return static_cast<std::size_t>(v.as_decimal().py_hash()); });
    case Kind::enum_member: {
      const EnumMember& m = v.as_enum();
      switch (m.type->base()) {
        case EnumBase::str_enum:
        case EnumBase::str_mixin:
        case EnumBase::int_enum:
          return hash_impl(m.value());
        case EnumBase::plain:
          return mix(text_hash(m.name()) ^ reinterpret_cast<std::uintptr_t>(m.type));
      }
      return 0;
    }
    case Kind::object: {
      const auto h = v.as_object().hash();
      if (!h) unhashable(v);
      return *h;
    }
  }
  return 0;
}

// --- numbers -----------------------------------------------------------------

struct Number {
  enum Kind : std::uint8_t { none, small, large, floating, decimal } kind = none;
  std::int64_t i = 0;
  double f = 0;
  const BigInt* big = nullptr;
  const Decimal* dec = nullptr;
};

Number number_of(const Value& v) {
  Number n;
  switch (v.kind()) {
    case Kind::boolean:
      n.kind = Number::small;
      n.i = v.as_bool() ? 1 : 0;
      break;
    case Kind::integer:
      if (v.is_big_int()) {
        n.kind = Number::large;
        n.big = &payload<BigInt>(v);
      } else {
        n.kind = Number::small;
        n.i = ValueInternals::small_int(v);
      }
      break;
    case Kind::floating:
      n.kind = Number::floating;
      n.f = v.as_float();
      break;
    case Kind::decimal:
      n.kind = Number::decimal;
      n.dec = &v.as_decimal();
      break;
    case Kind::enum_member:
      if (v.as_enum().type->base() == EnumBase::int_enum) return number_of(v.as_enum().value());
      break;
    default:
      break;
  }
  return n;
}

std::partial_ordering order_of(int c) noexcept {
  return c < 0 ? std::partial_ordering::less
               : (c > 0 ? std::partial_ordering::greater : std::partial_ordering::equivalent);
}

std::partial_ordering order_of(std::optional<int> c) noexcept {
  return c ? order_of(*c) : std::partial_ordering::unordered;
}

// An int64 against a double, exactly.
std::partial_ordering compare_small_float(std::int64_t i, double f) noexcept {
  if (std::isnan(f)) return std::partial_ordering::unordered;
  if (f >= 9223372036854775808.0) return std::partial_ordering::less;
  if (f < -9223372036854775808.0) return std::partial_ordering::greater;
  const double whole = std::trunc(f);
  const auto w = static_cast<std::int64_t>(whole);
  if (i != w) return i < w ? std::partial_ordering::less : std::partial_ordering::greater;
  const double fraction = f - whole;
  if (fraction > 0) return std::partial_ordering::less;
  if (fraction < 0) return std::partial_ordering::greater;
  return std::partial_ordering::equivalent;
}

std::partial_ordering reverse(std::partial_ordering o) noexcept {
  if (o == std::partial_ordering::less) return std::partial_ordering::greater;
  if (o == std::partial_ordering::greater) return std::partial_ordering::less;
  return o;
}

std::partial_ordering compare_numbers(const Number& a, const Number& b) {
  using N = Number;
  switch (a.kind) {
    case N::small:
      switch (b.kind) {
        case N::small:
          return a.i <=> b.i;
        case N::large:
          return BigInt(a.i) <=> *b.big;
        case N::floating:
          return compare_small_float(a.i, b.f);
        case N::decimal:
          return reverse(order_of(b.dec->compare(BigInt(a.i))));
        case N::none:
          break;
      }
      break;
    case N::large:
      switch (b.kind) {
        case N::small:
          return *a.big <=> BigInt(b.i);
        case N::large:
          return *a.big <=> *b.big;
        case N::floating:
          return a.big->compare(b.f);
        case N::decimal:
          return reverse(order_of(b.dec->compare(*a.big)));
        case N::none:
          break;
      }
      break;
    case N::floating:
      if (b.kind == N::floating) return a.f <=> b.f;
      if (b.kind == N::decimal) return reverse(order_of(b.dec->compare(a.f)));
      return reverse(compare_numbers(b, a));
    case N::decimal:
      switch (b.kind) {
        case N::small:
          return order_of(a.dec->compare(BigInt(b.i)));
        case N::large:
          return order_of(a.dec->compare(*b.big));
        case N::floating:
          return order_of(a.dec->compare(b.f));
        case N::decimal:
          return order_of(a.dec->compare(*b.dec));
        case N::none:
          break;
      }
      break;
    case N::none:
      break;
  }
  return std::partial_ordering::unordered;
}

bool is_nan(const Number& n) noexcept {
  return (n.kind == Number::floating && std::isnan(n.f)) || (n.kind == Number::decimal && n.dec->is_nan());
}

// The text a str-valued member stands for, or the text itself.
const std::string* text_of(const Value& v) {
  if (v.kind() == Kind::text) return &payload<std::string>(v);
  if (v.kind() == Kind::enum_member) {
    const EnumMember& m = v.as_enum();
    if ((m.type->base() == EnumBase::str_enum || m.type->base() == EnumBase::str_mixin) && m.value().is_text()) {
      return &m.value().as_text();
    }
  }
  return nullptr;
}

// --- equality ----------------------------------------------------------------

bool equal_impl(const Value& a, const Value& b);

// Elements compare as Python's containers compare them: the same object is
// equal to itself even when it is a NaN.
bool same_or_equal(const Value& a, const Value& b) {
  const Heap* ha = ValueInternals::heap(a);
  if (ha != nullptr && ha == ValueInternals::heap(b)) return true;
  return equal_impl(a, b);
}

bool sequences_equal(const std::vector<Value>& a, const std::vector<Value>& b) {
  if (a.size() != b.size()) return false;
  DepthGuard guard(kInComparison);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_or_equal(a[i], b[i])) return false;
  }
  return true;
}

bool dicts_equal(const Dict& a, const Dict& b) {
  if (a.size() != b.size()) return false;
  DepthGuard guard(kInComparison);
  for (const auto& [key, value] : a) {
    const Value* other = b.find(key);
    if (other == nullptr || !same_or_equal(value, *other)) return false;
  }
  return true;
}

bool sets_equal(const Set& a, const Set& b) {
  if (a.size() != b.size()) return false;
  DepthGuard guard(kInComparison);
  for (const Value& item : a) {
    if (!b.contains(item)) return false;
  }
  return true;
}

bool equal_impl(const Value& a, const Value& b) {
  const Number na = number_of(a);
  if (na.kind != Number::none) {
    const Number nb = number_of(b);
    return nb.kind != Number::none && compare_numbers(na, nb) == std::partial_ordering::equivalent;
  }
  if (const std::string* ta = text_of(a)) {
    const std::string* tb = text_of(b);
    return tb != nullptr && *ta == *tb;
  }
  switch (a.kind()) {
    case Kind::none:
      return b.is_none();
    case Kind::bytes:
      return b.is_bytes() && a.as_bytes() == b.as_bytes();
    case Kind::list:
    case Kind::tuple:
      return a.kind() == b.kind() && sequences_equal(a.as_sequence(), b.as_sequence());
    case Kind::dict:
    case Kind::mappingproxy:
      return b.is_mapping() && dicts_equal(a.as_dict(), b.as_dict());
    case Kind::set:
    case Kind::frozenset:
      return b.is_set() && sets_equal(a.as_set(), b.as_set());
    case Kind::date:
      return b.kind() == Kind::date && a.as_date() == b.as_date();
    case Kind::datetime:
      return b.kind() == Kind::datetime && datetime::equal(a.as_datetime(), b.as_datetime());
    case Kind::time:
      return b.kind() == Kind::time && datetime::equal(a.as_time(), b.as_time());
    case Kind::uuid:
      return b.kind() == Kind::uuid && a.as_uuid() == b.as_uuid();
    case Kind::enum_member:
      return b.is_enum() && a.as_enum().type == b.as_enum().type && a.as_enum().index == b.as_enum().index;
    case Kind::object:
      return b.is_object() && a.as_object().equals(b.as_object());
    default:
      return false;
  }
}

// --- order -------------------------------------------------------------------

// The type's name as Python's own error texts print it: the types of the
// datetime and decimal modules with their module's name.
std::string qualified_type_name(const Value& v) {
  switch (v.kind()) {
    case Kind::date:
    case Kind::datetime:
    case Kind::time:
      return "datetime." + v.type_name();
    case Kind::decimal:
      return "decimal.Decimal";
    default:
      return v.type_name();
  }
}

[[noreturn]] void not_supported(const Value& a, const Value& b) {
  throw TypeError("'<' not supported between instances of '" + qualified_type_name(a) + "' and '" +
                  qualified_type_name(b) + "'");
}

bool less_impl(const Value& a, const Value& b);

bool sequence_less(const std::vector<Value>& a, const std::vector<Value>& b) {
  DepthGuard guard(kInComparison);
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!same_or_equal(a[i], b[i])) return less_impl(a[i], b[i]);
  }
  return a.size() < b.size();
}

bool proper_subset(const Set& a, const Set& b) {
  if (a.size() >= b.size()) return false;
  DepthGuard guard(kInComparison);
  for (const Value& item : a) {
    if (!b.contains(item)) return false;
  }
  return true;
}

bool less_impl(const Value& a, const Value& b) {
  const Number na = number_of(a);
  const Number nb = number_of(b);
  if (na.kind != Number::none && nb.kind != Number::none) {
    if ((na.kind == Number::decimal || nb.kind == Number::decimal) && (is_nan(na) || is_nan(nb))) {
      throw decimal::InvalidOperation("[<class 'decimal.InvalidOperation'>]");
    }
    return compare_numbers(na, nb) == std::partial_ordering::less;
  }
  const std::string* ta = text_of(a);
  const std::string* tb = text_of(b);
  if (ta != nullptr && tb != nullptr) return *ta < *tb;  // UTF-8 byte order is code point order
  if (a.kind() == b.kind()) {
    switch (a.kind()) {
      case Kind::bytes:
        return a.as_bytes() < b.as_bytes();
      case Kind::list:
      case Kind::tuple:
        return sequence_less(a.as_sequence(), b.as_sequence());
      case Kind::date:
        return datetime::compare(a.as_date(), b.as_date()) < 0;
      case Kind::datetime:
        return datetime::compare(a.as_datetime(), b.as_datetime()) < 0;
      case Kind::time:
        return datetime::compare(a.as_time(), b.as_time()) < 0;
      case Kind::uuid:
        return a.as_uuid() < b.as_uuid();
      default:
        break;
    }
  }
  if (a.is_set() && b.is_set()) return proper_subset(a.as_set(), b.as_set());
  if ((a.kind() == Kind::date && b.kind() == Kind::datetime) ||
      (a.kind() == Kind::datetime && b.kind() == Kind::date)) {
    throw TypeError("can't compare datetime.datetime to datetime.date");
  }
  not_supported(a, b);
}

// --- text forms --------------------------------------------------------------

constexpr std::size_t kMaxIntDigits = 4300;

void append_int(std::string& out, std::int64_t i) {
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, i);
  out.append(buffer, r.ptr);
}

void append_big(std::string& out, const BigInt& i) {
  // 10**4300 has 14285 bits: a longer value has too many digits to count.
  constexpr std::size_t kMaxIntBits = 14285;
  if (i.bit_length() > kMaxIntBits || i.digit_count() > kMaxIntDigits) {
    throw ValueError(
        "Exceeds the limit (4300 digits) for integer string conversion; use sys.set_int_max_str_digits() to "
        "increase the limit");
  }
  out += i.to_string();
}

// Asks for the payload of a value printed soon: a large value is printed at
// the speed at which its parts arrive from memory.
void prefetch(const Value& v) noexcept {
#if defined(__GNUC__)
  if (const Heap* h = ValueInternals::heap(v)) __builtin_prefetch(h);
#else
  (void)v;
#endif
}

void append_items(std::string& out, const std::vector<Value>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i + 1 < items.size()) prefetch(items[i + 1]);
    if (i != 0) out += ", ";
    append_repr(out, items[i]);
  }
}

void append_set_items(std::string& out, const Set& s) {
  out.push_back('{');
  bool first = true;
  for (const Value& item : s) {
    if (!first) out += ", ";
    first = false;
    append_repr(out, item);
  }
  out.push_back('}');
}

void append_dict(std::string& out, const Dict& d) {
  out.push_back('{');
  bool first = true;
  const auto& items = d.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& [key, value] = items[i];
    if (i + 1 < items.size()) {
      prefetch(items[i + 1].first);
      prefetch(items[i + 1].second);
    }
    if (!first) out += ", ";
    first = false;
    append_repr(out, key);
    out += ": ";
    append_repr(out, value);
  }
  out.push_back('}');
}

// --- destruction -------------------------------------------------------------

// The i-th element of a container (a dict's keys and values in turn), or
// nullptr past the end.
Value* child_at(Kind kind, Heap& heap, std::size_t i) {
  switch (kind) {
    case Kind::list:
    case Kind::tuple: {
      auto& items = static_cast<HeapOf<std::vector<Value>>&>(heap).data;
      return i < items.size() ? &items[i] : nullptr;
    }
    case Kind::dict:
    case Kind::mappingproxy: {
      auto& items = ValueInternals::items(static_cast<HeapOf<Dict>&>(heap).data);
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

// Takes a container apart depth first, holding one frame per level of the
// nested containers it owns (not one entry per element: a work list as long
// as a long list made the allocator merge its free chunks again at each
// growth). A nested container of which this is the last owner is moved into
// a frame and emptied there; its own destructor then finds nothing left to
// take, and allocates nothing. Shared ones are left to their other owners.
void dismantle(Kind kind, Heap& heap) {
  struct Frame {
    Kind kind;
    std::shared_ptr<const Heap> owner;
    std::size_t next = 0;
  };
  std::vector<Frame> frames;
  auto take = [&](Value& child) {
    auto& child_heap = ValueInternals::heap_ptr(child);
    if (child_heap && is_container(child.kind()) && child_heap.use_count() == 1)
      frames.push_back({child.kind(), std::move(child_heap)});
  };
  for (std::size_t i = 0; Value* child = child_at(kind, heap, i); ++i) {
    take(*child);
    while (!frames.empty()) {
      Frame& top = frames.back();
      // The last owner may change the payload: it was made non-const.
      Value* next = child_at(top.kind, const_cast<Heap&>(*top.owner), top.next++);
      if (next == nullptr) frames.pop_back();
      else take(*next);
    }
  }
}

// --- hash index of dicts and sets --------------------------------------------

constexpr std::size_t kLinearItems = 8;  // up to this many, a scan of the hashes

// A key's slot follows from its hash under the process's key: some hashes
// are Python's and known to anyone (an int's is its value), and keys whose
// hashes differ only in high bits would otherwise share their slots.
std::size_t slot_hash(std::size_t h) { return static_cast<std::size_t>(keyed_hash::hash_word(h)); }

template <typename Match>
std::optional<std::size_t> index_find(const std::vector<std::size_t>& hashes, const std::vector<std::uint32_t>& slots,
                                      std::size_t h, Match&& match) {
  if (slots.empty()) {
    for (std::size_t i = 0; i < hashes.size(); ++i) {
      if (hashes[i] == h && match(i)) return i;
    }
    return std::nullopt;
  }
  const std::size_t mask = slots.size() - 1;
  for (std::size_t s = slot_hash(h) & mask;; s = (s + 1) & mask) {
    const std::uint32_t e = slots[s];
    if (e == 0) return std::nullopt;
    if (hashes[e - 1] == h && match(e - 1)) return e - 1;
  }
}

void index_place(const std::vector<std::size_t>& hashes, std::vector<std::uint32_t>& slots, std::size_t i) {
  const std::size_t mask = slots.size() - 1;
  std::size_t s = slot_hash(hashes[i]) & mask;
  while (slots[s] != 0) s = (s + 1) & mask;
  slots[s] = static_cast<std::uint32_t>(i + 1);
}

void index_rebuild(const std::vector<std::size_t>& hashes, std::vector<std::uint32_t>& slots) {
  slots.clear();
  if (hashes.size() <= kLinearItems) return;
  slots.assign(std::bit_ceil(hashes.size() * 2), 0);
  for (std::size_t i = 0; i < hashes.size(); ++i) index_place(hashes, slots, i);
}

void index_push(std::vector<std::size_t>& hashes, std::vector<std::uint32_t>& slots, std::size_t h) {
  hashes.push_back(h);
  if (hashes.size() <= kLinearItems) return;
  if (slots.size() < hashes.size() * 2) {
    index_rebuild(hashes, slots);
  } else {
    index_place(hashes, slots, hashes.size() - 1);
  }
}

}  // namespace

// --- Value -------------------------------------------------------------------

Value::Value() noexcept : kind_(Kind::none), i_(0) {}
Value::Value(std::nullptr_t) noexcept : Value() {}
Value::Value(bool b) noexcept : kind_(Kind::boolean), i_(0) { b_ = b; }
Value::Value(std::int64_t i, IntTag) noexcept : kind_(Kind::integer), i_(i) {}
Value::Value(std::uint64_t i) : kind_(Kind::integer), i_(0) {
  if (i <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    i_ = static_cast<std::int64_t>(i);
  } else {
    *this = ValueInternals::make<BigInt>(Kind::integer, BigInt::from_uint64(i));
  }
}
Value::Value(BigInt i) : kind_(Kind::integer), i_(0) {
  if (const auto small = i.to_int64()) {
    i_ = *small;
  } else {
    *this = ValueInternals::make<BigInt>(Kind::integer, std::move(i));
  }
}
Value::Value(double f) noexcept : kind_(Kind::floating), f_(f) {}
Value::Value(const char* s) : Value(std::string(s)) {}
Value::Value(std::string s) : Value(ValueInternals::make<std::string>(Kind::text, std::move(s))) {}
Value::Value(std::string_view s) : Value(std::string(s)) {}
Value::Value(Date d) : Value(ValueInternals::make<Date>(Kind::date, d)) {}
Value::Value(DateTime dt) : Value(ValueInternals::make<DateTime>(Kind::datetime, dt)) {}
Value::Value(Time t) : Value(ValueInternals::make<Time>(Kind::time, t)) {}
Value::Value(Uuid u) : Value(ValueInternals::make<Uuid>(Kind::uuid, u)) {}
Value::Value(Decimal d) : Value(ValueInternals::make<Decimal>(Kind::decimal, std::move(d))) {}
Value::Value(EnumMember m) : Value(ValueInternals::make<EnumMember>(Kind::enum_member, m)) {}
Value::Value(std::shared_ptr<const Object> o) : Value() {
  if (o) *this = ValueInternals::make<std::shared_ptr<const Object>>(Kind::object, std::move(o));
}

Value Value::bytes(std::string data) { return ValueInternals::make<std::string>(Kind::bytes, std::move(data)); }
Value Value::list(std::vector<Value> items) {
  return ValueInternals::make<std::vector<Value>>(Kind::list, std::move(items));
}
Value Value::tuple(std::vector<Value> items) {
  return ValueInternals::make<std::vector<Value>>(Kind::tuple, std::move(items));
}
Value Value::dict(Dict d) { return ValueInternals::make<Dict>(Kind::dict, std::move(d)); }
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
  if (heap_) throw OverflowError("Python int too large to convert to C long");
  return i_;
}

BigInt Value::as_big_int() const {
  if (kind_ != Kind::integer) wrong_kind(*this, "int");
  if (heap_) return payload<BigInt>(*this);
  return BigInt(i_);
}

double Value::as_float() const {
  if (kind_ != Kind::floating) wrong_kind(*this, "float");
  return f_;
}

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
      return as_enum().type->name();
    case Kind::object:
      return as_object().type_name();
  }
  return "object";
}

bool operator==(const Value& a, const Value& b) { return equal_impl(a, b); }

std::size_t hash(const Value& v) { return hash_impl(v); }

bool less(const Value& a, const Value& b) { return less_impl(a, b); }

void append_repr(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::none:
      out += "None";
      return;
    case Kind::boolean:
      out += v.as_bool() ? "True" : "False";
      return;
    case Kind::integer:
      if (v.is_big_int()) {
        append_big(out, payload<BigInt>(v));
      } else {
        append_int(out, ValueInternals::small_int(v));
      }
      return;
    case Kind::floating: {
      char buffer[pynumber::kFloatReprMax];
      out.append(buffer, pynumber::write_float_repr(v.as_float(), buffer));
      return;
    }
    case Kind::text:
      append_py_repr(out, v.as_text());
      return;
    case Kind::bytes:
      append_py_repr_bytes(out, v.as_bytes());
      return;
    case Kind::list: {
      DepthGuard guard(kInRepr);
      out.push_back('[');
      append_items(out, v.as_sequence());
      out.push_back(']');
      return;
    }
    case Kind::tuple: {
      DepthGuard guard(kInRepr);
      const auto& items = v.as_sequence();
      out.push_back('(');
      append_items(out, items);
      if (items.size() == 1) out.push_back(',');
      out.push_back(')');
      return;
    }
    case Kind::dict: {
      DepthGuard guard(kInRepr);
      append_dict(out, v.as_dict());
      return;
    }
    case Kind::mappingproxy: {
      DepthGuard guard(kInRepr);
      out += "mappingproxy(";
      append_dict(out, v.as_dict());
      out.push_back(')');
      return;
    }
    case Kind::set: {
      DepthGuard guard(kInRepr);
      if (v.as_set().empty()) {
        out += "set()";
      } else {
        append_set_items(out, v.as_set());
      }
      return;
    }
    case Kind::frozenset: {
      DepthGuard guard(kInRepr);
      out += "frozenset(";
      if (!v.as_set().empty()) append_set_items(out, v.as_set());
      out.push_back(')');
      return;
    }
    case Kind::date:
      out += datetime::repr(v.as_date());
      return;
    case Kind::datetime:
      out += datetime::repr(v.as_datetime());
      return;
    case Kind::time:
      out += datetime::repr(v.as_time());
      return;
    case Kind::uuid:
      out += uuid::repr(v.as_uuid());
      return;
    case Kind::decimal:
      out += v.as_decimal().repr();
      return;
    case Kind::enum_member: {
      const EnumMember& m = v.as_enum();
      out.push_back('<');
      out += m.type->name();
      out.push_back('.');
      out += m.name();
      out += ": ";
      append_repr(out, m.value());
      out.push_back('>');
      return;
    }
    case Kind::object: {
      DepthGuard guard(kInRepr);
      out += v.as_object().repr();
      return;
    }
  }
}

void append_str(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::text:
      out += v.as_text();
      return;
    case Kind::mappingproxy: {
      // str() of a mapping view is str() of the mapping it shows.
      DepthGuard guard(kInRepr);
      append_dict(out, v.as_dict());
      return;
    }
    case Kind::date:
      out += datetime::isoformat(v.as_date());
      return;
    case Kind::datetime:
      out += datetime::str(v.as_datetime());
      return;
    case Kind::time:
      out += datetime::isoformat(v.as_time());
      return;
    case Kind::uuid:
      out += uuid::to_string(v.as_uuid());
      return;
    case Kind::decimal:
      out += v.as_decimal().str();
      return;
    case Kind::enum_member: {
      const EnumMember& m = v.as_enum();
      if (m.type->base() == EnumBase::str_enum || m.type->base() == EnumBase::int_enum) {
        append_str(out, m.value());
      } else {
        out += m.type->name();
        out.push_back('.');
        out += m.name();
      }
      return;
    }
    case Kind::object: {
      DepthGuard guard(kInRepr);
      out += v.as_object().str();
      return;
    }
    default:
      append_repr(out, v);
      return;
  }
}

namespace {

// Long texts are written into a per-thread buffer that keeps its room between
// calls, then copied out once: growing a fresh text of a megabyte costs more
// than writing it. A record's repr may call repr again: that inner call
// writes into a text of its own.
template <typename Append>
std::string write_text(const Value& v, Append&& append) {
  thread_local std::string scratch;
  thread_local bool busy = false;
  if (busy || !is_container(v.kind())) {
    std::string out;
    append(out, v);
    return out;
  }
  struct Release {
    ~Release() {
      busy = false;
      constexpr std::size_t kKeptRoom = std::size_t{4} << 20;
      if (scratch.capacity() > kKeptRoom) std::string().swap(scratch);
      scratch.clear();
    }
  } release;
  busy = true;
  scratch.clear();
  append(scratch, v);
  return std::string(scratch);
}

}  // namespace

std::string repr(const Value& v) {
  return write_text(v, [](std::string& out, const Value& x) { append_repr(out, x); });
}

std::string str(const Value& v) {
  if (v.is_text()) return v.as_text();
  return write_text(v, [](std::string& out, const Value& x) { append_str(out, x); });
}

// --- enumerations --------------------------------------------------------------

struct EnumType::Members {
  std::vector<std::string> names;
  std::vector<Value> values;
};

EnumType::EnumType(std::string name, EnumBase base, std::vector<std::pair<std::string, Value>> members,
                   std::string description)
    : name_(std::move(name)), base_(base), description_(std::move(description)),
      members_(std::make_unique<Members>()) {
  members_->names.reserve(members.size());
  members_->values.reserve(members.size());
  for (auto& [member_name, value] : members) {
    members_->names.push_back(std::move(member_name));
    members_->values.push_back(std::move(value));
  }
}

EnumType::~EnumType() = default;

std::size_t EnumType::size() const noexcept { return members_->names.size(); }

const std::string& EnumType::member_name(std::size_t index) const { return members_->names.at(index); }

const Value& EnumType::member_value(std::size_t index) const { return members_->values.at(index); }

std::optional<std::size_t> EnumType::find_value(const Value& value) const {
  if (value.is_enum() && value.as_enum().type == this) return value.as_enum().index;
  for (std::size_t i = 0; i < members_->values.size(); ++i) {
    if (members_->values[i] == value) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> EnumType::find_name(std::string_view name) const {
  for (std::size_t i = 0; i < members_->names.size(); ++i) {
    if (members_->names[i] == name) return i;
  }
  return std::nullopt;
}

const Value& EnumMember::value() const { return type->member_value(index); }

// --- records -------------------------------------------------------------------

std::vector<std::pair<std::string, Value>> Object::field_items() const { return {}; }

std::optional<Value> Object::get_attribute(std::string_view name) const {
  for (auto& [field, value] : field_items()) {
    if (field == name) return value;
  }
  return std::nullopt;
}

std::string Object::repr() const {
  std::string out = type_name();
  out.push_back('(');
  bool first = true;
  for (const auto& [field, value] : field_items()) {
    if (!first) out += ", ";
    first = false;
    out += field;
    out.push_back('=');
    append_repr(out, value);
  }
  out.push_back(')');
  return out;
}

std::string Object::str() const { return repr(); }

bool Object::equals(const Object& other) const {
  if (this == &other) return true;
  if (type_name() != other.type_name()) return false;
  const auto mine = field_items();
  const auto theirs = other.field_items();
  if (mine.size() != theirs.size()) return false;
  DepthGuard guard(kInComparison);
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (mine[i].first != theirs[i].first || !same_or_equal(mine[i].second, theirs[i].second)) return false;
  }
  return true;
}

Value Object::dump(const DumpOptions&) const {
  throw TypeError("'" + type_name() + "' object has no attribute 'model_dump'");
}

// --- Dict ------------------------------------------------------------------------

Dict::Dict() = default;

Dict::Dict(std::initializer_list<std::pair<Value, Value>> items) {
  for (const auto& [key, value] : items) set(key, value);
}

Dict::~Dict() = default;
Dict::Dict(const Dict&) = default;
Dict::Dict(Dict&&) noexcept = default;
Dict& Dict::operator=(const Dict&) = default;
Dict& Dict::operator=(Dict&&) noexcept = default;

void Dict::reserve(std::size_t n) {
  items_.reserve(n);
  hashes_.reserve(n);
}

void Dict::set(Value key, Value value) {
  const std::size_t h = hash(key);
  const auto found = index_find(hashes_, slots_, h, [&](std::size_t i) { return same_or_equal(items_[i].first, key); });
  if (found) {
    items_[*found].second = std::move(value);
    return;
  }
  items_.emplace_back(std::move(key), std::move(value));
  index_push(hashes_, slots_, h);
}

const Value* Dict::find(const Value& key) const {
  const std::size_t h = hash(key);
  const auto found = index_find(hashes_, slots_, h, [&](std::size_t i) { return same_or_equal(items_[i].first, key); });
  return found ? &items_[*found].second : nullptr;
}

const Value* Dict::find(std::string_view key) const {
  const auto found = index_find(hashes_, slots_, text_hash(key), [&](std::size_t i) {
    const std::string* text = text_of(items_[i].first);
    return text != nullptr && *text == key;
  });
  return found ? &items_[*found].second : nullptr;
}

bool Dict::erase(const Value& key) {
  const std::size_t h = hash(key);
  const auto found = index_find(hashes_, slots_, h, [&](std::size_t i) { return same_or_equal(items_[i].first, key); });
  if (!found) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(*found));
  hashes_.erase(hashes_.begin() + static_cast<std::ptrdiff_t>(*found));
  index_rebuild(hashes_, slots_);
  return true;
}

std::size_t Dict::size() const noexcept { return items_.size(); }

const std::vector<std::pair<Value, Value>>& Dict::items() const noexcept { return items_; }

// --- Set -------------------------------------------------------------------------

Set::Set() = default;

Set::Set(std::initializer_list<Value> items) {
  for (const Value& v : items) add(v);
}

Set::~Set() = default;
Set::Set(const Set&) = default;
Set::Set(Set&&) noexcept = default;
Set& Set::operator=(const Set&) = default;
Set& Set::operator=(Set&&) noexcept = default;

bool Set::add(Value v) {
  const std::size_t h = hash(v);
  if (index_find(hashes_, slots_, h, [&](std::size_t i) { return same_or_equal(items_[i], v); })) return false;
  items_.push_back(std::move(v));
  index_push(hashes_, slots_, h);
  return true;
}

bool Set::contains(const Value& v) const {
  const std::size_t h = hash(v);
  return index_find(hashes_, slots_, h, [&](std::size_t i) { return same_or_equal(items_[i], v); }).has_value();
}

std::size_t Set::size() const noexcept { return items_.size(); }

const std::vector<Value>& Set::items() const noexcept { return items_; }

}  // namespace core::utils::value
