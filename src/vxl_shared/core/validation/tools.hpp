#pragma once

// Lenient parsers of numbers and flags as people write them (1,250 with a
// thousands comma, 12.5 between blanks, an empty entry, Yes), the seven
// value types built on them for contract fields, and `in_policy_range`, the
// field check against limits that the caller hands to each validation run in
// the validation context.
//
// The parsers are pure; the schemas and checks are constants that any number
// of threads may share (a check reads only its own values and the context of
// the run that calls it).
//
// Parsers, over the dynamic model:
// - parse_float: None gives nullopt; int, float and bool their double (true
//   1.0); anything else its str(), trimmed: empty gives nullopt, otherwise
//   every comma is removed and the rest read by Python's float() grammar
//   (single underscores between digits, "inf", "infinity", "nan"). Throws
//   ValueError "could not convert string to float: '12.3.4'" (the text after
//   commas are removed), "int too large to convert to float" for an integer
//   beyond the double range.
// - parse_int: None nullopt; bool 1 or 0; int unchanged; anything else (floats
//   too) its str(), trimmed, commas removed, read by int()'s grammar. Throws
//   ValueError "invalid literal for int() with base 10: '2.0'" and int()'s
//   digit-limit error.
// - parse_bool: None nullopt; bool unchanged; a number true unless zero (NaN
//   true); anything else its str() trimmed and lower-cased: empty nullopt,
//   otherwise to_bool of it. Never throws.
//
// Value types: each parser runs as a before-validator, then the validation
// layer's lax type with its standard entries (float_type "Input should be a
// valid number", int_type, bool_type, greater_than_equal, finite_number);
// a parser's refusal is the field's value_error ("Value error, could not
// convert ..."). `OptionalNonNegativeParsedFloat` puts ge 0 and no inf/nan
// on its number only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/utils/errors.hpp"
#include "core/utils/validation/run.hpp"
#include "core/utils/validation/schema.hpp"
#include "core/utils/value.hpp"

