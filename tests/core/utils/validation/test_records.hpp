/*
 * Declares a set of model structs and the hooks some of them run during validation. Each struct
 * pairs plain C++ members with a static fields() tuple, which binds an input name to a member and
 * attaches its default, limits and hooks, so a change to a member usually needs a matching change
 * in fields(). Input passes through before hooks as a raw value, then becomes the member's type,
 * then reaches the after hooks, and a hook refuses input by throwing. The enum traits come before
 * the records because a specialisation must be declared before anything instantiates it.
 */
#pragma once

// The test records of tools/gen_validation_fixtures.py, declared in C++.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/utils/pynumber.hpp"
#include "core/utils/pystr.hpp"
#include "core/utils/validation.hpp"

namespace vxl_test::validation_records {

namespace v = core::utils::validation;
namespace value = core::utils::value;
using v::field;

enum class K { shaft, nock };
enum class Code { a, b };

}  // namespace vxl_test::validation_records

namespace core::utils::validation {
// The record namespace is closed and reopened around these specialisations because they must be
// declared in a namespace that encloses the primary template.
template <>
struct str_enum_traits<vxl_test::validation_records::K> {
  using E = vxl_test::validation_records::K;
  static constexpr std::string_view name = "K";
  // The array's element type and length are deduced from its initialisers. Nothing ties the list
  // to the enum, so an enumerator added to K needs its own entry here.
  static constexpr std::array members{StrEnumMember<E>{E::shaft, "shaft", "shaft"},
                                      StrEnumMember<E>{E::nock, "nock", "nock"}};
};
template <>
struct str_enum_traits<vxl_test::validation_records::Code> {
  using E = vxl_test::validation_records::Code;
  static constexpr std::string_view name = "Code";
  static constexpr std::array members{StrEnumMember<E>{E::a, "a", "a"}, StrEnumMember<E>{E::b, "b", "b"}};
};
}  // namespace core::utils::validation

