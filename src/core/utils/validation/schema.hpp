/*
 * Converts dynamic values to typed C++ values and back through small types that are nested at
 * compile time. Scalar schemas hand their options to the validate_* functions, while containers,
 * optionals, unions and annotated types call the schemas they hold. Every call shares one Run,
 * which collects the entries and also carries the location path, the nesting depth and the count
 * of fields set; containers put path and depth back before they return. A false result means that
 * out must not be used. default_schema builds the matching schema from a C++ type alone.
 */
#pragma once

// Types of the validation layer: small literal objects ("schemas") that say
// how one C++ type is validated from a dynamic value and how it is dumped.
// Records pick them from their members' types (`default_schema<T>()`) or name
// them (`list_of(tagged<Part>("component_type"))`, `literal(K::shaft)`,
// `annotated(FloatSchema{}, before(&parse_float))`).
//
// Every schema S offers:
//   using value_type = T;
//   bool validate(Run&, const value::Value& in, T& out) const;  // entries into the run on failure
//   value::Value dump(const T&, const DumpContext&) const;       // Python or JSON mode
//   value::Value attribute(const T&) const;                      // the Python attribute value
//   std::string label() const;                                   // its tag in a smart union
//   bool exact(const value::Value& in) const;                    // in is exactly of this type
// Schemas hold no state; all are safe from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/utils/validation/enums.hpp"
#include "core/utils/validation/run.hpp"
#include "core/utils/validation/scalars.hpp"
#include "core/utils/value.hpp"

