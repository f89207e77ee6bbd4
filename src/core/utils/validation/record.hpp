#pragma once

// Validated records: one C++ struct per record, with one static declaration
// of its fields read by templates (no per-record map, no per-field heap
// dispatch, no exception on the success path):
//
//   struct Item : Model<Item> {
//     static constexpr std::string_view model_name = "Item";
//     static constexpr Config config{.extra = Extra::forbid};
//     std::string id;
//     std::optional<std::int64_t> qty;
//     static constexpr auto fields() {
//       return std::tuple{field("id", &Item::id).max_length(10),
//                         field("qty", &Item::qty).ge(0).default_none()};
//     }
//   };
//
// A derived record derives from Model<Derived, Base> and appends to its
// base's declaration: `std::tuple_cat(Base::fields(), std::tuple{...})`. A
// field declared again keeps its inherited place and is replaced whole (a
// C++ member of another type may shadow the base's; the base's member then
// stays unused). Each record names itself (`model_name`). Besides fields, the
// declaration may hold `before_validator(f)` / `after_validator(f)` of the
// whole record, `field_validator("name", f, Mode)`, and `computed("name",
// &R::fn)`. Configuration: unknown keys ignored (default) or forbidden,
// frozen.
//
// Validation (`model_validate` from a value, `model_validate_json` from
// text, `construct` from keywords, `model_validate_attributes` from an
// object's attributes) returns a complete record or throws one
// ValidationError holding every entry; the validation context reaches every
// validator. Records are values: they implement `value::Object` (repr
// "Name(field=value, ...)", equality with records of their type, hashing
// when frozen) and dump in Python or JSON mode.
//
// Types other than records validate through `validate_as(schema, value)`
// (pydantic's TypeAdapter). Value types are schemas with steps:
//   constexpr auto ParsedFloat = annotated(FloatSchema{}, before(&parse_float));
//   field("weight_gr", &Spec::weight_gr, then(ParsedFloat, weight_range))
//
// "Frozen" refuses `set_field` (frozen_instance) and makes records hashable;
// C++ code that writes a member directly is not stopped.
//
// Records are plain values: distinct records may be used from any threads,
// one record read from many.

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "core/utils/validation/errors.hpp"
#include "core/utils/validation/json_io.hpp"
#include "core/utils/validation/run.hpp"
#include "core/utils/validation/schema.hpp"
#include "core/utils/value.hpp"

namespace core::utils::validation {

enum class Extra : std::uint8_t { ignore, forbid };

struct Config {
  Extra extra = Extra::ignore;
  bool frozen = false;
};

struct ValidateOptions {
  // The validation context handed to every validator; nullptr for none.
  const value::Value* context = nullptr;
};

struct DumpOptions {
  bool json_mode = false;
  bool by_alias = false;
  bool exclude_none = false;
  bool exclude_unset = false;
  bool exclude_computed = false;
  // Top-level fields (or computed fields) left out.
  std::vector<std::string> exclude{};
};

// The common base of all records.
class ModelRoot : public value::Object {
 public:
  value::ObjectKind object_kind() const override { return value::ObjectKind::contract; }
  // Bit i: field i (declaration order) was supplied by the input.
  std::uint64_t fields_set_bits = 0;
};

// ---------------------------------------------------------------------------
// Declarations.
struct NoDefault {};
template <class T>
struct DefaultValue {
  T v;
};
// default_none(): value-initialisable like every other default, as a
// field's `def{}` needs (std::nullopt_t alone has no default constructor).
template <>
struct DefaultValue<std::nullopt_t> {
  std::nullopt_t v = std::nullopt;
};
template <class F>
struct DefaultFactory {
  F f;
};
struct DefaultEmpty {};

template <class Owner, class M, class S, class D = NoDefault>
struct FieldDecl {
  static constexpr int decl_kind = 0;
  using owner_type = Owner;
  using member_type = M;
  using schema_type = S;
  std::string_view name;
  M Owner::*member;
  S schema;
  D def{};
  std::string_view alias{};

  constexpr std::string_view key() const { return alias.empty() ? name : alias; }
  static constexpr bool has_default = !std::is_same_v<D, NoDefault>;