namespace vxl_shared::core::validation::tools {

namespace vschema = ::core::utils::validation;

std::optional<double> parse_float(const ::core::utils::value::Value& v);
std::optional<::core::utils::value::BigInt> parse_int(const ::core::utils::value::Value& v);
std::optional<bool> parse_bool(const ::core::utils::value::Value& v);

// The parsers as before-validators: their result as a value (None for nullopt).
::core::utils::value::Value parse_float_input(const ::core::utils::value::Value& v);
::core::utils::value::Value parse_int_input(const ::core::utils::value::Value& v);
::core::utils::value::Value parse_bool_input(const ::core::utils::value::Value& v);

inline constexpr auto ParsedFloat = vschema::annotated(vschema::FloatSchema{}, vschema::before(&parse_float_input));
inline constexpr auto OptionalParsedFloat =
    vschema::annotated(vschema::optional_of(vschema::FloatSchema{}), vschema::before(&parse_float_input));
inline constexpr auto OptionalNonNegativeParsedFloat = vschema::annotated(
    vschema::optional_of(vschema::FloatSchema{}.with_ge(0.0).with_allow_inf_nan(false)),
    vschema::before(&parse_float_input));
inline constexpr auto ParsedInt = vschema::annotated(vschema::BigIntSchema{}, vschema::before(&parse_int_input));
inline constexpr auto OptionalParsedInt =
    vschema::annotated(vschema::optional_of(vschema::BigIntSchema{}), vschema::before(&parse_int_input));
inline constexpr auto ParsedBool = vschema::annotated(vschema::BoolSchema{}, vschema::before(&parse_bool_input));
inline constexpr auto OptionalParsedBool =
    vschema::annotated(vschema::optional_of(vschema::BoolSchema{}), vschema::before(&parse_bool_input));

// ---------------------------------------------------------------------------
// The policy range check.
namespace detail {
// The comparable value by Python's float(value): numbers widened, bools 1.0
// or 0.0, text (or a text enumeration member) trimmed and read with its
// commas kept, decimals converted. TypeError or ValueError otherwise (an
// integer beyond the double range: ValueError "int too large to convert to
// float").
::core::utils::value::Value float_of(const ::core::utils::value::Value& v);
// The four check messages; throw ValueError.
[[noreturn]] void missing_context(std::string_view label);
[[noreturn]] void missing_policy(std::string_view label);
[[noreturn]] void not_valid(const ::core::utils::value::Value& v, std::string_view label, std::exception_ptr cause);
// Compares and throws the out-of-range error when the value falls outside.
void check_limits(const ::core::utils::value::Value& comparable, const ::core::utils::value::Value& min_allowed,
                  const ::core::utils::value::Value& max_allowed, std::string_view label);

inline ::core::utils::value::Value as_value(const ::core::utils::value::Value& v) { return v; }
inline ::core::utils::value::Value as_value(double v) { return ::core::utils::value::Value(v); }
inline ::core::utils::value::Value as_value(bool v) { return ::core::utils::value::Value(v); }
inline ::core::utils::value::Value as_value(const ::core::utils::value::BigInt& v) {
  return ::core::utils::value::Value(v);
}
inline ::core::utils::value::Value as_value(const std::string& v) { return ::core::utils::value::Value(v); }
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
::core::utils::value::Value as_value(T v) {
  return ::core::utils::value::Value(v);
}
template <class T>
::core::utils::value::Value as_value(const std::optional<T>& v) {
  return v ? as_value(*v) : ::core::utils::value::Value();
}
}  // namespace detail

using PolicyValueConverter = ::core::utils::value::Value (*)(const ::core::utils::value::Value&);

// The key under which a validation context carries the policy, unless a
// check names another.
inline constexpr std::string_view DEFAULT_CONTEXT_KEY = "validation_policy";

struct PolicyRangeOptions {
  // How the value becomes comparable; nullptr: Python's float(value).
  PolicyValueConverter value_converter = nullptr;
  // The key of the policy in the validation context.
  std::string_view context_key = DEFAULT_CONTEXT_KEY;
};

// A check of a field's value against the limits of a policy of type
// TPolicy (a record of the dynamic model: any C++ type derived from TPolicy
// counts) found in the validation context. Attach it after the field's type:
// `field("weight", &R::weight, ParsedFloat).after(in_policy_range<Policy>(...))`.
//
// The check: None passes without a context; the context must be a dict
// (ValueError "Missing validation context for '<label>'."); its entry under
// `context_key` must be a TPolicy ("Missing or malformed validation policy
// for '<label>'."); the comparable value (converter, else float()) and the
// limits (read on every check) are computed, a TypeError or ValueError among
// them giving "<str(value)> is not valid for '<label>'." with it as the
// cause; then min <= comparable <= max (Python's comparisons; NaN fails)
// returns the value as it came, else "<comparable> is out of range [<min>,
// <max>] for field '<label>'.", numbers by Python's str(). Limits of no
// order with the value (text) raise TypeError "'<=' not supported between
// instances of 'str' and 'float'", which no validation turns into an entry.
template <class TPolicy>
struct PolicyRangeCheck {
  using Limit = ::core::utils::value::Value (*)(const TPolicy&);
  Limit min_value;
  Limit max_value;
  std::string_view field_name;
  PolicyRangeOptions options;

  // The check over the dynamic model; `context` is the run's (nullptr: none).
  ::core::utils::value::Value check(const ::core::utils::value::Value& v,
                                    const ::core::utils::value::Value* context) const {
    namespace value = ::core::utils::value;
    if (v.is_none()) return v;
    if (!context || !context->is_dict()) detail::missing_context(field_name);
    const value::Value* entry = context->as_dict().find(options.context_key);
    const TPolicy* policy =
        entry && entry->is_object() ? dynamic_cast<const TPolicy*>(&entry->as_object()) : nullptr;
    if (!policy) detail::missing_policy(field_name);
    value::Value comparable, low, high;
    try {
      comparable = options.value_converter ? options.value_converter(v) : detail::float_of(v);
      low = min_value(*policy);
      high = max_value(*policy);
    } catch (const ::core::utils::TypeError&) {
      detail::not_valid(v, field_name, std::current_exception());
    } catch (const ::core::utils::ValueError&) {
      detail::not_valid(v, field_name, std::current_exception());
    }
    detail::check_limits(comparable, low, high, field_name);
    return v;
  }

  // As an after-validator of a field of any type.
  template <class T>
  T operator()(T v, const vschema::ValidationInfo& info) const {
    check(detail::as_value(v), info.context());
    return v;
  }
};

template <class TPolicy>
constexpr PolicyRangeCheck<TPolicy> in_policy_range(typename PolicyRangeCheck<TPolicy>::Limit min_value,
                                                    typename PolicyRangeCheck<TPolicy>::Limit max_value,
                                                    std::string_view field_name, PolicyRangeOptions options = {}) {
  return PolicyRangeCheck<TPolicy>{min_value, max_value, field_name, options};
}

}  // namespace vxl_shared::core::validation::tools