namespace core::utils::validation {

// How a dump is made; `exclude` names top-level fields.
struct DumpContext {
  // Turns UUIDs, dates, datetimes and enumeration members into JSON values instead of Python ones.
  // Containers do not read these flags but pass the whole context on to their inner schemas.
  bool json_mode = false;
  bool by_alias = false;
  bool exclude_none = false;
  bool exclude_unset = false;
  bool exclude_computed = false;
  // The dump is for `model_dump_json`: values of `Any` fields are left to
  // the JSON writer.
  bool for_text = false;
};

// An ordered mapping from text keys to values: a dict[str, V] field.
template <class V>
struct StrMap {
  // Kept in insertion order. Nothing here prevents a key from being added twice.
  std::vector<std::pair<std::string, V>> entries;
  // A linear search that returns the first match, or null. The pointer is good only until entries
  // is changed.
  const V* find(std::string_view key) const {
    for (const auto& [k, v] : entries)
      if (k == key) return &v;
    return nullptr;
  }
  std::size_t size() const noexcept { return entries.size(); }
  bool empty() const noexcept { return entries.empty(); }
  auto begin() const noexcept { return entries.begin(); }
  auto end() const noexcept { return entries.end(); }
  // Compares the vectors, so the same pairs in another order are not equal.
  friend bool operator==(const StrMap&, const StrMap&) = default;
};

class ModelRoot;
// R must be a complete class where this is tested, because std::is_base_of needs the definition of
// the derived type.
template <class R>
concept Record = std::is_base_of_v<ModelRoot, R> && requires { R::fields(); };

// Forward declarations of the record machinery (record.hpp).
template <class R>
bool validate_record(Run& run, const value::Value& in, R& out);
template <class R>
value::Value dump_record(const R& r, const DumpContext& c);

// Guard against input nested beyond what a record tree can need.
inline constexpr std::size_t kMaxDepth = 256;

// ---------------------------------------------------------------------------
// Scalars.
struct StrSchema {
  using value_type = std::string;
  StrOptions o{};
  // The with_* setters return a changed copy and leave the original alone, so they can be chained
  // and used in constant expressions.
  constexpr StrSchema with_strict(bool s = true) const { auto c = *this; c.o.strict = s; return c; }
  constexpr StrSchema with_min_length(std::size_t n) const { auto c = *this; c.o.min_length = n; return c; }
  constexpr StrSchema with_max_length(std::size_t n) const { auto c = *this; c.o.max_length = n; return c; }
  bool validate(Run& run, const value::Value& in, std::string& out) const { return validate_str(run, in, o, out); }
  value::Value dump(const std::string& v, const DumpContext&) const { return value::Value(v); }
  value::Value attribute(const std::string& v) const { return value::Value(v); }
  std::string label() const { return "str"; }
  // Looks at the kind only, not at the length bounds. A text that is too long is therefore still
  // exact, and a union finds out only when it validates.
  bool exact(const value::Value& in) const { return in.is_text(); }
};

// Values and bounds are int64; use BigIntSchema where larger integers must be kept.
struct IntSchema {
  using value_type = std::int64_t;
  IntOptions o{};
  constexpr IntSchema with_strict(bool s = true) const { auto c = *this; c.o.strict = s; return c; }
  constexpr IntSchema with_ge(std::int64_t v) const { auto c = *this; c.o.ge = v; return c; }
  constexpr IntSchema with_gt(std::int64_t v) const { auto c = *this; c.o.gt = v; return c; }
  constexpr IntSchema with_le(std::int64_t v) const { auto c = *this; c.o.le = v; return c; }
  constexpr IntSchema with_lt(std::int64_t v) const { auto c = *this; c.o.lt = v; return c; }
  bool validate(Run& run, const value::Value& in, std::int64_t& out) const { return validate_int(run, in, o, out); }
  value::Value dump(std::int64_t v, const DumpContext&) const { return value::Value(v); }
  value::Value attribute(std::int64_t v) const { return value::Value(v); }
  std::string label() const { return "int"; }
  // Also true for an integer beyond int64, which validate then refuses with int_parsing_size. In a
  // union such a value can still go to another member.
  bool exact(const value::Value& in) const { return in.is_int(); }
};

// Holds integers of any size, though its bounds are int64 and are widened for the comparison.
struct BigIntSchema {
  using value_type = value::BigInt;
  IntOptions o{};
  constexpr BigIntSchema with_strict(bool s = true) const { auto c = *this; c.o.strict = s; return c; }
  constexpr BigIntSchema with_ge(std::int64_t v) const { auto c = *this; c.o.ge = v; return c; }
  constexpr BigIntSchema with_gt(std::int64_t v) const { auto c = *this; c.o.gt = v; return c; }
  constexpr BigIntSchema with_le(std::int64_t v) const { auto c = *this; c.o.le = v; return c; }
  constexpr BigIntSchema with_lt(std::int64_t v) const { auto c = *this; c.o.lt = v; return c; }
  bool validate(Run& run, const value::Value& in, value::BigInt& out) const { return validate_bigint(run, in, o, out); }
  value::Value dump(const value::BigInt& v, const DumpContext&) const { return value::Value(v); }
  value::Value attribute(const value::BigInt& v) const { return value::Value(v); }
  // The same label as IntSchema, so a union holding both gives their entries the same tag.
  std::string label() const { return "int"; }
  bool exact(const value::Value& in) const { return in.is_int(); }
};

struct FloatSchema {
  using value_type = double;
  FloatOptions o{};
  constexpr FloatSchema with_strict(bool s = true) const { auto c = *this; c.o.strict = s; return c; }
  constexpr FloatSchema with_ge(double v) const { auto c = *this; c.o.ge = v; return c; }
  constexpr FloatSchema with_gt(double v) const { auto c = *this; c.o.gt = v; return c; }
  constexpr FloatSchema with_le(double v) const { auto c = *this; c.o.le = v; return c; }
  constexpr FloatSchema with_lt(double v) const { auto c = *this; c.o.lt = v; return c; }
  // With false, infinities and NaN are refused after reading, including those that were read from
  // text.
  constexpr FloatSchema with_allow_inf_nan(bool a) const { auto c = *this; c.o.allow_inf_nan = a; return c; }
  bool validate(Run& run, const value::Value& in, double& out) const { return validate_float(run, in, o, out); }
  value::Value dump(double v, const DumpContext&) const { return value::Value(v); }
  value::Value attribute(double v) const { return value::Value(v); }
  std::string label() const { return "float"; }
  // An integer is not exact here although validate accepts it. In a union of float and int, the
  // input 3 therefore becomes an int even when float is listed first.
  bool exact(const value::Value& in) const { return in.is_float(); }
};

struct BoolSchema {
  using value_type = bool;
  bool strict = false;
  constexpr BoolSchema with_strict(bool s = true) const { auto c = *this; c.strict = s; return c; }
  bool validate(Run& run, const value::Value& in, bool& out) const { return validate_bool(run, in, strict, out); }
  value::Value dump(bool v, const DumpContext&) const { return value::Value(v); }
  value::Value attribute(bool v) const { return value::Value(v); }
  std::string label() const { return "bool"; }
  bool exact(const value::Value& in) const { return in.is_bool(); }
};

struct UuidSchema {
  using value_type = value::Uuid;
  bool strict = false;
  constexpr UuidSchema with_strict(bool s = true) const { auto c = *this; c.strict = s; return c; }
  bool validate(Run& run, const value::Value& in, value::Uuid& out) const { return validate_uuid(run, in, strict, out); }
  // JSON mode gives the text form, Python mode keeps the UUID object; attribute below keeps the
  // object in both cases.
  value::Value dump(const value::Uuid& v, const DumpContext& c) const {
    return c.json_mode ? value::Value(uuid::to_string(v)) : value::Value(v);
  }
  value::Value attribute(const value::Uuid& v) const { return value::Value(v); }
  std::string label() const { return "uuid"; }
  bool exact(const value::Value& in) const { return in.kind() == value::Kind::uuid; }
};

struct DateTimeSchema {
  using value_type = value::DateTime;
  bool strict = false;
  constexpr DateTimeSchema with_strict(bool s = true) const { auto c = *this; c.strict = s; return c; }
  bool validate(Run& run, const value::Value& in, value::DateTime& out) const {
    return validate_datetime(run, in, strict, out);
  }
  value::Value dump(const value::DateTime& v, const DumpContext& c) const {
    return c.json_mode ? value::Value(datetime_json_text(v)) : value::Value(v);
  }
  value::Value attribute(const value::DateTime& v) const { return value::Value(v); }
  std::string label() const { return "datetime"; }
  bool exact(const value::Value& in) const { return in.kind() == value::Kind::datetime; }
};

struct DateSchema {
  using value_type = value::Date;
  bool strict = false;
  constexpr DateSchema with_strict(bool s = true) const { auto c = *this; c.strict = s; return c; }
  bool validate(Run& run, const value::Value& in, value::Date& out) const { return validate_date(run, in, strict, out); }
  value::Value dump(const value::Date& v, const DumpContext& c) const {
    return c.json_mode ? value::Value(date_json_text(v)) : value::Value(v);
  }
  value::Value attribute(const value::Date& v) const { return value::Value(v); }
  std::string label() const { return "date"; }
  // Dates and datetimes have separate kinds, so a union of the two first tries the member whose
  // kind the input has.
  bool exact(const value::Value& in) const { return in.kind() == value::Kind::date; }
};

// Any value, kept as given.
struct AnySchema {
  using value_type = value::Value;
  bool validate(Run&, const value::Value& in, value::Value& out) const {
    out = in;
    return true;
  }
  value::Value dump(const value::Value& v, const DumpContext& c) const;
  value::Value attribute(const value::Value& v) const { return v; }
  std::string label() const { return "any"; }
  // Always exact, so in a union this member takes whatever no earlier member took as exact. In a
  // union of int and any, the text "5" stays a text, because the lenient int reading is never
  // reached.
  bool exact(const value::Value&) const { return true; }
};

template <StrEnum E>
struct EnumSchema {
  using value_type = E;
  bool strict = false;
  constexpr EnumSchema with_strict(bool s = true) const { auto c = *this; c.strict = s; return c; }
  bool validate(Run& run, const value::Value& in, E& out) const {
    std::size_t index = 0;
    // validate_enum reports the member by its position in the enumeration type, which enum_at
    // turns back into E. On failure out keeps its old value.
    if (!validate_enum(run, in, enum_type<E>(), strict, index)) return false;
    out = enum_at<E>(index);
    return true;
  }
  value::Value dump(E v, const DumpContext& c) const {
    return c.json_mode ? enum_text_value(v) : enum_value(v);
  }
  value::Value attribute(E v) const { return enum_value(v); }
  std::string label() const {
    const auto base = detail::enum_base<E>();
    // Every base other than int_enum and plain gets the "str-enum[" prefix.
    const char* prefix = base == value::EnumBase::int_enum ? "int-enum[" : base == value::EnumBase::plain ? "enum[" : "str-enum[";
    return prefix + std::string(str_enum_traits<E>::name) + "]";
  }
  // Compares the address of the type object, so a member of another enumeration is not exact even
  // if its text is the same.
  bool exact(const value::Value& in) const { return in.is_enum() && in.as_enum().type == &enum_type<E>(); }
};

// A one-member Literal: an enumeration member, or an integer.
template <class T>
struct LiteralSchema {
  using value_type = T;
  T expected;
  value::Value expected_value() const {
    if constexpr (StrEnum<T>)
      return enum_value(expected);
    else
      return value::Value(expected);
  }
  // Stores the expected value and not the input, so however the input was written, out holds the
  // literal itself.
  bool validate(Run& run, const value::Value& in, T& out) const {
    if (!validate_literal(run, in, expected_value())) return false;
    out = expected;
    return true;
  }
  value::Value dump(const T& v, const DumpContext& c) const {
    if constexpr (StrEnum<T>)
      return c.json_mode ? enum_text_value(v) : enum_value(v);
    else
      return value::Value(v);
  }
  value::Value attribute(const T& v) const {
    if constexpr (StrEnum<T>)
      return enum_value(v);
    else
      return value::Value(v);
  }
  // The tag text of a tagged-union member: the value's text.
  std::string tag_text() const {
    if constexpr (StrEnum<T>)
      return std::string(enum_text(expected));
    else
      return value::str(value::Value(expected));
  }
  std::string label() const { return "literal[" + expected_repr(expected_value()) + "]"; }
  // Tests the kind and not the value. In a union of several literals each one may count as exact,
  // and validate then decides which one matches.
  bool exact(const value::Value& in) const {
    if constexpr (StrEnum<T>)
      return in.is_enum();
    else
      return in.is_int();
  }
};

template <class T>
constexpr LiteralSchema<T> literal(T v) {
  // T comes from the argument and is also the value type, so a std::int64_t field needs a
  // std::int64_t argument; a bare literal(3) would give int.
  return LiteralSchema<T>{v};
}

// ---------------------------------------------------------------------------
// Containers.
template <class S>
struct OptionalSchema {
  using value_type = std::optional<typename S::value_type>;
  S inner;
  constexpr auto with_strict(bool s = true) const { return OptionalSchema{inner.with_strict(s)}; }
  // The setters below change the inner schema and wrap the result again. They compile only if the
  // inner schema has the same setter, which the compiler checks when one is called: with_ge works
  // on an optional int but not on an optional string.
  constexpr auto with_ge(auto v) const { return make(inner.with_ge(v)); }
  constexpr auto with_gt(auto v) const { return make(inner.with_gt(v)); }
  constexpr auto with_le(auto v) const { return make(inner.with_le(v)); }
  constexpr auto with_lt(auto v) const { return make(inner.with_lt(v)); }
  constexpr auto with_allow_inf_nan(bool a) const { return make(inner.with_allow_inf_nan(a)); }
  constexpr auto with_min_length(std::size_t n) const { return make(inner.with_min_length(n)); }
  constexpr auto with_max_length(std::size_t n) const { return make(inner.with_max_length(n)); }
  template <class S2>
  static constexpr OptionalSchema<S2> make(S2 s) {
    return OptionalSchema<S2>{s};
  }
  // Null succeeds without asking the inner schema. Other input is read into a fresh value first,
  // so a failure leaves out as it was.
  bool validate(Run& run, const value::Value& in, value_type& out) const {
    if (in.is_none()) {
      out.reset();
      return true;
    }
    typename S::value_type v{};
    if (!inner.validate(run, in, v)) return false;
    out = std::move(v);
    return true;
  }
  value::Value dump(const value_type& v, const DumpContext& c) const { return v ? inner.dump(*v, c) : value::Value(); }
  value::Value attribute(const value_type& v) const { return v ? inner.attribute(*v) : value::Value(); }
  std::string label() const { return "nullable[" + inner.label() + "]"; }
  // Null counts as exact, so a union hands null to its first nullable member before it tries any
  // conversion.
  bool exact(const value::Value& in) const { return in.is_none() || inner.exact(in); }
};

template <class S>
constexpr OptionalSchema<S> optional_of(S s) {
  return OptionalSchema<S>{s};
}

// A value that must be given and must not be null, held in an optional
// member: a field declared again over an optional base member (a parent key
// a derived record demands). Null is refused as the inner type refuses it
// (`uuid_type` for a UUID); a member emptied later by C++ code dumps as null.
template <class S>
struct RequiredSchema {
  using value_type = std::optional<typename S::value_type>;
  S inner;
  // Has no null test, which is the difference from OptionalSchema: null goes to the inner schema,
  // and that one refuses it with its own entry. An inner AnySchema accepts null, so it would not
  // enforce the rule.
  bool validate(Run& run, const value::Value& in, value_type& out) const {
    typename S::value_type v{};
    if (!inner.validate(run, in, v)) return false;
    out = std::move(v);
    return true;
  }
  value::Value dump(const value_type& v, const DumpContext& c) const { return v ? inner.dump(*v, c) : value::Value(); }
  value::Value attribute(const value_type& v) const { return v ? inner.attribute(*v) : value::Value(); }
  // The plain inner label without "nullable[", since null is not offered as a choice.
  std::string label() const { return inner.label(); }
  bool exact(const value::Value& in) const { return inner.exact(in); }
};

template <class S>
constexpr RequiredSchema<S> required_of(S s) {
  return RequiredSchema<S>{s};
}

// Items go through the inner schema one by one, and one bad item fails the list while the rest are
// still checked. The result is dumped as a list even when the input was a tuple or set.
template <class S>
struct ListSchema {
  using value_type = std::vector<typename S::value_type>;
  S inner;
  bool strict = false;
  std::optional<std::size_t> min_length, max_length;
  // Applies to the list itself and not to its items. With strict set, a tuple is refused, but
  // ["1"] still reads as [1] for list_of(IntSchema{}).
  constexpr ListSchema with_strict(bool s = true) const { auto c = *this; c.strict = s; return c; }
  constexpr ListSchema with_min_length(std::size_t n) const { auto c = *this; c.min_length = n; return c; }
  constexpr ListSchema with_max_length(std::size_t n) const { auto c = *this; c.max_length = n; return c; }