  template <class S2>
  constexpr FieldDecl<Owner, M, S2, D> with_schema(S2 s) const {
    static_assert(std::is_same_v<typename S2::value_type, M>, "the schema's type must be the member's type");
    return {name, member, s, def, alias};
  }
  template <class D2>
  constexpr FieldDecl<Owner, M, S, D2> with_default(D2 d) const {
    return {name, member, schema, d, alias};
  }
  constexpr auto strict(bool s = true) const { return with_schema(schema.with_strict(s)); }
  constexpr auto ge(auto v) const { return with_schema(schema.with_ge(v)); }
  constexpr auto gt(auto v) const { return with_schema(schema.with_gt(v)); }
  constexpr auto le(auto v) const { return with_schema(schema.with_le(v)); }
  constexpr auto lt(auto v) const { return with_schema(schema.with_lt(v)); }
  constexpr auto min_length(std::size_t n) const { return with_schema(schema.with_min_length(n)); }
  constexpr auto max_length(std::size_t n) const { return with_schema(schema.with_max_length(n)); }
  constexpr auto allow_inf_nan(bool a) const { return with_schema(schema.with_allow_inf_nan(a)); }
  template <class T>
  constexpr auto default_value(T v) const {
    return with_default(DefaultValue<T>{v});
  }
  constexpr auto default_none() const { return with_default(DefaultValue<std::nullopt_t>{std::nullopt}); }
  // A fresh value-initialised member (empty list, empty map).
  constexpr auto default_empty() const { return with_default(DefaultEmpty{}); }
  template <class F>
  constexpr auto default_factory(F f) const {
    return with_default(DefaultFactory<F>{f});
  }
  template <class F>
  constexpr auto before(F f) const {
    return with_schema(AnnotatedSchema<S, F>{schema, f, {}});
  }
  template <class F>
  constexpr auto after(F f) const {
    return with_schema(AnnotatedSchema<S, NoStep, F>{schema, {}, f});
  }
  constexpr FieldDecl with_alias(std::string_view a) const { return {name, member, schema, def, a}; }
};

template <class Owner, class M>
constexpr auto field(std::string_view name, M Owner::*member) {
  return FieldDecl<Owner, M, decltype(default_schema<M>())>{name, member, default_schema<M>(), {}, {}};
}
template <class Owner, class M, class S>
constexpr auto field(std::string_view name, M Owner::*member, S schema) {
  static_assert(std::is_same_v<typename S::value_type, M>, "the schema's type must be the member's type");
  return FieldDecl<Owner, M, S>{name, member, schema, {}, {}};
}

enum class Mode : std::uint8_t { before, after };

template <class F>
struct RecordBefore {
  static constexpr int decl_kind = 1;
  F f;
};
template <class F>
struct RecordAfter {
  static constexpr int decl_kind = 2;
  F f;
};
template <class F>
struct FieldValidatorDecl {
  static constexpr int decl_kind = 3;
  std::string_view name;
  F f;
  Mode mode;
};
template <class Owner, class T, class S>
struct ComputedDecl {
  static constexpr int decl_kind = 4;
  std::string_view name;
  T (Owner::*fn)() const;
  S schema;
};

// A step over the raw input of the whole record: Value(const Value&[, const ValidationInfo&]).
template <class F>
constexpr RecordBefore<F> before_validator(F f) {
  return {f};
}
// A check of the built record, run only when every field passed:
// void(R&[, const ValidationInfo&]) or void(const R&[, ...]).
template <class F>
constexpr RecordAfter<F> after_validator(F f) {
  return {f};
}
// A validator of one field named by its name, kept by derived records that
// declare the field again: before (Value -> Value) or after (T -> T).
template <class F>
constexpr FieldValidatorDecl<F> field_validator(std::string_view name, F f, Mode mode = Mode::after) {
  return {name, f, mode};
}
template <class Owner, class T>
constexpr auto computed(std::string_view name, T (Owner::*fn)() const) {
  return ComputedDecl<Owner, T, decltype(default_schema<T>())>{name, fn, default_schema<T>()};
}
template <class Owner, class T, class S>
constexpr auto computed(std::string_view name, T (Owner::*fn)() const, S schema) {
  return ComputedDecl<Owner, T, S>{name, fn, schema};
}

// ---------------------------------------------------------------------------
// The table of a record, worked out at compile time.
namespace detail {

template <class D>
constexpr std::string_view decl_name(const D& d) {
  if constexpr (D::decl_kind == 0 || D::decl_kind == 4)
    return d.name;
  else
    return {};
}

template <class R>
struct Table {
  static constexpr auto decls = R::fields();
  using Decls = std::remove_const_t<decltype(decls)>;
  static constexpr std::size_t D = std::tuple_size_v<Decls>;

  template <std::size_t I>
  using decl_t = std::tuple_element_t<I, Decls>;

  struct Order {
    std::array<std::size_t, D + 1> idx{};
    std::size_t n = 0;
  };
  static constexpr Order order = [] {
    std::array<std::string_view, D + 1> names{};
    std::array<bool, D + 1> is_field{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((names[I] = decl_name(std::get<I>(decls)), is_field[I] = decl_t<I>::decl_kind == 0), ...);
    }(std::make_index_sequence<D>{});
    Order o;
    for (std::size_t i = 0; i < D; ++i) {
      if (!is_field[i]) continue;
      bool replaced = false;
      for (std::size_t j = 0; j < o.n; ++j) {
        if (names[o.idx[j]] == names[i]) {
          o.idx[j] = i;
          replaced = true;
        }
      }
      if (!replaced) o.idx[o.n++] = i;
    }
    return o;
  }();
  static constexpr std::size_t N = order.n;
  static_assert(N <= 64, "a record holds at most 64 fields");

