/*
 * Turns validation failures into the texts users read. make_entry() words a single failure through
 * standard_message(), which fills a template chosen by error type with values from the entry's
 * context. ValidationError then joins its entries into one report by format_validation_error() at
 * construction, so each message must be in place by then. Inputs that cannot be printed are
 * replaced by a placeholder, so that reporting an error does not itself fail on them.
 */
#include "core/utils/validation/errors.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/utils/text.hpp"

namespace core::utils::validation {

namespace {

// Rust's Display of an f64, which pydantic-core uses inside messages: the
// shortest round-trip digits in positional notation, "0" for zero, no ".0".
std::string rust_float_display(double f) {
  // NaN and infinities have no digits or exponent to take apart below, so they leave first.
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  std::array<char, 64> buf{};
  // The shortest scientific form of a double takes at most 24 characters, such as
  // "-1.7976931348623157e+308", so the buffer suffices and the result code needs no check.
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), f, std::chars_format::scientific);
  std::string sci(buf.data(), res.ptr);
  // d.ddde[+-]xx
  bool negative = false;
  std::size_t pos = 0;
  if (sci[0] == '-') {
    negative = true;
    pos = 1;
  }
  const std::size_t e = sci.find('e');
  // The significant digits without sign or point: 1234.5 is written "1.2345e+03" and leaves
  // "12345" with exponent 3.
  std::string digits;
  for (std::size_t i = pos; i < e; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  // stoi accepts the sign and leading zeros of the exponent, so "+03" reads as 3 and "-04" as -4.
  const int exponent = std::stoi(sci.substr(e + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  // Zero keeps its sign: -0.0 gives "-0".
  if (digits == "0") return negative ? "-0" : "0";
  const int point = exponent + 1;  // digits before the decimal point
  // The value is below 1, so zeros go between the point and the digits: 0.00015 has digits "15"
  // and point -3, giving "0." + "000" + "15".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // A whole number is padded with zeros up to its point: 1e21 has the digit "1" and point 22, so
    // 21 zeros follow.
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    // The point falls inside the digits: "12345" with point 4 gives "1234.5".
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// A context value as pydantic-core writes it into a message.
std::string ctx_text(const value::Value& v) {
  // Texts go in without quotes, and a float limit of 5.0 reads "5" where value::str would follow
  // Python's "5.0". Big integers are asked for first, as they need their own conversion.
  switch (v.kind()) {
    case value::Kind::text:
      return v.as_text();
    case value::Kind::floating:
      return rust_float_display(v.as_float());
    case value::Kind::integer:
      return v.is_big_int() ? v.as_big_int().to_string() : std::to_string(v.as_int());
    default:
      return value::str(v);
  }
}

// Linear search in which the first entry of a repeated key wins. The pointer leads into ctx, so it
// is valid no longer than ctx is; null means the key is absent.
const value::Value* find_ctx(const ErrorContext& ctx, std::string_view key) {
  for (const auto& [k, v] : ctx)
    if (k == key) return &v;
  return nullptr;
}

// An absent key gives an empty text: the message then has a gap, but building it still succeeds.
std::string get(const ErrorContext& ctx, std::string_view key) {
  const value::Value* v = find_ctx(ctx, key);
  return v ? ctx_text(*v) : std::string();
}

// The ending for a count: empty for the integer 1, "s" for other counts such as 0 and also when
// the key is absent.
std::string plural(const ErrorContext& ctx, std::string_view key) {
  const value::Value* v = find_ctx(ctx, key);
  if (v && v->is_int() && !v->is_big_int() && v->as_int() == 1) return "";
  return "s";
}

}  // namespace

// Joins field names and list indices with dots: "items", 0, "name" gives "items.0.name". An empty
// location gives an empty text.
std::string loc_text(const Loc& loc) {
  std::string out;
  for (std::size_t i = 0; i < loc.size(); ++i) {
    if (i) out += '.';
    if (const auto* s = std::get_if<std::string>(&loc[i]))
      out += *s;
    else
      out += std::to_string(std::get<std::int64_t>(loc[i]));
  }
  return out;
}

// Compares the type with each known name in turn and fills that template from ctx, so a caller
// must supply the context keys its type reads. The input kind changes the wording for model_type,
// dict_type and list_type alone, where JSON speaks of objects and arrays.
std::string standard_message(std::string_view type, const ErrorContext& ctx, InputKind kind) {
  const bool json = kind == InputKind::json;
  if (type == "missing") return "Field required";
  if (type == "extra_forbidden") return "Extra inputs are not permitted";
  if (type == "invalid_key") return "Keys should be strings";
  if (type == "model_type")
    return json ? "Input should be an object" : "Input should be a valid dictionary or instance of " + get(ctx, "class_name");
  if (type == "model_attributes_type") return "Input should be a valid dictionary or object to extract fields from";
  if (type == "dict_type") return json ? "Input should be an object" : "Input should be a valid dictionary";
  if (type == "list_type") return json ? "Input should be a valid array" : "Input should be a valid list";
  if (type == "value_error") return "Value error, " + get(ctx, "error");
  if (type == "assertion_error") return "Assertion failed, " + get(ctx, "error");
  if (type == "int_parsing") return "Input should be a valid integer, unable to parse string as an integer";
  if (type == "int_from_float") return "Input should be a valid integer, got a number with a fractional part";
  if (type == "int_parsing_size") return "Unable to parse input string as an integer, exceeded maximum size";
  if (type == "int_type") return "Input should be a valid integer";
  if (type == "finite_number") return "Input should be a finite number";
  if (type == "float_parsing") return "Input should be a valid number, unable to parse string as a number";
  if (type == "float_type") return "Input should be a valid number";
  if (type == "bool_parsing") return "Input should be a valid boolean, unable to interpret input";
  if (type == "bool_type") return "Input should be a valid boolean";
  if (type == "string_type") return "Input should be a valid string";
  if (type == "string_unicode") return "Input should be a valid string, unable to parse raw data as a unicode string";
  if (type == "string_too_long")
    return "String should have at most " + get(ctx, "max_length") + " character" + plural(ctx, "max_length");
  if (type == "string_too_short")
    return "String should have at least " + get(ctx, "min_length") + " character" + plural(ctx, "min_length");
  if (type == "string_pattern_mismatch") return "String should match pattern '" + get(ctx, "pattern") + "'";
  // The plural follows the limit, not the actual length: with field_type "List", min_length 1 and
  // actual_length 0 the text is "List should have at least 1 item after validation, not 0".
  if (type == "too_short")
    return get(ctx, "field_type") + " should have at least " + get(ctx, "min_length") + " item" +
           plural(ctx, "min_length") + " after validation, not " + get(ctx, "actual_length");
  if (type == "too_long")
    return get(ctx, "field_type") + " should have at most " + get(ctx, "max_length") + " item" +
           plural(ctx, "max_length") + " after validation, not " + get(ctx, "actual_length");
  if (type == "greater_than") return "Input should be greater than " + get(ctx, "gt");
  if (type == "greater_than_equal") return "Input should be greater than or equal to " + get(ctx, "ge");
  if (type == "less_than") return "Input should be less than " + get(ctx, "lt");
  if (type == "less_than_equal") return "Input should be less than or equal to " + get(ctx, "le");
  // Both types share a template. "expected" is inserted as it is, so the caller words the list of
  // choices, quotes included.
  if (type == "enum" || type == "literal_error") return "Input should be " + get(ctx, "expected");
  if (type == "is_instance_of") return "Input should be an instance of " + get(ctx, "class");
  if (type == "uuid_parsing") return "Input should be a valid UUID, " + get(ctx, "error");
  if (type == "uuid_type") return "UUID input should be a string, bytes or UUID object";
  if (type == "datetime_parsing") return "Input should be a valid datetime, " + get(ctx, "error");
  if (type == "datetime_from_date_parsing") return "Input should be a valid datetime or date, " + get(ctx, "error");
  if (type == "datetime_type") return "Input should be a valid datetime";
  if (type == "date_type") return "Input should be a valid date";
  if (type == "date_parsing") return "Input should be a valid date in the format YYYY-MM-DD, " + get(ctx, "error");
  if (type == "date_from_datetime_parsing") return "Input should be a valid date or datetime, " + get(ctx, "error");
  if (type == "date_from_datetime_inexact")
    return "Datetimes provided to dates should have zero time - e.g. be exact dates";
  if (type == "union_tag_invalid")
    return "Input tag '" + get(ctx, "tag") + "' found using " + get(ctx, "discriminator") +
           " does not match any of the expected tags: " + get(ctx, "expected_tags");
  if (type == "union_tag_not_found") return "Unable to extract tag using discriminator " + get(ctx, "discriminator");
  if (type == "json_invalid") return "Invalid JSON: " + get(ctx, "error");
  if (type == "json_type") return "JSON input should be string, bytes or bytearray";
  if (type == "frozen_instance") return "Instance is frozen";
  if (type == "frozen_field") return "Field is frozen";
  if (type == "recursion_loop") return "Recursion error - cyclic reference detected";
  if (type == "url_parsing") return "Input should be a valid URL, " + get(ctx, "error");
  if (type == "none_required") return "Input should be None";
  if (type == "url_type") return "URL input should be a string or URL";
  // An unlisted type serves as its own message, so custom types still give a readable entry.
  return std::string(type);
}

ErrorEntry make_entry(std::string type, Loc loc, value::Value input, ErrorContext ctx, InputKind kind) {
  ErrorEntry e;
  // The message must be built before the moves below, which hand type and ctx over to the entry.
  e.msg = standard_message(type, ctx, kind);
  e.type = std::move(type);
  e.loc = std::move(loc);
  e.input = std::move(input);
  e.ctx = std::move(ctx);
  return e;
}

// Needs just the type's name and does not walk the nested contents, so depth is no obstacle here.
std::string unprintable(const value::Value& input) { return "<unprintable " + input.type_name() + " object>"; }

std::string str_or_unprintable(const value::Value& input) {
  try {
    return value::str(input);
  } catch (const Error&) {
    // Printing may fail, for instance on too deep nesting; the caller gets the placeholder instead
    // of a second error.
    return unprintable(input);
  }
}

// Keeps the repr whole up to 50 bytes; a longer one becomes its first 25 bytes, "..." and its last
// 24, fewer where a cut would split a character.
std::string truncated_repr(const value::Value& input) {
  std::string r;
  try {
    r = value::repr(input);
  } catch (const Error&) {
    // Too deep for repr (RecursionError): the error must still be told.
    return unprintable(input);
  }
  if (r.size() <= 50) return r;
  // Byte offsets moved onto character boundaries, as pydantic-core cuts.
  auto continuation = [&](std::size_t i) { return i < r.size() && (static_cast<unsigned char>(r[i]) & 0xC0) == 0x80; };
  // The head cut moves back and the tail cut forward, so a split character is dropped on either
  // side. With a two-byte character at offsets 24 and 25, head goes from 25 to 24.
  std::size_t head = 25;
  while (head > 0 && continuation(head)) --head;
  // More than 50 bytes remain at this point, so the subtraction cannot wrap and the tail starts at
  // 27 or later, beyond the head.
  std::size_t tail = r.size() - 24;
  while (tail < r.size() && continuation(tail)) ++tail;
  return r.substr(0, head) + "..." + r.substr(tail);
}

// Writes a heading with the count, then for each entry its location on a line of its own and an
// indented line with message, type, input and input type. The heading is singular for exactly one
// entry, so zero entries read "0 validation errors for".
std::string format_validation_error(std::string_view title, const std::vector<ErrorEntry>& entries) {
  std::string out = std::to_string(entries.size());
  out += entries.size() == 1 ? " validation error for " : " validation errors for ";
  out += title;
  for (const ErrorEntry& e : entries) {
    out += '\n';
    // An error about the input as a whole has no location, and the line is left out rather than
    // left blank.
    if (!e.loc.empty()) {
      out += loc_text(e.loc);
      out += '\n';
    }
    out += "  ";
    out += e.msg;
    out += " [type=";
    out += e.type;
    out += ", input_value=";
    out += truncated_repr(e.input);
    out += ", input_type=";
    out += e.input.type_name();
    out += ']';
    // Entries choose for themselves whether the help link is added; its last part is the error
    // type.
    if (e.has_url) {
      out += "\n    For further information visit https://errors.pydantic.dev/2.13/v/";
      out += e.type;
    }
  }
  return out;
}

// The base class is initialised before the members, so the report is formatted from title and
// entries while they are still intact; only afterwards are they moved. The text is fixed from then
// on.
ValidationError::ValidationError(std::string title, std::vector<ErrorEntry> entries, InputKind input_kind)
    : ValueError(format_validation_error(title, entries)),
      title_(std::move(title)),
      entries_(std::move(entries)),
      input_kind_(input_kind) {}

// Accepts entries made elsewhere. A message already present is kept and an empty one gets the
// standard wording for its type, using the default input kind. This has to happen before
// construction, which copies the messages into the report.
ValidationError ValidationError::from_entries(std::string title, std::vector<ErrorEntry> entries) {
  for (ErrorEntry& e : entries)
    if (e.msg.empty()) e.msg = standard_message(e.type, e.ctx);
  return ValidationError(std::move(title), std::move(entries));
}

}  // namespace core::utils::validation