  bool validate(Run& run, const value::Value& in, value_type& out) const {
    const std::vector<value::Value>* items = nullptr;
    // Keeps the items of a set alive while `items` points at them, so it must be declared outside
    // the branch that fills it.
    std::vector<value::Value> set_items;
    // Strict mode and JSON accept only a list; tuples and sets need lax Python input.
    if (in.is_list() || (!strict && !run.json() && in.is_tuple())) {
      items = &in.as_sequence();
    } else if (!strict && !run.json() && in.is_set()) {
      set_items = in.as_set().items();
      items = &set_items;
    } else {
      run.fail("list_type", in);
      return false;
    }
    // Checked on the input before any item is validated, so an oversized list costs no item work
    // and yields a single entry.
    if (max_length && items->size() > *max_length) {
      run.fail("too_long", in,
               {{"field_type", value::Value("List")},
                {"max_length", value::Value(static_cast<std::int64_t>(*max_length))},
                {"actual_length", value::Value(static_cast<std::int64_t>(items->size()))}});
      return false;
    }
    // The counter covers the lists and dicts now open on the way down. With 256 already open, one
    // more is refused with recursion_loop. Each way out below takes its level off again; otherwise
    // later siblings would start too deep.
    if (++run.depth > kMaxDepth) {
      --run.depth;
      run.fail("recursion_loop", in);
      return false;
    }
    out.clear();
    out.reserve(items->size());
    bool ok = true;
    for (std::size_t i = 0; i < items->size(); ++i) {
      // Puts the index on the location path for this iteration, so entries from the inner schema
      // name the item they belong to.
      LocGuard g(run, static_cast<std::int64_t>(i));
      typename S::value_type v{};
      if (inner.validate(run, (*items)[i], v))
        out.push_back(std::move(v));
      else
        ok = false;
    }
    --run.depth;
    // Returns before the minimum is checked, so a list with bad items reports those and never
    // too_short as well.
    if (!ok) return false;
    if (min_length && out.size() < *min_length) {
      run.fail("too_short", in,
               {{"field_type", value::Value("List")},
                {"min_length", value::Value(static_cast<std::int64_t>(*min_length))},
                {"actual_length", value::Value(static_cast<std::int64_t>(out.size()))}});
      return false;
    }
    return true;
  }
  value::Value dump(const value_type& v, const DumpContext& c) const {
    std::vector<value::Value> items;
    items.reserve(v.size());
    for (const auto& x : v) items.push_back(inner.dump(x, c));
    return value::Value::list(std::move(items));
  }
  value::Value attribute(const value_type& v) const {
    std::vector<value::Value> items;
    items.reserve(v.size());
    for (const auto& x : v) items.push_back(inner.attribute(x));
    return value::Value::list(std::move(items));
  }
  std::string label() const { return "list[" + inner.label() + "]"; }
  // Does not look at the items. In a union of list[int] and list[str], ["1"] is exact for the
  // first member, which reads it as [1]; ["a"] fails there and goes on to the second.
  bool exact(const value::Value& in) const { return in.is_list(); }
};

template <class S>
constexpr ListSchema<S> list_of(S s) {
  return ListSchema<S>{s, false, std::nullopt, std::nullopt};
}

// dict[str, V].
template <class S>
struct DictSchema {
  using value_type = StrMap<typename S::value_type>;
  S inner;
  // Keeps the order of the input and, like the list, goes on after a bad key or value so that all
  // problems are reported together.
  bool validate(Run& run, const value::Value& in, value_type& out) const {
    if (!in.is_mapping()) {
      run.fail("dict_type", in);
      return false;
    }
    if (++run.depth > kMaxDepth) {
      --run.depth;
      run.fail("recursion_loop", in);
      return false;
    }
    out.entries.clear();
    bool ok = true;
    for (const auto& [k, v] : in.as_dict()) {
      std::string key;
      if (k.is_text()) {
        key = k.as_text();
      } else {
        // The path of a bad key is the key itself followed by "[key]", so two pushes need two
        // pops. Small integers stay numbers in the path; other keys are turned into text, and
        // since that text is a temporary it goes through push_owned.
        if (k.is_int() && !k.is_big_int())
          run.push(k.as_int());
        else
          run.push_owned(value::str(k));
        run.push(std::string_view("[key]"));
        run.fail("string_type", k);
        run.pop();
        run.pop();
        ok = false;
        // Skips the value too: an entry with a bad key gets only the key's error.
        continue;
      }
      // Takes the text from k and not from `key`, because `key` is moved into the entry while the
      // guard still exists.
      LocGuard g(run, k.as_text());
      typename S::value_type x{};
      if (inner.validate(run, v, x))
        out.entries.emplace_back(std::move(key), std::move(x));
      else
        ok = false;
    }
    --run.depth;
    return ok;
  }
  value::Value dump(const value_type& v, const DumpContext& c) const {
    value::Dict d;
    for (const auto& [k, x] : v.entries) d.set(value::Value(k), inner.dump(x, c));
    return value::Value::dict(std::move(d));
  }
  value::Value attribute(const value_type& v) const {
    value::Dict d;
    for (const auto& [k, x] : v.entries) d.set(value::Value(k), inner.attribute(x));
    return value::Value::dict(std::move(d));
  }
  std::string label() const { return "dict[str," + inner.label() + "]"; }
  bool exact(const value::Value& in) const { return in.is_dict(); }
};

template <class S>
constexpr DictSchema<S> dict_of(S s) {
  return DictSchema<S>{s};
}

// A nested record.
template <class R>
struct ModelSchema {
  using value_type = R;
  bool validate(Run& run, const value::Value& in, R& out) const { return validate_record(run, in, out); }
  value::Value dump(const R& v, const DumpContext& c) const { return dump_record(v, c); }
  // Copies the record into a new shared object, so later changes to v do not show in the
  // attribute.
  value::Value attribute(const R& v) const { return value::Value(std::shared_ptr<const value::Object>(std::make_shared<R>(v))); }
  std::string label() const { return std::string(R::model_name); }
  // dynamic_cast also accepts records derived from R. In a union, a base record listed before its
  // derived one is therefore tried first for a derived object.
  bool exact(const value::Value& in) const { return in.is_object() && dynamic_cast<const R*>(&in.as_object()); }
};

// ---------------------------------------------------------------------------
// A smart union, as pydantic's smart mode: the first member the input is
// exactly of; else each member is tried, strictly and then leniently, and of
// those that succeed the best wins: more fields set by records (nested ones
// included) where both set fields, else strict before lenient, else the
// earlier. The union passes the winner's count of fields on.
template <class... Ss>
struct UnionSchema {
  using value_type = std::variant<typename Ss::value_type...>;
  std::tuple<Ss...> members;