  // Computed fields, redeclared ones replaced the same way.
  static constexpr Order computed_order = [] {
    std::array<std::string_view, D + 1> names{};
    std::array<bool, D + 1> is_computed{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((names[I] = decl_name(std::get<I>(decls)), is_computed[I] = decl_t<I>::decl_kind == 4), ...);
    }(std::make_index_sequence<D>{});
    Order o;
    for (std::size_t i = 0; i < D; ++i) {
      if (!is_computed[i]) continue;
      bool replaced = false;
      for (std::size_t j = 0; j < o.n; ++j)
        if (names[o.idx[j]] == names[i]) o.idx[j] = i, replaced = true;
      if (!replaced) o.idx[o.n++] = i;
    }
    return o;
  }();
  static constexpr std::size_t C = computed_order.n;
};

// f(position constant, field declaration) for each field in record order.
template <class R, class F>
inline void for_each_field(F&& f) {
  using T = Table<R>;
  [&]<std::size_t... P>(std::index_sequence<P...>) {
    (f(std::integral_constant<std::size_t, P>{}, std::get<T::order.idx[P]>(T::decls)), ...);
  }(std::make_index_sequence<T::N>{});
}

template <class R, class F>
inline void for_each_computed(F&& f) {
  using T = Table<R>;
  [&]<std::size_t... P>(std::index_sequence<P...>) {
    (f(std::get<T::computed_order.idx[P]>(T::decls)), ...);
  }(std::make_index_sequence<T::C>{});
}

// f(declaration) for every declaration of kind K, in declaration order.
template <class R, int K, class F>
inline void for_each_decl(F&& f) {
  using T = Table<R>;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if constexpr (T::template decl_t<I>::decl_kind == K) f(std::get<I>(T::decls));
        }(),
        ...);
  }(std::make_index_sequence<T::D>{});
}

// The field names and input keys of a record as text values, by position,
// made once per record type: dumps share them instead of building a text
// per field, and lookups reuse their cached hashes.
struct FieldKeys {
  std::vector<value::Value> names;
  std::vector<value::Value> keys;
};
template <class R>
const FieldKeys& field_keys() {
  static const FieldKeys k = [] {
    FieldKeys out;
    out.names.reserve(Table<R>::N);
    out.keys.reserve(Table<R>::N);
    for_each_field<R>([&](auto, const auto& f) {
      out.names.emplace_back(std::string(f.name));
      out.keys.emplace_back(std::string(f.key()));
    });
    return out;
  }();
  return k;
}

template <class R>
constexpr Config config_of() {
  if constexpr (requires { R::config; })
    return R::config;
  else
    return Config{};
}

template <class R, class Decl>
void assign_default(R& out, const Decl& f) {
  using M = typename Decl::member_type;
  if constexpr (requires { f.def.v; }) {
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(f.def.v)>, std::nullopt_t>)
      out.*(f.member) = std::nullopt;
    else
      out.*(f.member) = M(f.def.v);
  } else if constexpr (requires { f.def.f; }) {
    out.*(f.member) = f.def.f();
  } else {
    out.*(f.member) = M{};
  }
}

// Field validators declared by name for `name`, of one mode.
template <class R, class V>
bool run_named_before(Run& run, std::string_view name, const value::Value& in, value::Value& changed, bool& any) {
  bool ok = true;
  for_each_decl<R, 3>([&](const auto& d) {
    if (!ok || d.mode != Mode::before || d.name != name) return;
    const value::Value& current = any ? changed : in;
    const ValidationInfo info(run, name);
    value::Value next;
    ok = guarded(run, current, [&] {
      if constexpr (std::is_invocable_v<decltype(d.f), const value::Value&, const ValidationInfo&>)
        next = d.f(current, info);
      else if constexpr (std::is_invocable_v<decltype(d.f), const value::Value&>)
        next = d.f(current);
    });
    if (ok) {
      changed = std::move(next);
      any = true;
    }
  });
  return ok;
}

template <class F, class V>
concept AfterWithInfo = requires(const F& f, V v, const ValidationInfo& i) {
  { f(std::move(v), i) } -> std::same_as<V>;
};
template <class F, class V>
concept AfterPlain = requires(const F& f, V v) {
  { f(std::move(v)) } -> std::same_as<V>;
};

template <class R, class V>
bool run_named_after(Run& run, std::string_view name, const value::Value& in, V& v) {
  bool ok = true;
  for_each_decl<R, 3>([&](const auto& d) {
    if (!ok || d.mode != Mode::after || d.name != name) return;
    const ValidationInfo info(run, name);
    using F = std::remove_cvref_t<decltype(d.f)>;
    if constexpr (AfterWithInfo<F, V>) {
      ok = guarded(run, in, [&] { v = d.f(std::move(v), info); });
    } else if constexpr (AfterPlain<F, V>) {
      ok = guarded(run, in, [&] { v = d.f(std::move(v)); });
    }
  });
  return ok;
}

template <class R>
constexpr bool has_named_validators() {
  bool any = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((any = any || Table<R>::template decl_t<I>::decl_kind == 3), ...);
  }(std::make_index_sequence<Table<R>::D>{});
  return any;
}

template <class R>
bool validate_field_value(Run& run, const auto& f, const value::Value& in, R& out) {
  using M = typename std::remove_cvref_t<decltype(f)>::member_type;
  if constexpr (has_named_validators<R>()) {
    value::Value changed;
    bool any = false;
    if (!run_named_before<R, M>(run, f.name, in, changed, any)) return false;
    const value::Value& use = any ? changed : in;
    if (!f.schema.validate(run, use, out.*(f.member))) return false;
    return run_named_after<R, M>(run, f.name, in, out.*(f.member));
  } else {
    return f.schema.validate(run, in, out.*(f.member));
  }
}