namespace vxl_test::validation_records {

// Each field has a default and none is marked strict. The first seven fields recur in Strict with
// the same names and types, so one input can be tried under both sets of rules; keep the two lists
// in step.
struct Lax : v::Model<Lax> {
  static constexpr std::string_view model_name = "Lax";
  value::BigInt i;
  double f = 0;
  bool b = false;
  std::string s;
  K k = K::shaft;
  std::optional<value::Uuid> u;
  std::optional<value::DateTime> dt;
  std::optional<value::Date> d;
  // Limited to 64 bits, with 9223372036854775807 as its largest value, whereas i is held in a
  // BigInt.
  std::optional<std::int64_t> n;
  static constexpr auto fields() {
    return std::tuple{field("i", &Lax::i).default_empty(),    field("f", &Lax::f).default_value(0.0),
                      field("b", &Lax::b).default_value(false), field("s", &Lax::s).default_empty(),
                      field("k", &Lax::k).default_value(K::shaft), field("u", &Lax::u).default_none(),
                      field("dt", &Lax::dt).default_none(),      field("d", &Lax::d).default_none(),
                      field("n", &Lax::n).default_none()};
  }
};

struct Strict : v::Model<Strict> {
  static constexpr std::string_view model_name = "Strict";
  value::BigInt i;
  double f = 0;
  bool b = false;
  std::string s;
  K k = K::shaft;
  std::optional<value::Uuid> u;
  std::optional<value::DateTime> dt;
  // Strictness is set field by field here, so a field added without strict() would follow
  // different rules from its neighbours.
  static constexpr auto fields() {
    return std::tuple{field("i", &Strict::i).strict().default_empty(),
                      field("f", &Strict::f).strict().default_value(0.0),
                      field("b", &Strict::b).strict().default_value(false),
                      field("s", &Strict::s).strict().default_empty(),
                      field("k", &Strict::k).strict().default_value(K::shaft),
                      field("u", &Strict::u).strict().default_none(),
                      field("dt", &Strict::dt).strict().default_none()};
  }
};

// The limits govern input, not each instance: a default-constructed record has atleast and few
// empty, below their own minimum lengths of 2 and 1.
struct Constrained : v::Model<Constrained> {
  static constexpr std::string_view model_name = "Constrained";
  // The underscore is needed because short is a C++ keyword; the input name bound in fields() is
  // plain "short".
  std::string short_ = "";
  std::string atleast;
  std::int64_t nonneg = 0;
  double pos = 1.0;
  std::int64_t small = 0;
  double below = 0;
  double finite = 0;
  std::optional<double> maybe;
  std::vector<std::int64_t> few;
  K lit = K::shaft;
  std::int64_t lit_int = 3;
  static constexpr auto fields() {
    // ge and le include their bound while gt and lt exclude it: 0 is accepted for nonneg but not
    // for pos, and 10 is accepted for small while 5.0 is refused for below. The defaults spelled
    // std::int64_t{0} keep the argument the same type as the member, where a bare 0 would be an
    // int.
    return std::tuple{
        field("short", &Constrained::short_).max_length(3).default_empty(),
        field("atleast", &Constrained::atleast).min_length(2).default_empty(),
        field("nonneg", &Constrained::nonneg).ge(0).default_value(std::int64_t{0}),
        field("pos", &Constrained::pos).gt(0.0).default_value(1.0),
        field("small", &Constrained::small).le(10).default_value(std::int64_t{0}),
        field("below", &Constrained::below).lt(5.0).default_value(0.0),
        field("finite", &Constrained::finite).allow_inf_nan(false).default_value(0.0),
        field("maybe", &Constrained::maybe).ge(0.0).allow_inf_nan(false).default_none(),
        field("few", &Constrained::few).min_length(1).max_length(2).default_empty(),
        field("lit", &Constrained::lit, v::literal(K::shaft)).default_value(K::shaft),
        field("lit_int", &Constrained::lit_int, v::literal(std::int64_t{3})).default_value(std::int64_t{3})};
  }
};

// Defined ahead of Required, which holds it by value in an optional and so needs the complete
// type. id has no default and must be given, while qty may be left out.
struct Item : v::Model<Item> {
  static constexpr std::string_view model_name = "Item";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  std::string id;
  std::optional<std::int64_t> qty;
  static constexpr auto fields() {
    return std::tuple{field("id", &Item::id), field("qty", &Item::qty).default_none()};
  }
};

// Only name and count lack defaults, so {"name": "x", "count": 1} is enough input. The other
// fields cover containers and nested records, where an error can lie several levels down, such as
// in the qty of one entry of items.
struct Required : v::Model<Required> {
  static constexpr std::string_view model_name = "Required";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  std::string name;
  value::BigInt count;
  std::vector<std::string> tags;
  std::vector<Item> items;
  v::StrMap<std::int64_t> table;
  std::optional<Item> child;
  static constexpr auto fields() {
    return std::tuple{field("name", &Required::name),
                      field("count", &Required::count),
                      field("tags", &Required::tags).default_empty(),
                      field("items", &Required::items).default_empty(),
                      field("table", &Required::table).default_empty(),
                      field("child", &Required::child).default_none()};
  }
};

// Has the same shape as Item, one required and one optional field, but declares no config, so
// unknown keys fall under the Model default instead of Extra::forbid.
struct Ignoring : v::Model<Ignoring> {
  static constexpr std::string_view model_name = "Ignoring";
  std::string name;
  std::optional<std::string> note;
  static constexpr auto fields() {
    return std::tuple{field("name", &Ignoring::name), field("note", &Ignoring::note).default_none()};
  }
};

// component_type accepts a single literal, which makes it usable as the tag that tells Shaft from
// Nock inside Part. gpi has no default, so the tag alone is not a complete Shaft.
struct Shaft : v::Model<Shaft> {
  static constexpr std::string_view model_name = "Shaft";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  K component_type = K::shaft;
  double gpi = 0;
  static constexpr auto fields() {
    return std::tuple{field("component_type", &Shaft::component_type, v::literal(K::shaft)).default_value(K::shaft),
                      field("gpi", &Shaft::gpi)};
  }
};

// The counterpart of Shaft: the literal must differ from Shaft's, or the tag could no longer
// choose between them. Both of its fields have defaults.
struct Nock : v::Model<Nock> {
  static constexpr std::string_view model_name = "Nock";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  K component_type = K::nock;
  std::string size = "m";
  static constexpr auto fields() {
    return std::tuple{field("component_type", &Nock::component_type, v::literal(K::nock)).default_value(K::nock),
                      field("size", &Nock::size).default_value("m")};
  }
};

using Part = std::variant<Shaft, Nock>;

struct Holder : v::Model<Holder> {
  static constexpr std::string_view model_name = "Holder";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  // A default-constructed variant holds its first alternative, here a Shaft with gpi 0. The field
  // has no default, so input must still supply a payload.
  Part payload;
  std::vector<Part> parts;
  static constexpr auto fields() {
    // For parts the tagged schema is wrapped in list_of because the tag is read from each element,
    // not from the list. One list can therefore mix both kinds.
    return std::tuple{field("payload", &Holder::payload, v::tagged<Part>("component_type")),
                      field("parts", &Holder::parts, v::list_of(v::tagged<Part>("component_type"))).default_empty()};
  }
};

using Scalar = std::variant<std::string, value::BigInt, double, bool>;

// The alternatives of these unions overlap on purpose-built inputs: the text "a" is both a string
// and the spelling of Code::a, and a whole number can be a BigInt or a double. The alternative
// held therefore matters as much as the value.
struct Smart : v::Model<Smart> {
  static constexpr std::string_view model_name = "Smart";
  std::variant<Code, std::string> code = std::string("a");
  std::optional<Scalar> scalar;
  v::StrMap<std::optional<Scalar>> context;
  std::variant<value::BigInt, double> num = value::BigInt(0);
  static constexpr auto fields() {
    // The default holds the string "a", not Code::a, although both are spelled alike. A factory
    // builds the variant on demand, which keeps a std::string out of the constexpr tuple.
    return std::tuple{field("code", &Smart::code).default_factory([] { return std::variant<Code, std::string>(std::string("a")); }),
                      field("scalar", &Smart::scalar).default_none(),
                      field("context", &Smart::context).default_empty(),
                      field("num", &Smart::num).default_factory([] { return std::variant<value::BigInt, double>(value::BigInt(0)); })};
  }
};

// Stripping serves only the test, and the text is returned with its outer whitespace intact: " a "
// comes back as " a ", while "" and "  " are refused.
inline std::string not_blank(std::string s) {
  if (core::utils::pystr::strip(s).empty()) throw core::utils::ValueError("must not be blank");
  return s;
}

// Runs on the raw input, before it is read as a number, and leaves that reading to the next step:
// "1,234.5" becomes the text "1234.5". Commas go wherever they stand, so "1,2" becomes "12". Input
// that is not text passes through unchanged.
inline value::Value parse_commas(const value::Value& in) {
  if (in.is_text()) {
    std::string out;
    // Going byte by byte cannot damage UTF-8 text, since the bytes of a multi-byte character are
    // all 0x80 or above and never equal a comma.
    for (char c : in.as_text())
      if (c != ',') out += c;
    return value::Value(out);
  }
  return in;
}

struct Checked : v::Model<Checked> {
  static constexpr std::string_view model_name = "Checked";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  std::int64_t value_ = 0;
  // The limit comes from the caller's context, so the same input can pass in one call and fail in
  // another. Without a context, or without a "limit" key in it, each value passes. The limit
  // itself is allowed: with limit 10, 10 passes and 11 gives "11 above the limit 10".
  static std::int64_t check(std::int64_t x, const v::ValidationInfo& info) {
    const value::Dict* ctx = info.context_dict();
    if (ctx) {
      if (const value::Value* limit = ctx->find(std::string_view("limit")); limit && x > limit->as_int())
        throw core::utils::ValueError(std::to_string(x) + " above the limit " + std::to_string(limit->as_int()));
    }
    return x;
  }
  // The validator is tied to its field by the string "value", not by the member, so renaming the
  // field means changing both strings.
  static constexpr auto fields() {
    return std::tuple{field("value", &Checked::value_).default_value(std::int64_t{0}),
                      v::field_validator("value", &Checked::check)};
  }
};

// 100 itself passes. The number in the message is written by float_repr and the field name comes
// from info, so 150 in ranged reads "150.0 is above 100 for ranged".
inline double at_most_100(double x, const v::ValidationInfo& info) {
  if (x > 100)
    throw core::utils::ValueError(core::utils::pynumber::float_repr(x) + " is above 100 for " + std::string(info.field_name()));
  return x;
}

// Attaches hooks in each of the ways used here: on the field (label, amount), inside an annotated
// schema (ranged), by field name (flag) and on the whole record. inner adds a nested record whose
// own check also reads the context.
struct Validated : v::Model<Validated> {
  static constexpr std::string_view model_name = "Validated";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  std::string label;
  double amount = 0;
  double ranged = 0;
  std::optional<std::string> flag;
  std::optional<Checked> inner;
  // Refuses a flag equal to the context's "refuse" entry. An unset flag, a missing context or a
  // missing entry lets it through. The text is wrapped in a Value so that the comparison is
  // between two Values, whatever kind the entry has.
  static std::optional<std::string> check_flag(std::optional<std::string> f, const v::ValidationInfo& info) {
    const value::Dict* ctx = info.context_dict();
    if (f && ctx) {
      if (const value::Value* refuse = ctx->find(std::string_view("refuse")); refuse && *refuse == value::Value(*f))
        throw core::utils::ValueError("refused by context: " + *f);
    }
    return f;
  }
  // Receives the built record, so it could compare several fields. The label "whole" is not blank
  // and so gets past not_blank, which leaves this check to refuse it.
  static void whole(const Validated& r) {
    if (r.label == "whole") throw core::utils::ValueError("whole record refused");
  }
  static constexpr auto fields() {
    // amount and ranged share parse_commas but part afterwards: "1,000" is read as 1000 for
    // amount, while for ranged at_most_100 then refuses it.
    return std::tuple{field("label", &Validated::label).after(&not_blank),
                      field("amount", &Validated::amount).before(&parse_commas).default_value(0.0),
                      field("ranged", &Validated::ranged, v::annotated(v::FloatSchema{}, v::before(&parse_commas), v::after(&at_most_100))).default_value(0.0),
                      field("flag", &Validated::flag).default_none(),
                      field("inner", &Validated::inner).default_none(),
                      v::field_validator("flag", &Validated::check_flag),
                      v::after_validator(&Validated::whole)};
  }
};

// Checks and removes the "meta" key before the record's fields are read, since Metadata forbids
// keys it does not declare. Input that is not a dict, or has no "meta", is returned as it came,
// leaving any complaint to the steps that follow.
inline value::Value discard_meta(const value::Value& in) {
  if (!in.is_dict()) return in;
  const value::Value* meta = in.as_dict().find(std::string_view("meta"));
  if (!meta) return in;
  // Problems are gathered so that one throw can report them together. For a meta of {"note": 1,
  // "x": 2} the entries are string_type at meta, note and extra_forbidden at meta, x.
  std::vector<v::ErrorEntry> errors;
  if (!meta->is_dict()) {
    errors.push_back(v::make_entry("dict_type", {std::string("meta")}, *meta));
  } else {
    for (const auto& [key, text] : meta->as_dict()) {
      // An error location needs text, so the key is converted with str even when it is not text
      // itself.
      const std::string k = value::str(key);
      // The key is judged first, so an unknown key yields one entry and its value's type is not
      // looked at.
      if (!(key.is_text() && key.as_text() == "note"))
        errors.push_back(v::make_entry("extra_forbidden", {std::string("meta"), k}, text));
      else if (!text.is_text())
        errors.push_back(v::make_entry("string_type", {std::string("meta"), k}, text));
    }
  }
  // Throws a ValidationError with ready-made entries, where the other hooks throw a ValueError
  // with one message. That keeps the error types and locations built above.
  if (!errors.empty()) throw v::ValidationError::from_entries("ResponseMetadata", std::move(errors));
  // The input is const, so the remaining keys are copied into a new dict instead of erasing "meta"
  // in place.
  value::Dict out;
  for (const auto& [k, x] : in.as_dict())
    if (!(k.is_text() && k.as_text() == "meta")) out.set(k, x);
  return value::Value::dict(std::move(out));
}

struct Metadata : v::Model<Metadata> {
  static constexpr std::string_view model_name = "Metadata";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  std::string text;
  static constexpr auto fields() {
    return std::tuple{v::before_validator(&discard_meta), field("text", &Metadata::text)};
  }
};

// Places Metadata one level down, so the errors thrown by discard_meta arise inside a nested
// record.
struct Envelope : v::Model<Envelope> {
  static constexpr std::string_view model_name = "Envelope";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  Metadata error;
  static constexpr auto fields() { return std::tuple{field("error", &Envelope::error)}; }
};

// frozen is a config flag only; the members are not const, so C++ code can still assign to them
// directly.
struct Frozen : v::Model<Frozen> {
  static constexpr std::string_view model_name = "Frozen";
  static constexpr v::Config config{.extra = v::Extra::forbid, .frozen = true};
  std::string name;
  std::int64_t size = 1;
  static constexpr auto fields() {
    return std::tuple{field("name", &Frozen::name), field("size", &Frozen::size).default_value(std::int64_t{1})};
  }
};

struct Base : v::Model<Base> {
  static constexpr std::string_view model_name = "Base";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  K kind = K::shaft;
  std::optional<value::Uuid> parent;
  std::string note;
  static constexpr auto fields() {
    return std::tuple{field("kind", &Base::kind), field("parent", &Base::parent).default_none(),
                      field("note", &Base::note).default_empty()};
  }
};

// kind is not redeclared, so both records use Base's member, whose initialiser is K::shaft; the
// nock default comes from the field entry below. parent is a second member, and Base::parent still
// exists beside it.
struct Derived : v::Model<Derived, Base> {
  static constexpr std::string_view model_name = "Derived";
  std::int64_t extra_field = 0;
  value::Uuid parent;  // required here: shadows the base's optional one
  static constexpr auto fields() {
    // Base's entries come first and this record's follow, so "parent" and "kind" each occur twice
    // in the tuple, with the narrower definition later. Keep that order when adding fields.
    return std::tuple_cat(Base::fields(),
                          std::tuple{field("extra_field", &Derived::extra_field).default_value(std::int64_t{0}),
                                     field("parent", &Derived::parent),
                                     field("kind", &Derived::kind, v::literal(K::nock)).default_value(K::nock)});
  }
};

struct WithComputed : v::Model<WithComputed> {
  static constexpr std::string_view model_name = "WithComputed";
  std::string name;
  std::optional<value::DateTime> when;
  std::optional<value::Uuid> uid;
  double ratio = 0.5;
  K kind = K::shaft;
  std::vector<std::string> tags;
  // Computed from name at each call and not stored, so it follows later changes to name. "  Ab "
  // gives "ab" while name keeps its spaces and capitals.
  std::string normalized() const { return core::utils::pystr::lower(core::utils::pystr::strip(name)); }
  static constexpr auto fields() {
    return std::tuple{field("name", &WithComputed::name),
                      field("when", &WithComputed::when).default_none(),
                      field("uid", &WithComputed::uid).default_none(),
                      field("ratio", &WithComputed::ratio).default_value(0.5),
                      field("kind", &WithComputed::kind).default_value(K::shaft),
                      field("tags", &WithComputed::tags).default_empty(),
                      v::computed("normalized", &WithComputed::normalized)};
  }
};

struct Times : v::Model<Times> {
  static constexpr std::string_view model_name = "Times";
  std::optional<value::DateTime> dt;
  std::optional<value::Date> d;
  std::optional<value::Uuid> u;
  static constexpr auto fields() {
    return std::tuple{field("dt", &Times::dt).default_none(), field("d", &Times::d).default_none(),
                      field("u", &Times::u).default_none()};
  }
};

// Puts doubles in three places: a plain field, a list, and anything, whose Value type does not fix
// what kind of data it holds.
struct Floats : v::Model<Floats> {
  static constexpr std::string_view model_name = "Floats";
  double x = 0;
  std::vector<double> xs;
  value::Value anything;
  static constexpr auto fields() {
    return std::tuple{field("x", &Floats::x).default_value(0.0), field("xs", &Floats::xs).default_empty(),
                      field("anything", &Floats::anything).default_factory([] { return value::Value(); })};
  }
};

// Smart unions of records.
struct A1 : v::Model<A1> {
  static constexpr std::string_view model_name = "A1";
  std::int64_t x = 0;
  static constexpr auto fields() { return std::tuple{field("x", &A1::x).default_value(std::int64_t{0})}; }
};

// Has A1's field plus y, all with defaults, so {"x": 1} suits either record, while {"x": 1, "y":
// 2} fills more fields here. That overlap is what the unions below have to settle.
struct A2 : v::Model<A2> {
  static constexpr std::string_view model_name = "A2";
  std::int64_t x = 0;
  std::int64_t y = 0;
  static constexpr auto fields() {
    return std::tuple{field("x", &A2::x).default_value(std::int64_t{0}), field("y", &A2::y).default_value(std::int64_t{0})};
  }
};

struct B1 : v::Model<B1> {
  static constexpr std::string_view model_name = "B1";
  A1 a;
  static constexpr auto fields() { return std::tuple{field("a", &B1::a).default_factory([] { return A1{}; })}; }
};

// Differs from B1 only in the type of a, so the choice between the two depends on the nested
// record.
struct B2 : v::Model<B2> {
  static constexpr std::string_view model_name = "B2";
  A2 a;
  static constexpr auto fields() { return std::tuple{field("a", &B2::a).default_factory([] { return A2{}; })}; }
};

// pick and back list the same two records in opposite orders, which shows whether order decides
// when both fit. nested moves the choice one level down, and mixed sets a plain integer beside the
// records.
struct Unions : v::Model<Unions> {
  static constexpr std::string_view model_name = "Unions";
  std::optional<std::variant<A1, A2>> pick;
  std::variant<A2, A1> back = A2{};
  std::optional<std::variant<B1, B2>> nested;
  std::variant<std::int64_t, A1, A2> mixed = std::int64_t{0};
  static constexpr auto fields() {
    // The factories spell out the full variant type so that the default has the member's exact
    // type, not that of one alternative.
    return std::tuple{field("pick", &Unions::pick).default_none(),
                      field("back", &Unions::back).default_factory([] { return std::variant<A2, A1>(A2{}); }),
                      field("nested", &Unions::nested).default_none(),
                      field("mixed", &Unions::mixed).default_factory([] { return std::variant<std::int64_t, A1, A2>(std::int64_t{0}); })};
  }
};

}  // namespace vxl_test::validation_records