  // Works in two rounds. The first takes the first member that is exact and also validates; the
  // second tries every member and compares the successes. If none succeeds, the entries of the
  // lenient attempts stay in the run, each under its member's label.
  bool validate(Run& run, const value::Value& in, value_type& out) const {
    bool done = false;
    // Saved because records inside the members change this count, and a failed attempt must not
    // leave its share behind.
    const std::optional<std::size_t> outer_count = run.fields_set_count;
    // Exact kind.
    for_each([&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      if (done) return;
      const auto& s = std::get<I>(members);
      if (!s.exact(in)) return;
      const std::size_t mark = run.error_count();
      typename std::tuple_element_t<I, std::tuple<Ss...>>::value_type v{};
      // Uses the member as declared, not made strict. On success the count is left as the member
      // leaves it, so its fields reach the enclosing record directly.
      if (s.validate(run, in, v)) {
        out.template emplace<I>(std::move(v));
        done = true;
      } else {
        // Removes the entries of the failed attempt, so the second round starts as if it had not
        // happened.
        run.truncate(mark);
        run.fields_set_count = outer_count;
      }
    });
    if (done) return true;
    const std::size_t mark = run.error_count();
    bool found = false, best_strict = false;
    std::optional<std::size_t> best_count;
    for_each([&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      // Nothing later beats a strict success that set no record's fields.
      if (found && best_strict && !best_count) return;
      typename std::tuple_element_t<I, std::tuple<Ss...>>::value_type v{};
      bool strict = true, ok = false;
      for (int pass = 0; pass < 2 && !ok; ++pass) {
        // The strict copy runs first and the declared schema only if that fails, so `strict`
        // records which pass succeeded. A schema declared strict simply runs the same way twice.
        const auto s = pass == 0 ? strict_of(std::get<I>(members)) : std::get<I>(members);
        const std::size_t before = run.error_count();
        const std::string tag = s.label();
        // Emptied before each attempt, so the count read afterwards belongs to this attempt alone.
        run.fields_set_count.reset();
        run.push(std::string_view(tag));
        ok = s.validate(run, in, v);
        run.pop();
        strict = pass == 0;
        // Lax entries are the ones reported, and only while nothing succeeded.
        if (ok || pass == 0 || found) run.truncate(before);
      }
      if (!ok) return;
      const std::optional<std::size_t> count = run.fields_set_count;
      // Say the best so far is strict with 2 fields set. A lenient success with 3 fields replaces
      // it, one with 2 does not. If either side has no count, only strictness decides, and a full
      // tie keeps the earlier member.
      const bool better = !found || (best_count && count && *best_count != *count ? *best_count < *count
                                                                                   : !best_strict && strict);
      if (!better) return;
      // The first success drops the lenient entries that the members before it left behind; from
      // then on each attempt clears its own.
      if (!found) run.truncate(mark);
      found = true;
      best_strict = strict;
      best_count = count;
      out.template emplace<I>(std::move(v));
    });
    // Puts back the outer count and adds only the winner's, so fields set by losing members do not
    // influence an enclosing union.
    run.fields_set_count = outer_count;
    if (found && best_count) run.add_fields_set(*best_count);
    return found;
  }
  value::Value dump(const value_type& v, const DumpContext& c) const {
    return visit_index(v, [&](const auto& s, const auto& x) { return s.dump(x, c); });
  }
  value::Value attribute(const value_type& v) const {
    return visit_index(v, [&](const auto& s, const auto& x) { return s.attribute(x); });
  }
  std::string label() const {
    std::string out = "union[";
    bool first = true;
    for_each([&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      if (!first) out += ",";
      first = false;
      out += std::get<I>(members).label();
    });
    return out + "]";
  }
  // Lets a union nested in another one count as exact when one of its own members is.
  bool exact(const value::Value& in) const {
    bool any = false;
    for_each([&]<std::size_t I>(std::integral_constant<std::size_t, I>) { any = any || std::get<I>(members).exact(in); });
    return any;
  }