// Equality of stored values as Python compares the attributes.
template <class T>
bool same_value(const T& a, const T& b);

template <class T>
bool same_value(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, value::DateTime>)
    return datetime::equal(a, b);
  else if constexpr (is_optional<T>::value)
    return a.has_value() == b.has_value() && (!a || same_value(*a, *b));
  else if constexpr (is_vector<T>::value) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_value(a[i], b[i])) return false;
    return true;
  } else if constexpr (is_strmap<T>::value) {
    if (a.entries.size() != b.entries.size()) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i)
      if (a.entries[i].first != b.entries[i].first || !same_value(a.entries[i].second, b.entries[i].second))
        return false;
    return true;
  } else if constexpr (is_variant<T>::value) {
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) {
          using X = std::remove_cvref_t<decltype(x)>;
          return same_value(x, *std::get_if<X>(&b));
        },
        a);
  } else if constexpr (Record<T>)
    return a.equals(b);
  else
    return a == b;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Validation of a record.
// `raw`: the record's input before its before-validators, which entries of
// its after-validators show (nullptr: `in`).
namespace detail {
template <class R>
bool validate_record_mapping(Run& run, const value::Value& in, R& out, const value::Value* raw = nullptr);

template <class R>
bool validate_record_body(Run& run, const value::Value& in, R& out) {
  if (!run.json() && in.is_object()) {
    if (const auto* p = dynamic_cast<const R*>(&in.as_object())) {
      out = *p;
      return true;
    }
  }
  if (++run.depth > kMaxDepth) {
    --run.depth;
    run.fail("recursion_loop", in);
    return false;
  }
  bool ok = true;
  bool has_before = false;
  detail::for_each_decl<R, 1>([&](const auto&) { has_before = true; });
  if (!has_before) {
    ok = validate_record_mapping(run, in, out);
  } else {
    value::Value current = in;
    detail::for_each_decl<R, 1>([&](const auto& d) {
      if (!ok) return;
      const ValidationInfo info(run, {});
      value::Value next;
      ok = guarded(run, current, [&] {
        if constexpr (std::is_invocable_v<decltype(d.f), const value::Value&, const ValidationInfo&>)
          next = d.f(current, info);
        else
          next = d.f(current);
      });
      if (ok) current = std::move(next);
    });
    if (ok) ok = validate_record_mapping(run, current, out, &in);
  }
  --run.depth;
  return ok;
}

template <class R>
bool validate_record_mapping(Run& run, const value::Value& in, R& out, const value::Value* raw) {
  constexpr Config config = detail::config_of<R>();
  if (!in.is_mapping()) {
    if (!run.json() && in.is_object()) {
      if (const auto* p = dynamic_cast<const R*>(&in.as_object())) {
        out = *p;
        return true;
      }
    }
    run.fail("model_type", in, {{"class_name", value::Value(std::string(R::model_name))}});
    return false;
  }
  const value::Dict& d = in.as_dict();
  const std::size_t before = run.error_count();
  std::uint64_t set_bits = 0;
  const detail::FieldKeys& keys = detail::field_keys<R>();
  std::size_t found = 0;
  detail::for_each_field<R>([&](auto position, const auto& f) {
    const value::Value* v = d.find(keys.keys[decltype(position)::value]);
    if (v) ++found;
    if (!v) {
      if constexpr (std::remove_cvref_t<decltype(f)>::has_default) {
        detail::assign_default(out, f);
      } else {
        LocGuard g(run, f.key());
        run.fail("missing", in);
      }
      return;
    }
    LocGuard g(run, f.key());
    const std::string_view outer = run.set_field_name(f.name);
    if (detail::validate_field_value(run, f, *v, out)) set_bits |= std::uint64_t{1} << decltype(position)::value;
    run.set_field_name(outer);
  });
  if constexpr (config.extra == Extra::forbid) {
    // Keys are distinct, so when every key was a field's there is no other.
    if (found != d.size()) {
      for (const auto& [k, v] : d) {
        bool known = false;
        if (k.is_text()) {
          const std::string& key = k.as_text();
          detail::for_each_field<R>([&](auto, const auto& f) { known = known || f.key() == key; });
          if (known) continue;
          LocGuard g(run, std::string_view(key));
          run.fail("extra_forbidden", v);
        } else {
          // A key that is no text is refused as a key, shown as itself.
          if (k.is_int() && !k.is_big_int())
            run.push(k.as_int());
          else
            run.push_owned(value::str(k));
          run.fail("invalid_key", k);
          run.pop();
        }
      }
    }
  }
  if (run.error_count() != before) return false;
  out.fields_set_bits = set_bits;
  run.add_fields_set(static_cast<std::size_t>(std::popcount(set_bits)));
  bool ok = true;
  detail::for_each_decl<R, 2>([&](const auto& a) {
    if (!ok) return;
    const ValidationInfo info(run, {});
    ok = guarded(run, raw ? *raw : in, [&] {
      if constexpr (std::is_invocable_v<decltype(a.f), R&, const ValidationInfo&>)
        a.f(out, info);
      else if constexpr (std::is_invocable_v<decltype(a.f), R&>)
        a.f(out);
      else if constexpr (std::is_invocable_v<decltype(a.f), const R&, const ValidationInfo&>)
        a.f(static_cast<const R&>(out), info);
      else
        a.f(static_cast<const R&>(out));
    });
  });
  return ok;
}

// From an object's attributes: only declared fields are read.
template <class R>
bool validate_record_attributes(Run& run, const value::Value& in, R& out) {
  if (!in.is_object()) {
    run.fail("model_attributes_type", in);
    return false;
  }
  const value::Object& obj = in.as_object();
  const std::size_t before = run.error_count();
  std::uint64_t set_bits = 0;
  detail::for_each_field<R>([&](auto position, const auto& f) {
    const std::optional<value::Value> v = obj.get_attribute(f.key());
    if (!v) {
      if constexpr (std::remove_cvref_t<decltype(f)>::has_default) {
        detail::assign_default(out, f);
      } else {
        LocGuard g(run, f.key());
        run.fail("missing", in);
      }
      return;
    }
    LocGuard g(run, f.key());
    const std::string_view outer = run.set_field_name(f.name);
    if (detail::validate_field_value(run, f, *v, out)) set_bits |= std::uint64_t{1} << decltype(position)::value;
    run.set_field_name(outer);
  });
  if (run.error_count() != before) return false;
  out.fields_set_bits = set_bits;
  run.add_fields_set(static_cast<std::size_t>(std::popcount(set_bits)));
  bool ok = true;
  detail::for_each_decl<R, 2>([&](const auto& a) {
    if (!ok) return;
    const ValidationInfo info(run, {});
    ok = guarded(run, in, [&] {
      if constexpr (std::is_invocable_v<decltype(a.f), R&, const ValidationInfo&>)
        a.f(out, info);
      else if constexpr (std::is_invocable_v<decltype(a.f), R&>)
        a.f(out);
      else if constexpr (std::is_invocable_v<decltype(a.f), const R&, const ValidationInfo&>)
        a.f(static_cast<const R&>(out), info);
      else
        a.f(static_cast<const R&>(out));
    });
  });
  return ok;
}

// ---------------------------------------------------------------------------
// Dumps.
template <class R>
value::Value dump_record_filtered(const R& r, const DumpContext& c, const std::vector<std::string>* exclude) {
  const FieldKeys& keys = field_keys<R>();
  value::Dict d;
  d.reserve(Table<R>::N + Table<R>::C);
  auto excluded = [&](std::string_view name) {
    if (!exclude) return false;
    for (const auto& e : *exclude)
      if (e == name) return true;
    return false;
  };
  detail::for_each_field<R>([&](auto position, const auto& f) {
    if (c.exclude_unset && !(r.fields_set_bits & (std::uint64_t{1} << decltype(position)::value))) return;
    if (excluded(f.name)) return;
    value::Value v = f.schema.dump(r.*(f.member), c);
    if (c.exclude_none && v.is_none()) return;
    d.set((c.by_alias ? keys.keys : keys.names)[decltype(position)::value], std::move(v));
  });
  if (!c.exclude_computed) {
    detail::for_each_computed<R>([&](const auto& cf) {
      if (excluded(cf.name)) return;
      value::Value v = cf.schema.dump((r.*(cf.fn))(), c);
      if (c.exclude_none && v.is_none()) return;
      d.set(value::Value(std::string(cf.name)), std::move(v));
    });
  }
  return value::Value::dict(std::move(d));
}

}  // namespace detail

