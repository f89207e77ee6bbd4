/*
 * Reads numbers and flags from loosely typed values and holds the non-template half of the policy
 * range check. The parsers take numeric kinds directly and send the rest through trimmed text,
 * with an empty result for blanks; the input wrappers turn that into None for the schemas. The
 * detail functions serve the range check in order: convert the value, report what failed, then
 * compare with the limits. Nothing is shared between calls.
 */
#include "vxl_shared/core/validation/tools.hpp"

#include <exception>

#include "core/utils/pynumber.hpp"
#include "core/utils/pystr.hpp"
#include "vxl_shared/core/detail/text_values.hpp"
#include "vxl_shared/core/tools/to_bool.hpp"

namespace vxl_shared::core::validation::tools {

namespace value = ::core::utils::value;
namespace utils = ::core::utils;
namespace pystr = ::core::utils::pystr;
namespace pynumber = ::core::utils::pynumber;
using value::Value;

namespace {

// An int or bool seen as Python's int (an integer enumeration member too).
const Value* int_like(const Value& v) {
  // A bool is returned as it is, not as an integer, so callers must treat bools before reading an
  // integer from the result.
  if (v.is_int() || v.is_bool()) return &v;
  if (v.is_enum() && v.as_enum().type->base() == value::EnumBase::int_enum && v.as_enum().value().is_int())
    return &v.as_enum().value();
  return nullptr;
}

double int_to_double(const Value& v) {
  if (v.is_bool()) return v.as_bool() ? 1.0 : 0.0;
  if (!v.is_big_int()) return static_cast<double>(v.as_int());
  try {
    return v.as_big_int().to_double();
  } catch (const utils::OverflowError& e) {
    // Python raises OverflowError here, which no validation turns into a field error.
    throw utils::ValueError(e.message());
  }
}

std::string without_commas(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Grouping is not checked: "1,250" gives "1250" and "12,5" gives "125".
  for (char c : text)
    if (c != ',') out.push_back(c);
  return out;
}

std::string trimmed_text(const Value& v) {
  if (v.is_text()) return pystr::strip(v.as_text());
  return pystr::strip(value::str(v));
}

}  // namespace

std::optional<double> parse_float(const Value& v) {
  if (v.is_none()) return std::nullopt;
  if (const Value* i = int_like(v)) return int_to_double(*i);
  if (v.is_float()) return v.as_float();
  const std::string text = trimmed_text(v);
  if (text.empty()) return std::nullopt;
  // Blankness was tested before the commas go, so "," reaches the number grammar as an empty text
  // and is an error, not nullopt.
  return pynumber::parse_float(without_commas(text));
}

std::optional<value::BigInt> parse_int(const Value& v) {
  if (v.is_none()) return std::nullopt;
  // Must precede int_like, which would hand the bool back for as_big_int.
  if (v.is_bool()) return value::BigInt(v.as_bool() ? 1 : 0);
  if (const Value* i = int_like(v)) return i->as_big_int();
  const std::string text = trimmed_text(v);
  if (text.empty()) return std::nullopt;
  return pynumber::parse_int(without_commas(text));
}

std::optional<bool> parse_bool(const Value& v) {
  if (v.is_none()) return std::nullopt;
  if (v.is_bool()) return v.as_bool();
  if (const Value* i = int_like(v)) return i->is_big_int() || i->as_int() != 0;
  // Compared with zero and not with to_bool's epsilon: 1e-20 is true here.
  if (v.is_float()) return v.as_float() != 0.0;  // NaN is not zero
  const std::string text = pystr::lower(trimmed_text(v));
  if (text.empty()) return std::nullopt;
  // Unlisted words are false and no error; the text "2" is false too, while the integer 2 is true.
  return vxl_shared::core::tools::to_bool(std::string_view(text));
}

Value parse_float_input(const Value& v) {
  const auto f = parse_float(v);
  // None lets an optional schema accept a blank entry, while a plain one refuses it with its own
  // type error.
  return f ? Value(*f) : Value();
}

Value parse_int_input(const Value& v) {
  auto i = parse_int(v);
  return i ? Value(std::move(*i)) : Value();
}

Value parse_bool_input(const Value& v) {
  const auto b = parse_bool(v);
  return b ? Value(*b) : Value();
}

namespace detail {

Value float_of(const Value& v) {
  if (const Value* i = int_like(v)) return Value(int_to_double(*i));
  // A float is returned unchanged, NaN included; check_limits is what rejects NaN.
  if (v.is_float()) return v;
  if (v.kind() == value::Kind::decimal) return Value(v.as_decimal().to_double());
  if (const std::string* text = vxl_shared::core::detail::text_of(v)) return Value(pynumber::parse_float(*text));
  throw utils::TypeError("float() argument must be a string or a real number, not '" + v.type_name() + "'");
}

void missing_context(std::string_view label) {
  throw utils::ValueError("Missing validation context for '" + std::string(label) + "'.");
}

void missing_policy(std::string_view label) {
  throw utils::ValueError("Missing or malformed validation policy for '" + std::string(label) + "'.");
}

void not_valid(const Value& v, std::string_view label, std::exception_ptr cause) {
  utils::ValueError error(value::str(v) + " is not valid for '" + std::string(label) + "'.");
  // The caller passes the exception it is handling, so the reason for the refusal stays attached
  // to the general message.
  error.set_cause(std::move(cause));
  throw error;
}

void check_limits(const Value& comparable, const Value& min_allowed, const Value& max_allowed, std::string_view label) {
  // Python's `a <= b`; limits of no order with the value raise its TypeError, which is no field error.
  const auto le = [](const Value& a, const Value& b) {
    try {
      // Equality makes both limits inclusive: 350.0 passes a maximum of 350.0. NaN is neither less
      // nor equal, so it fails.
      return value::less(a, b) || a == b;
    } catch (const utils::TypeError&) {
      // The inner error speaks of '<', so it is replaced by one naming the operator this check
      // stands for.
      throw utils::TypeError("'<=' not supported between instances of '" + a.type_name() + "' and '" + b.type_name() +
                             "'");
    }
  };
  // The minimum is compared first, and a value below it is not compared with the maximum.
  if (le(min_allowed, comparable) && le(comparable, max_allowed)) return;
  throw utils::ValueError(value::str(comparable) + " is out of range [" + value::str(min_allowed) + ", " +
                          value::str(max_allowed) + "] for field '" + std::string(label) + "'.");
}

}  // namespace detail

}  // namespace vxl_shared::core::validation::tools