 private:
  template <class F>
  static void for_each(F&& f) {
    // The comma fold runs f for index 0, 1, 2 and so on, and the rule that the earlier member wins
    // depends on this order. A fold cannot be left early, which is why the callers return at once
    // when they are done.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (f.template operator()<I>(std::integral_constant<std::size_t, I>{}), ...);
    }(std::index_sequence_for<Ss...>{});
  }
  // Schemas without with_strict, such as ModelSchema and DictSchema, come back unchanged. If they
  // succeed in the first pass they count as strict; if they fail, the second pass repeats the work
  // to produce the entries that are kept.
  template <class S>
  static S strict_of(const S& s) {
    if constexpr (requires { s.with_strict(true); })
      return s.with_strict(true);
    else
      return s;
  }
  template <class F>
  value::Value visit_index(const value_type& v, F&& f) const {
    value::Value result;
    for_each([&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      // Matches by index and not by type, so a variant may hold the same type twice, with a
      // different schema for each.
      if (v.index() == I) result = f(std::get<I>(members), std::get<I>(v));
    });
    return result;
  }
};

// The argument order is both the priority and the order of the alternatives, so it must match the
// std::variant of the field.
template <class... Ss>
constexpr UnionSchema<Ss...> union_of(Ss... s) {
  return UnionSchema<Ss...>{std::tuple<Ss...>{s...}};
}