// The record machinery's entry points, as the schemas call them: through the
// record's own Model, so that a record whose Model is instantiated in one
// file (see below) is validated and dumped by that one copy.
template <class R>
bool validate_record(Run& run, const value::Value& in, R& out) {
  static_assert(std::is_same_v<typename R::model_self, R>, "a record derives from Model<itself, ...>");
  return R::validate_record_value(run, in, out);
}

template <class R>
value::Value dump_record(const R& r, const DumpContext& c) {
  static_assert(std::is_same_v<typename R::model_self, R>, "a record derives from Model<itself, ...>");
  return R::dump_record_value(r, c, nullptr);
}

// ---------------------------------------------------------------------------
// A tagged union of records, told apart by a literal field of each member.
template <class V>
struct TaggedSchema;

template <class... Ms>
struct TaggedSchema<std::variant<Ms...>> {
  using value_type = std::variant<Ms...>;
  std::string_view tag;

  // The literal of member M's tag field, and its text.
  template <class M>
  std::pair<value::Value, std::string> member_tag() const {
    std::pair<value::Value, std::string> out;
    detail::for_each_field<M>([&](auto, const auto& f) {
      if constexpr (requires { f.schema.expected_value(); f.schema.tag_text(); }) {
        if (f.key() == tag) out = {f.schema.expected_value(), f.schema.tag_text()};
      }
    });
    return out;
  }

