// Python's `==` and `<` over values: numbers across their kinds, texts and
// their enumeration members, sequences, mappings and sets.

#include "core/utils/value.hpp"

#include <cmath>
#include <compare>
#include <limits>

#include "core/utils/value_detail.hpp"

namespace core::utils::value {

using namespace detail;

namespace {

// --- numbers -----------------------------------------------------------------

struct Number {
  // Tells which one of the fields below is meaningful; none marks a value that is not a number.
  // big and dec point into the Value they were read from, so a Number must not outlive it.
  enum Kind : std::uint8_t { none, small, large, floating, decimal } kind = none;
  std::int64_t i = 0;
  double f = 0;
  const BigInt* big = nullptr;
  const Decimal* dec = nullptr;
};

// Brings the numeric kinds to one form, so that comparing needs no knowledge of Value kinds. True
// becomes small 1, which is how it comes to equal 1 and 1.0.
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
      // An integer enumeration member counts as its value. Members of the other bases stay none,
      // even if their value is an integer.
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

// A missing result becomes unordered, which is neither equivalent nor less, so both == and < come
// out false.
std::partial_ordering order_of(std::optional<int> c) noexcept {
  return c ? order_of(*c) : std::partial_ordering::unordered;
}

// An int64 against a double, exactly.
std::partial_ordering compare_small_float(std::int64_t i, double f) noexcept {
  // Must come first: NaN fails both range tests below, and casting it to an integer is undefined.
  if (std::isnan(f)) return std::partial_ordering::unordered;
  // The bound is 2^63, exact as a double and one above the largest int64, hence >=. The lower
  // bound -2^63 is itself an int64, hence the strict < there. Past both tests the cast below is in
  // range.
  if (f >= 9223372036854775808.0) return std::partial_ordering::less;
  if (f < -9223372036854775808.0) return std::partial_ordering::greater;
  const double whole = std::trunc(f);
  const auto w = static_cast<std::int64_t>(whole);
  // Comparing as integers avoids rounding i to a double. For i = 9007199254740993 and f =
  // 9007199254740992.0, a conversion would make them equal; here w ends in 992 and i is greater.
  if (i != w) return i < w ? std::partial_ordering::less : std::partial_ordering::greater;
  // Matters only when the whole parts agree. 2 against 2.5 leaves 0.5, so i is less; -2 against
  // -2.5 leaves -0.5, so i is greater.
  const double fraction = f - whole;
  if (fraction > 0) return std::partial_ordering::less;
  if (fraction < 0) return std::partial_ordering::greater;
  return std::partial_ordering::equivalent;
}

// Turns the order of (b, a) into that of (a, b). Equivalent and unordered read the same both ways.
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
          // The decimal does the comparing, so its answer is about b against a and has to be
          // turned round. For 1 against Decimal(2) it says greater, and the result is less.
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
      // Here b is an integer or none. The swapped call has a case for each, so this recurses once
      // at most.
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
  // A pair with a non-number on either side ends here.
  return std::partial_ordering::unordered;
}

bool is_nan(const Number& n) noexcept {
  return (n.kind == Number::floating && std::isnan(n.f)) || (n.kind == Number::decimal && n.dec->is_nan());
}

// --- equality ----------------------------------------------------------------

bool equal_impl(const Value& a, const Value& b);

bool sequences_equal(const std::vector<Value>& a, const std::vector<Value>& b) {
  if (a.size() != b.size()) return false;
  // One guard per level of nested container, so that deep nesting raises RecursionError before the
  // stack runs out.
  DepthGuard guard(kInComparison);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_or_equal(a[i], b[i])) return false;
  }
  return true;
}

// Order of insertion plays no part. With equal sizes and distinct keys, finding each key of a in b
// is enough, with no second pass from b's side.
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
  // Numbers go first because they may be equal across kinds, which the switch on a's kind below
  // could not express. Once a is a number, b must be one too. NaN compares as unordered, so it is
  // not equal even to itself.
  if (na.kind != Number::none) {
    const Number nb = number_of(b);
    return nb.kind != Number::none && compare_numbers(na, nb) == std::partial_ordering::equivalent;
  }
  // Also ahead of the switch, so a text can equal an enumeration member although their kinds
  // differ.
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
      // The kinds must match: [1] is not equal to (1,), whereas dict and mappingproxy, or set and
      // frozenset, compare by content.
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
      // Members that are neither numbers nor texts match by the address of their type description
      // and their index, so two descriptions with the same name remain different types.
      return b.is_enum() && a.as_enum().type == b.as_enum().type && a.as_enum().index == b.as_enum().index;
    case Kind::object:
      // The left operand's equals() decides, so a record's rule has to cope with another record
      // type on the right.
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

// The first unequal pair decides; if there is none, the shorter sequence is less. So [1, 2] < [1,
// 3] and [1] < [1, 0].
bool sequence_less(const std::vector<Value>& a, const std::vector<Value>& b) {
  DepthGuard guard(kInComparison);
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Equality is tested first so that equal elements need no order: [None, 1] < [None, 2] passes
    // over the None pair and compares 1 with 2. An unequal pair without an order throws.
    if (!same_or_equal(a[i], b[i])) return less_impl(a[i], b[i]);
  }
  return a.size() < b.size();
}

// For sets, less means strictly contained in, so equal sizes fail at once. {1} and {2, 3} are not
// less either way round, so false does not imply greater or equal.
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
    // With a Decimal on either side, ordering against NaN throws. Between floats and integers
    // alone, NaN just gives false.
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
        // std::string compares its characters as unsigned, so byte 0x80 sorts after 0x7f.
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
  // Stands outside the same-kind switch because a set and a frozenset can be ordered against each
  // other.
  if (a.is_set() && b.is_set()) return proper_subset(a.as_set(), b.as_set());
  // Both operand orders give this one text, so it cannot come from not_supported(), which names
  // the operands as given.
  if ((a.kind() == Kind::date && b.kind() == Kind::datetime) ||
      (a.kind() == Kind::datetime && b.kind() == Kind::date)) {
    throw TypeError("can't compare datetime.datetime to datetime.date");
  }
  // What is left has no order: None, dicts, records, plain enumeration members, and mixed kinds
  // such as a list against a tuple.
  not_supported(a, b);
}

}  // namespace

// C++20 derives != from this operator, so it needs no definition of its own.
bool operator==(const Value& a, const Value& b) { return equal_impl(a, b); }

bool less(const Value& a, const Value& b) { return less_impl(a, b); }

}  // namespace core::utils::value