// ---------------------------------------------------------------------------
// A value type: a base type with a step before it (raw input to new input)
// and a step after it (validated value to stored value). Each step may take
// the `ValidationInfo` as second argument, and fails by throwing ValueError
// or ValidationError.
struct NoStep {};

// The steps are stored as types, so an unused one is NoStep and its branch is not compiled. Dumps
// skip both steps and show the stored value as the inner schema writes it.
template <class S, class Before = NoStep, class After = NoStep>
struct AnnotatedSchema {
  using value_type = typename S::value_type;
  S inner;
  Before before{};
  After after{};

  constexpr auto with_strict(bool s = true) const { return make(inner.with_strict(s)); }
  constexpr auto with_ge(auto v) const { return make(inner.with_ge(v)); }
  constexpr auto with_gt(auto v) const { return make(inner.with_gt(v)); }
  constexpr auto with_le(auto v) const { return make(inner.with_le(v)); }
  constexpr auto with_lt(auto v) const { return make(inner.with_lt(v)); }
  constexpr auto with_allow_inf_nan(bool a) const { return make(inner.with_allow_inf_nan(a)); }
  constexpr auto with_min_length(std::size_t n) const { return make(inner.with_min_length(n)); }
  constexpr auto with_max_length(std::size_t n) const { return make(inner.with_max_length(n)); }
  // Changing the inner schema can change its type, so the wrapper is built anew, and both steps
  // are copied over to keep them in force.
  template <class S2>
  constexpr AnnotatedSchema<S2, Before, After> make(S2 s) const {
    return AnnotatedSchema<S2, Before, After>{s, before, after};
  }