  bool validate(Run& run, const value::Value& in, value_type& out) const {
    bool done = false, ok = false;
    // A built record: its tag attribute chooses the member, which then takes
    // the record as is only when it is of the member's type.
    const value::Value* tv = nullptr;
    std::optional<value::Value> attribute;
    if (!run.json() && in.is_object()) {
      attribute = in.as_object().get_attribute(tag);
      tv = attribute ? &*attribute : nullptr;
    } else if (in.is_mapping()) {
      tv = in.as_dict().find(tag);
    } else {
      run.fail("model_attributes_type", in);
      return false;
    }
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
    // "'" + std::string(tag) once this is inlined deep enough.
    std::string discriminator(1, '\'');
    discriminator.append(tag).push_back('\'');
    if (!tv) {
      run.fail("union_tag_not_found", in, {{"discriminator", value::Value(discriminator)}});
      return false;
    }
    for_each([&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      using M = std::variant_alternative_t<I, value_type>;
      if (done) return;
      auto [lit, text] = member_tag<M>();
      if (!literal_matches(*tv, lit)) return;
      done = true;
      LocGuard g(run, std::string_view(text));
      M m;
      if (validate_record(run, in, m)) {
        out.template emplace<I>(std::move(m));
        ok = true;
      }
    });
    if (done) return ok;
    std::string expected;
    for_each([&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      if (!expected.empty()) expected += ", ";
      expected += expected_repr(member_tag<std::variant_alternative_t<I, value_type>>().first);
    });
    run.fail("union_tag_invalid", in,
             {{"discriminator", value::Value(discriminator)},
              {"tag", value::Value(str_or_unprintable(*tv))},
              {"expected_tags", value::Value(expected)}});
    return false;
  }
  value::Value dump(const value_type& v, const DumpContext& c) const {
    return std::visit([&](const auto& m) { return dump_record(m, c); }, v);
  }
  value::Value attribute(const value_type& v) const {
    return std::visit(
        [&](const auto& m) {
          using M = std::remove_cvref_t<decltype(m)>;
          return value::Value(std::shared_ptr<const value::Object>(std::make_shared<M>(m)));
        },
        v);
  }
  std::string label() const {
    std::string out = "tagged-union[";
    bool first = true;
    ((out += (first ? "" : ","), out += Ms::model_name, first = false), ...);
    return out + "]";
  }
  bool exact(const value::Value& in) const {
    bool any = false;
    for_each([&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      using M = std::variant_alternative_t<I, value_type>;
      any = any || (in.is_object() && dynamic_cast<const M*>(&in.as_object()));
    });
    return any;
  }

 private:
  template <class F>
  static void for_each(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (f.template operator()<I>(std::integral_constant<std::size_t, I>{}), ...);
    }(std::index_sequence_for<Ms...>{});
  }
};

template <class V>
constexpr TaggedSchema<V> tagged(std::string_view tag) {
  return TaggedSchema<V>{tag};
}

// ---------------------------------------------------------------------------
// Entry points. `title` names the error.
template <class R>
R validate_value(const value::Value& input, const ValidateOptions& o = {}) {
  Run run(o.context, InputKind::python);
  R out;
  if (!validate_record(run, input, out))
    throw ValidationError(std::string(R::model_name), std::move(run.errors()), InputKind::python);
  return out;
}

template <class R>
R validate_json_text(std::string_view text, const ValidateOptions& o = {}) {
  std::string json_error;
  std::optional<value::Value> parsed = read_json(text, json_error);
  if (!parsed) {
    std::vector<ErrorEntry> entries;
    entries.push_back(make_entry("json_invalid", {}, json_input_value(text),
                                 {{"error", value::Value(json_error)}}, InputKind::json));
    throw ValidationError(std::string(R::model_name), std::move(entries), InputKind::json);
  }
  Run run(o.context, InputKind::json);
  R out;
  if (!validate_record(run, *parsed, out))
    throw ValidationError(std::string(R::model_name), std::move(run.errors()), InputKind::json);
  return out;
}

template <class R>
R validate_attributes(const value::Value& object, const ValidateOptions& o = {}) {
  Run run(o.context, InputKind::python);
  R out;
  if (!detail::validate_record_attributes(run, object, out))
    throw ValidationError(std::string(R::model_name), std::move(run.errors()), InputKind::python);
  return out;
}

// Any type, as pydantic's TypeAdapter validates it (a tagged union, a list
// of records, ...); errors are titled with the type's label
// ("tagged-union[A,B]", "list[int]").
template <class S>
typename S::value_type validate_as(const S& schema, const value::Value& input, const ValidateOptions& o = {}) {
  Run run(o.context, InputKind::python);
  typename S::value_type out{};
  if (!schema.validate(run, input, out)) throw ValidationError(schema.label(), std::move(run.errors()), InputKind::python);
  return out;
}

template <class S>
typename S::value_type validate_json_as(const S& schema, std::string_view text, const ValidateOptions& o = {}) {
  std::string json_error;
  std::optional<value::Value> parsed = read_json(text, json_error);
  if (!parsed) {
    std::vector<ErrorEntry> entries;
    entries.push_back(make_entry("json_invalid", {}, json_input_value(text),
                                 {{"error", value::Value(json_error)}}, InputKind::json));
    throw ValidationError(schema.label(), std::move(entries), InputKind::json);
  }
  Run run(o.context, InputKind::json);
  typename S::value_type out{};
  if (!schema.validate(run, *parsed, out)) throw ValidationError(schema.label(), std::move(run.errors()), InputKind::json);
  return out;
}

