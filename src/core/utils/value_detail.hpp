#pragma once

// The insides of values, dicts and sets, shared by the files that implement
// the value model (value.cpp and its value_*.cpp siblings) and by no one else:
// the heap payloads, the depth bound on walks over nested containers, and the
// small helpers those walks call on every element.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/keyed_hash.hpp"
#include "core/utils/value.hpp"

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

namespace detail {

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

}  // namespace detail

template <typename T, typename... Args>
Value ValueInternals::make(Kind kind, Args&&... args) {
  Value v;
  v.kind_ = kind;
  v.heap_ = std::make_shared<detail::HeapOf<T>>(std::forward<Args>(args)...);
  return v;
}

namespace detail {

inline constexpr int kMaxDepth = 1000;
inline thread_local int t_depth = 0;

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

inline constexpr const char* kInRepr = " while getting the repr of an object";
inline constexpr const char* kInComparison = " in comparison";
inline constexpr const char* kInHash = " while calling a Python object";

inline bool is_container(Kind k) noexcept {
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
inline const T& payload(const Value& v) noexcept {
  return static_cast<const HeapOf<T>*>(ValueInternals::heap(v))->data;
}

// Keyed, as Python salts its text hashes: a sender cannot choose texts that
// collide.
inline std::size_t text_hash(std::string_view text) { return static_cast<std::size_t>(keyed_hash::hash_bytes(text)); }

// The text a str-valued member stands for, or the text itself.
inline const std::string* text_of(const Value& v) {
  if (v.kind() == Kind::text) return &payload<std::string>(v);
  if (v.kind() == Kind::enum_member) {
    const EnumMember& m = v.as_enum();
    if ((m.type->base() == EnumBase::str_enum || m.type->base() == EnumBase::str_mixin) && m.value().is_text()) {
      return &m.value().as_text();
    }
  }
  return nullptr;
}

// Elements compare as Python's containers compare them: the same object is
// equal to itself even when it is a NaN.
inline bool same_or_equal(const Value& a, const Value& b) {
  const Heap* ha = ValueInternals::heap(a);
  if (ha != nullptr && ha == ValueInternals::heap(b)) return true;
  return a == b;
}

}  // namespace detail

}  // namespace core::utils::value