  bool validate(Run& run, const value::Value& in, value_type& out) const {
    const ValidationInfo info(run, run.field_name());
    if constexpr (!std::is_same_v<Before, NoStep>) {
      value::Value changed;
      if (!guarded(run, in, [&] {
            // A step that can take the info gets it, even if it could also be called with the
            // value alone.
            if constexpr (std::is_invocable_v<const Before&, const value::Value&, const ValidationInfo&>)
              changed = before(in, info);
            else
              changed = before(in);
          }))
        return false;
      // Passes both forms on. If a before step turns "5mm" into "5" and the inner bound is le 3,
      // the bound's entry shows "5", while a failing after step shows "5mm".
      return validate_after(run, changed, in, out, info);
    } else {
      return validate_after(run, in, in, out, info);
    }
  }
  value::Value dump(const value_type& v, const DumpContext& c) const { return inner.dump(v, c); }
  value::Value attribute(const value_type& v) const { return inner.attribute(v); }
  std::string label() const {
    // With both steps present only the before step is named, because this return comes first.
    if constexpr (!std::is_same_v<Before, NoStep>) return "function-before[" + inner.label() + "]";
    if constexpr (!std::is_same_v<After, NoStep>) return "function-after[" + inner.label() + "]";
    return inner.label();
  }
  // Judges the raw input, before the before step has run. A text that the step would turn into a
  // float is therefore not exact for a float schema.
  bool exact(const value::Value& in) const { return inner.exact(in); }