// The dump of a value of any type.
template <class S>
value::Value dump_as(const S& schema, const typename S::value_type& v, const DumpOptions& o = {}) {
  const DumpContext c{o.json_mode, o.by_alias, o.exclude_none, o.exclude_unset, o.exclude_computed};
  return schema.dump(v, c);
}

// ---------------------------------------------------------------------------
// The base of every record type: Model<Self> or Model<Self, Base>.
//
// Its heavy members (validation, dumps, the value::Object overrides) are
// defined below the class, outside it, so that a header may say that one
// file instantiates them for its records:
//
//   VXL_RECORD_INSTANTIATED_ELSEWHERE(Item);   // header, after the record
//   VXL_RECORD_INSTANTIATE(Item);              // that one .cpp file
//
// Every other file then only calls them instead of compiling the record
// tree again. A record without these lines is instantiated where it is used.
template <class Self, class Parent = ModelRoot>
class Model : public Parent {
 public:
  using model_parent = Parent;
  using model_self = Self;

  static Self model_validate(const value::Value& input, const ValidateOptions& o = {});
  static Self model_validate_json(std::string_view text, const ValidateOptions& o = {});
  static Self model_validate_attributes(const value::Value& object, const ValidateOptions& o = {});
  // Keyword construction, validated as a mapping of the keywords.
  static Self construct(std::initializer_list<std::pair<std::string_view, value::Value>> keywords,
                        const ValidateOptions& o = {}) {
    value::Dict d;
    for (const auto& [k, v] : keywords) d.set(value::Value(std::string(k)), v);
    return model_validate(value::Value::dict(std::move(d)), o);
  }

  value::Value model_dump(const DumpOptions& o = {}) const {
    const DumpContext c{o.json_mode, o.by_alias, o.exclude_none, o.exclude_unset, o.exclude_computed};
    return dump_record_value(self(), c, o.exclude.empty() ? nullptr : &o.exclude);
  }
  // Throws PydanticSerializationError ("Error serializing to JSON: ...")
  // for what cannot be written: too deep, bytes that are not UTF-8, a key
  // of no JSON form, or an error raised by a computed field.
  std::string model_dump_json(const DumpOptions& o = {}) const {
    DumpContext c{true, o.by_alias, o.exclude_none, o.exclude_unset, o.exclude_computed};
    c.for_text = true;
    value::Value dumped;
    try {
      dumped = dump_record_value(self(), c, o.exclude.empty() ? nullptr : &o.exclude);
    } catch (const PydanticSerializationError&) {
      throw;
    } catch (const Error& e) {
      throw PydanticSerializationError(std::string("Error serializing to JSON: ") + e.type_name() + ": " + e.message());
    }
    return write_record_dump_json(dumped);
  }

  // The record machinery of this record (validate_record, dump_record).
  static bool validate_record_value(Run& run, const value::Value& in, Self& out);
  static value::Value dump_record_value(const Self& r, const DumpContext& c, const std::vector<std::string>* exclude);

  // The names of the fields the input supplied, in record order.
  std::vector<std::string> model_fields_set() const {
    std::vector<std::string> out;
    detail::for_each_field<Self>([&](auto position, const auto& f) {
      if (this->fields_set_bits & (std::uint64_t{1} << decltype(position)::value)) out.emplace_back(f.name);
    });
    return out;
  }
  bool is_field_set(std::string_view name) const {
    bool set = false;
    detail::for_each_field<Self>([&](auto position, const auto& f) {
      if (f.name == name) set = (this->fields_set_bits >> decltype(position)::value) & 1;
    });
    return set;
  }

  // obj.name = value: refused with `frozen_instance` on a frozen record;
  // otherwise converted to the field's type (leniently, without its
  // validators) and marked as set.
  void set_field(std::string_view name, const value::Value& v);

  // The field names in record order.
  static std::vector<std::string_view> model_fields() {
    std::vector<std::string_view> out;
    detail::for_each_field<Self>([&](auto, const auto& f) { out.push_back(f.name); });
    return out;
  }

  // value::Object.
  std::string type_name() const override { return std::string(Self::model_name); }
  // A record may say it is a value record (`static constexpr value::ObjectKind record_kind`).
  value::ObjectKind object_kind() const override {
    if constexpr (requires { Self::record_kind; })
      return Self::record_kind;
    else
      return value::ObjectKind::contract;
  }
  std::vector<std::pair<std::string, value::Value>> field_items() const override;
  std::optional<value::Value> get_attribute(std::string_view name) const override;
  std::string repr() const override;
  bool equals(const value::Object& other) const override;
  std::optional<std::size_t> hash() const override;
  value::Value dump(const value::DumpOptions& o) const override;

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
  Self& self_mut() { return static_cast<Self&>(*this); }
};

template <class Self, class Parent>
Self Model<Self, Parent>::model_validate(const value::Value& input, const ValidateOptions& o) {
  return validate_value<Self>(input, o);
}

template <class Self, class Parent>
Self Model<Self, Parent>::model_validate_json(std::string_view text, const ValidateOptions& o) {
  return validate_json_text<Self>(text, o);
}

template <class Self, class Parent>
Self Model<Self, Parent>::model_validate_attributes(const value::Value& object, const ValidateOptions& o) {
  return validate_attributes<Self>(object, o);
}

template <class Self, class Parent>
bool Model<Self, Parent>::validate_record_value(Run& run, const value::Value& in, Self& out) {
  return detail::validate_record_body(run, in, out);
}

template <class Self, class Parent>
value::Value Model<Self, Parent>::dump_record_value(const Self& r, const DumpContext& c,
                                                    const std::vector<std::string>* exclude) {
  return detail::dump_record_filtered(r, c, exclude);
}

template <class Self, class Parent>
void Model<Self, Parent>::set_field(std::string_view name, const value::Value& v) {
  if constexpr (detail::config_of<Self>().frozen) {
    std::vector<ErrorEntry> entries;
    entries.push_back(make_entry("frozen_instance", {std::string(name)}, v));
    throw ValidationError(std::string(Self::model_name), std::move(entries));
  }
  bool found = false;
  Run run(nullptr, InputKind::python);
  detail::for_each_field<Self>([&](auto position, const auto& f) {
    if (found || f.name != name) return;
    found = true;
    using M = typename std::remove_cvref_t<decltype(f)>::member_type;
    M value{};
    LocGuard g(run, f.name);
    if (f.schema.validate(run, v, value)) {
      self_mut().*(f.member) = std::move(value);
      this->fields_set_bits |= std::uint64_t{1} << decltype(position)::value;
    }
  });
  if (!found) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
    // "'" + std::string(...) where this is instantiated on its own.
    std::string text(1, '\'');
    text.append(Self::model_name).append("' object has no field '").append(name).push_back('\'');
    throw AttributeError(text);
  }
  if (run.error_count()) throw ValidationError(std::string(Self::model_name), std::move(run.errors()));
}

template <class Self, class Parent>
std::vector<std::pair<std::string, value::Value>> Model<Self, Parent>::field_items() const {
  std::vector<std::pair<std::string, value::Value>> out;
  detail::for_each_field<Self>(
      [&](auto, const auto& f) { out.emplace_back(std::string(f.name), f.schema.attribute(self().*(f.member))); });
  return out;
}

template <class Self, class Parent>
std::optional<value::Value> Model<Self, Parent>::get_attribute(std::string_view name) const {
  std::optional<value::Value> out;
  detail::for_each_field<Self>([&](auto, const auto& f) {
    if (!out && f.name == name) out = f.schema.attribute(self().*(f.member));
  });
  detail::for_each_computed<Self>([&](const auto& cf) {
    if (!out && cf.name == name) out = cf.schema.attribute((self().*(cf.fn))());
  });
  return out;
}

template <class Self, class Parent>
std::string Model<Self, Parent>::repr() const {
  std::string out = std::string(Self::model_name) + "(";
  bool first = true;
  auto item = [&](std::string_view name, const value::Value& v) {
    if (!first) out += ", ";
    first = false;
    out += name;
    out += '=';
    out += value::repr(v);
  };
  detail::for_each_field<Self>([&](auto, const auto& f) { item(f.name, f.schema.attribute(self().*(f.member))); });
  detail::for_each_computed<Self>([&](const auto& cf) { item(cf.name, cf.schema.attribute((self().*(cf.fn))())); });
  return out + ")";
}

template <class Self, class Parent>
bool Model<Self, Parent>::equals(const value::Object& other) const {
  if (typeid(other) != typeid(Self)) return false;
  const Self& o = static_cast<const Self&>(other);
  bool same = true;
  detail::for_each_field<Self>([&](auto, const auto& f) {
    same = same && detail::same_value(self().*(f.member), o.*(f.member));
  });
  return same;
}

template <class Self, class Parent>
std::optional<std::size_t> Model<Self, Parent>::hash() const {
  if constexpr (!detail::config_of<Self>().frozen) {
    return std::nullopt;
  } else {
    std::vector<value::Value> items;
    detail::for_each_field<Self>([&](auto, const auto& f) { items.push_back(f.schema.attribute(self().*(f.member))); });
    return value::hash(value::Value::tuple(std::move(items)));
  }
}

template <class Self, class Parent>
value::Value Model<Self, Parent>::dump(const value::DumpOptions& o) const {
  DumpOptions d;
  d.json_mode = o.json_mode;
  d.by_alias = o.by_alias;
  d.exclude_none = o.exclude_none;
  d.exclude_unset = o.exclude_unset;
  return model_dump(d);
}

}  // namespace core::utils::validation

// One file instantiates a record's Model (VXL_RECORD_INSTANTIATE); its header
// tells every other file so (VXL_RECORD_INSTANTIATED_ELSEWHERE). Both stand
// at global scope (C++ allows an explicit instantiation only in a namespace
// enclosing the template's) and name the record in full.
#define VXL_RECORD_INSTANTIATED_ELSEWHERE(R) \
  extern template class ::core::utils::validation::Model<R, R::model_parent>
#define VXL_RECORD_INSTANTIATE(R) template class ::core::utils::validation::Model<R, R::model_parent>