 private:
  // Entries of the inner type show the input it got; those of the after
  // step the raw input of this type, as pydantic's after-validators do.
  bool validate_after(Run& run, const value::Value& in, const value::Value& raw, value_type& out,
                      const ValidationInfo& info) const {
    // The after step runs only on a value that has passed the inner type and its bounds; its own
    // result is not checked against them again.
    if (!inner.validate(run, in, out)) return false;
    if constexpr (!std::is_same_v<After, NoStep>) {
      return guarded(run, raw, [&] {
        if constexpr (std::is_invocable_v<const After&, value_type&&, const ValidationInfo&>)
          out = after(std::move(out), info);
        else
          out = after(std::move(out));
      });
    }
    return true;
  }
};

// A wrapper that carries a function and marks it as a before step. Without it and AfterStep, the
// overloads of annotated could not tell which side a function belongs to.
template <class F>
struct BeforeStep {
  F f;
};
template <class F>
struct AfterStep {
  F f;
};
template <class F>
constexpr BeforeStep<F> before(F f) {
  return {f};
}
template <class F>
constexpr AfterStep<F> after(F f) {
  return {f};
}

template <class S>
constexpr AnnotatedSchema<S> annotated(S s) {
  return AnnotatedSchema<S>{s, {}, {}};
}
template <class S, class F>
constexpr AnnotatedSchema<S, F> annotated(S s, BeforeStep<F> b) {
  return AnnotatedSchema<S, F>{s, b.f, {}};
}
template <class S, class F>
constexpr AnnotatedSchema<S, NoStep, F> annotated(S s, AfterStep<F> a) {
  return AnnotatedSchema<S, NoStep, F>{s, {}, a.f};
}
template <class S, class F, class G>
constexpr AnnotatedSchema<S, F, G> annotated(S s, BeforeStep<F> b, AfterStep<G> a) {
  return AnnotatedSchema<S, F, G>{s, b.f, a.f};
}
// One more after step on a value type.
template <class S, class F>
constexpr AnnotatedSchema<S, NoStep, F> then(S s, F f) {
  // Wraps s as a whole, so steps it already has run first: then(annotated(s, after(f)), g) applies
  // f and afterwards g.
  return AnnotatedSchema<S, NoStep, F>{s, {}, f};
}

// ---------------------------------------------------------------------------
// The default schema of a C++ type.
template <class T>
struct is_optional : std::false_type {};
// These traits match the plain type only; a const or reference version falls back to false.
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_strmap : std::false_type {};
template <class T>
struct is_strmap<StrMap<T>> : std::true_type {};
template <class T>
struct is_variant : std::false_type {};
template <class... T>
struct is_variant<std::variant<T...>> : std::true_type {};

// Declared ahead because variant_schema calls it for each alternative, while the definition below
// calls variant_schema in turn.
template <class T>
constexpr auto default_schema();

namespace detail {
// The pointer is there only to deduce the alternatives; it is null and never read. The schemas
// follow the order of the variant, as union_of needs.
template <class... Ts>
constexpr auto variant_schema(std::variant<Ts...>*) {
  return union_of(default_schema<Ts>()...);
}
}  // namespace detail

// Recurses through optionals, vectors, maps and variants: std::vector<std::optional<double>> gives
// a ListSchema of an OptionalSchema of a FloatSchema. Types must match exactly, so float finds no
// schema. The final assertion depends on T, so it fires only for a type that no branch took.
template <class T>
constexpr auto default_schema() {
  if constexpr (std::is_same_v<T, std::string>)
    return StrSchema{};
  else if constexpr (std::is_same_v<T, bool>)
    return BoolSchema{};
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return IntSchema{};
  else if constexpr (std::is_same_v<T, double>)
    return FloatSchema{};
  else if constexpr (std::is_same_v<T, value::BigInt>)
    return BigIntSchema{};
  else if constexpr (std::is_same_v<T, value::Uuid>)
    return UuidSchema{};
  else if constexpr (std::is_same_v<T, value::DateTime>)
    return DateTimeSchema{};
  else if constexpr (std::is_same_v<T, value::Date>)
    return DateSchema{};
  else if constexpr (std::is_same_v<T, value::Value>)
    return AnySchema{};
  else if constexpr (StrEnum<T>)
    return EnumSchema<T>{};
  else if constexpr (is_optional<T>::value)
    return optional_of(default_schema<typename T::value_type>());
  else if constexpr (is_vector<T>::value)
    return list_of(default_schema<typename T::value_type>());
  else if constexpr (is_strmap<T>::value)
    return dict_of(default_schema<std::remove_cvref_t<decltype(std::declval<T>().entries[0].second)>>());
  else if constexpr (is_variant<T>::value)
    return detail::variant_schema(static_cast<T*>(nullptr));
  else if constexpr (Record<T>)
    return ModelSchema<T>{};
  else
    static_assert(sizeof(T) == 0, "no validation schema for this type");
}

}  // namespace core::utils::validation
