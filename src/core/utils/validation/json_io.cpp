#include "core/utils/validation/json_io.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "core/utils/json_reader.hpp"
#include "core/utils/json_value_events.hpp"
#include "core/utils/json_writer.hpp"
#include "core/utils/text.hpp"
#include "core/utils/validation/errors.hpp"
#include "core/utils/validation/scalars.hpp"
#include "core/utils/validation/schema.hpp"

namespace core::utils::validation {

namespace {

using value::Value;

namespace jr = json_reader;

// The reader's refusal: its text and the byte it points at.
struct Refusal {
  const char* what;
  std::size_t index;
};

// line and column as jiter counts them.
std::string position_text(std::string_view data, std::size_t find) {
  std::size_t line = 1, last_line_start = 0, index = 0;
  for (; index < data.size(); ++index) {
    if (data[index] == '\n') {
      ++line;
      last_line_start = index + 1;
    }
    if (index == find)
      return "line " + std::to_string(line) + " column " + std::to_string(index + 1 - last_line_start);
  }
  const std::size_t column = index >= last_line_start ? index - last_line_start : 0;
  return "line " + std::to_string(line) + " column " + std::to_string(column);
}

// pydantic's reading over the reader core: NaN and the infinities, no
// leading zeros, integer parts of at most 4300 characters, lone surrogates
// refused, strings checked for UTF-8 at their closing quote, and values held
// inside containers nested deeper than 200 refused at the first one (201
// empty arrays are read, 201 holding a value are not). Its texts say what
// the reader was reading when the text ended or went wrong.
class Reading : public jr::Options, public json_value_events::ValueEvents {
 public:
  static constexpr jr::Numbers numbers = jr::Numbers::any;
  static constexpr jr::Surrogates surrogates = jr::Surrogates::refuse;
  static constexpr jr::Depth depth = jr::Depth::values;
  static constexpr std::size_t max_depth = 200;
  static constexpr bool constants = true;
  static constexpr bool leading_zeros = false;
  static constexpr std::size_t max_integer_length = 4300;

  explicit Reading(std::string_view text) : s_(text) {}

  [[noreturn]] void fail(jr::Fault fault, jr::Where where) const {
    using F = jr::Fault;
    const std::size_t end = s_.size();
    switch (fault) {
      case F::expecting_value:
      case F::too_deep:
        if (where.at == end && where.token == end) refuse(where.place == jr::Place::first_item ? kEofList : kEofValue, end);
        if (where.place == jr::Place::item && s_[where.token] == ']') refuse("trailing comma", where.at);
        if (fault == F::too_deep) refuse("recursion limit exceeded", where.at);
        if (where.stop == end) refuse(kEofValue, end);
        if (where.token != where.at) refuse("invalid number", where.at);  // after a '-'
        if (where.stop != where.at) refuse("expected ident", where.stop);
        refuse("expected value", where.at);
      case F::expecting_name:
        if (where.at == end) refuse(where.place == jr::Place::first_name ? kEofObject : kEofValue, end);
        if (where.place == jr::Place::name && s_[where.at] == '}') refuse("trailing comma", where.at);
        refuse("key must be a string", where.at);
      case F::expecting_colon:
        if (where.at == end) refuse(kEofObject, end);
        refuse("expected `:`", where.at);
      case F::expecting_comma: {
        const bool list = where.place == jr::Place::after_item;
        if (where.at == end) refuse(list ? kEofList : kEofObject, end);
        refuse(list ? "expected `,` or `]`" : "expected `,` or `}`", where.at);
      }
      case F::extra_data: refuse("trailing characters", where.at);
      case F::unterminated_string: refuse(kEofString, end);
      case F::control_character: refuse("control character (\\u0000-\\u001F) found while parsing a string", where.at);
      case F::invalid_escape: refuse("invalid escape", where.at);
      case F::invalid_unicode_escape:
        if (where.escape + 6 > end) refuse(kEofString, end);
        refuse("invalid escape", where.at);
      case F::lone_surrogate:
        if (where.stop < where.at) refuse("lone leading surrogate in hex escape", where.stop);
        if (where.stop == end) refuse(kEofString, end);
        refuse("unexpected end of hex escape", where.stop);
      case F::fraction_digits:
      case F::exponent_digits:
        if (where.at == end) refuse(kEofValue, end);
        refuse("invalid number", where.at);
      case F::leading_zero: refuse("invalid number", where.at);
      case F::integer_range: refuse("number out of range", where.at);
      case F::non_integer: break;
    }
    refuse("invalid number", where.at);
  }

  // A string's bytes must be UTF-8; a bad one is placed by its offset in the
  // decoded text, counted from the byte after the opening quote.
  void string_read(std::size_t from, jr::Where where) {
    if (const auto fault = first_utf8_fault(std::string_view(text()).substr(from)))
      refuse("invalid unicode code point", where.quote + 1 + fault->valid_up_to + 1);
  }

  void number(std::string_view token, jr::Where) {
    put(json_value_events::number_value(token));
  }

 private:
  static constexpr const char* kEofValue = "EOF while parsing a value";
  static constexpr const char* kEofList = "EOF while parsing a list";
  static constexpr const char* kEofObject = "EOF while parsing an object";
  static constexpr const char* kEofString = "EOF while parsing a string";

  [[noreturn]] static void refuse(const char* what, std::size_t index) { throw Refusal{what, index}; }

  std::string_view s_;
};

// pydantic's serializer gives up on values nested deeper.
constexpr int kMaxDumpDepth = 255;
// A record's dump adds levels of its own, which pydantic does not count:
// its `Any` values were measured when it was dumped, so only a bound against
// runaway stack is left for the writer.
constexpr int kMaxRecordDumpDepth = 1024;

// The text of bytes that must be UTF-8, or the error pydantic raises when
// they are not: `as_text` says whether the error is the writer's own
// (Rust's) or Python's decoding error.
const std::string& utf8_of(const std::string& bytes, bool writer) {
  const auto fault = first_utf8_fault(bytes);
  if (!fault) return bytes;
  if (writer) {
    if (fault->error_len == 0)
      throw PydanticSerializationError("Error serializing to JSON: incomplete utf-8 byte sequence from index " +
                                       std::to_string(fault->valid_up_to));
    throw PydanticSerializationError("Error serializing to JSON: invalid utf-8 sequence of " +
                                     std::to_string(fault->error_len) + " bytes from index " +
                                     std::to_string(fault->valid_up_to));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const unsigned char c = static_cast<unsigned char>(bytes[fault->valid_up_to]);
  throw UnicodeDecodeError(std::string("'utf-8' codec can't decode byte 0x") + kHex[c >> 4] + kHex[c & 15] +
                           " in position " + std::to_string(fault->valid_up_to) + ": invalid utf-8");
}

// The text a dict key becomes in JSON mode: text as it is, numbers and
// truth values as text (floats in Python's repr, inf and nan as "None"),
// tuples joined with commas, dates, UUIDs and decimals in their JSON form.
void append_key_text(std::string& out, const Value& k, int depth) {
  switch (k.kind()) {
    case value::Kind::text: out += k.as_text(); return;
    case value::Kind::none: out += "None"; return;
    case value::Kind::boolean: out += k.as_bool() ? "true" : "false"; return;
    case value::Kind::integer: value::append_str(out, k); return;
    case value::Kind::floating:
      if (std::isfinite(k.as_float())) value::append_repr(out, k);
      else out += "None";
      return;
    case value::Kind::bytes: out += utf8_of(k.as_bytes(), false); return;
    case value::Kind::enum_member: append_key_text(out, k.as_enum().value(), depth); return;
    case value::Kind::tuple: {
      // pydantic counts no depth in keys; a hashable key is bounded by its
      // hash already, and this bound stands against the stack all the same.
      if (depth + 1 > kMaxRecordDumpDepth) throw ValueError("Circular reference detected (depth exceeded)");
      bool first = true;
      for (const Value& x : k.as_sequence()) {
        if (!first) out += ',';
        first = false;
        append_key_text(out, x, depth + 1);
      }
      return;
    }
    case value::Kind::date:
    case value::Kind::datetime:
    case value::Kind::time:
    case value::Kind::uuid:
    case value::Kind::decimal:
      out += to_json_mode(k).as_text();
      return;
    default:
      throw TypeError("`" + k.type_name() + "` not valid as object key");
  }
}

std::string key_text(const Value& k) {
  std::string out;
  append_key_text(out, k, 0);
  return out;
}

// Counts the containers of one dump; deeper than pydantic goes is refused.
class DumpDepth {
 public:
  explicit DumpDepth(int& depth, int max_depth = kMaxDumpDepth) : depth_(depth) {
    if (++depth_ > max_depth) {
      --depth_;
      throw ValueError("Circular reference detected (depth exceeded)");
    }
  }
  ~DumpDepth() { --depth_; }
  DumpDepth(const DumpDepth&) = delete;
  DumpDepth& operator=(const DumpDepth&) = delete;

 private:
  int& depth_;
};

// pydantic's JSON layout: no blanks, every code point from U+0020 up as it is.
class Writer {
 public:
  explicit Writer(int max_depth) : max_depth_(max_depth) {}

  std::string take() { return w_.take(); }

  void value(const Value& v) {
    switch (v.kind()) {
      case value::Kind::none:
        w_.raw("null");
        return;
      case value::Kind::boolean:
        w_.raw(v.as_bool() ? "true" : "false");
        return;
      case value::Kind::integer:
        // Written digit by digit, without Python's limit on str().
        w_.raw(v.is_big_int() ? v.as_big_int().to_string() : std::to_string(v.as_int()));
        return;
      case value::Kind::floating:
        w_.raw(json_float_text(v.as_float()));
        return;
      case value::Kind::text:
        w_.string(v.as_text());
        return;
      case value::Kind::bytes:
        w_.string(utf8_of(v.as_bytes(), true));
        return;
      case value::Kind::list:
      case value::Kind::tuple:
        items(v.as_sequence());
        return;
      case value::Kind::set:
      case value::Kind::frozenset:
        items(v.as_set());
        return;
      case value::Kind::dict:
      case value::Kind::mappingproxy: {
        DumpDepth guard(depth_, max_depth_);
        w_.begin_object();
        for (const auto& [k, x] : v.as_dict()) {
          w_.name(key_text(k));
          value(x);
        }
        w_.end_object();
        return;
      }
      case value::Kind::enum_member:
        value(v.as_enum().value());
        return;
      default:
        value(to_json_mode(v));
        return;
    }
  }

 private:
  json_writer::Writer w_{json_writer::Layout{",", ":", false, "", json_writer::Escape::controls}};
  int max_depth_;
  int depth_ = 0;

  template <class Items>
  void items(const Items& xs) {
    DumpDepth guard(depth_, max_depth_);
    w_.begin_array();
    for (const Value& x : xs) value(x);
    w_.end_array();
  }
};

Value json_mode_of(const Value& v, int& depth) {
  switch (v.kind()) {
    case value::Kind::none:
    case value::Kind::boolean:
    case value::Kind::integer:
    case value::Kind::text:
      return v;
    case value::Kind::floating:
      return std::isfinite(v.as_float()) ? v : Value();
    case value::Kind::bytes:
      return Value(utf8_of(v.as_bytes(), false));
    case value::Kind::list:
    case value::Kind::tuple:
    case value::Kind::set:
    case value::Kind::frozenset: {
      DumpDepth guard(depth);
      std::vector<Value> items;
      auto take = [&](const auto& xs) {
        items.reserve(xs.size());
        for (const Value& x : xs) items.push_back(json_mode_of(x, depth));
      };
      if (v.is_set()) take(v.as_set());
      else take(v.as_sequence());
      return Value::list(std::move(items));
    }
    case value::Kind::dict:
    case value::Kind::mappingproxy: {
      DumpDepth guard(depth);
      value::Dict d;
      for (const auto& [k, x] : v.as_dict()) d.set(Value(key_text(k)), json_mode_of(x, depth));
      return Value::dict(std::move(d));
    }
    case value::Kind::date:
      return Value(date_json_text(v.as_date()));
    case value::Kind::datetime:
      return Value(datetime_json_text(v.as_datetime()));
    case value::Kind::time:
      return Value(datetime::isoformat(v.as_time()));
    case value::Kind::uuid:
      return Value(uuid::to_string(v.as_uuid()));
    case value::Kind::decimal:
      return Value(value::str(v));
    case value::Kind::enum_member:
      return json_mode_of(v.as_enum().value(), depth);
    case value::Kind::object: {
      value::DumpOptions o;
      o.json_mode = true;
      return v.as_object().dump(o);
    }
  }
  return v;
}

}  // namespace

std::optional<Value> read_json(std::string_view text, std::string& error) {
  Reading reading(text);
  try {
    jr::read(text, reading);
  } catch (const Refusal& r) {
    error = std::string(r.what) + " at " + position_text(text, r.index);
    return std::nullopt;
  }
  return reading.take();
}

std::string json_float_text(double f) {
  if (!std::isfinite(f)) return "null";
  if (f == 0) return std::signbit(f) ? "-0.0" : "0.0";
  std::array<char, 64> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), f, std::chars_format::scientific);
  const std::string sci(buf.data(), res.ptr);
  const bool negative = sci[0] == '-';
  const std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::stoi(sci.substr(e + 1));
  std::string out = negative ? "-" : "";
  if (exponent < -5 || exponent >= 16) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += exponent < 0 ? "-" : "+";
    out += std::to_string(exponent < 0 ? -exponent : exponent);
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  const std::size_t point = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= point) {
    out += digits;
    out.append(point - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, point);
    out += '.';
    out += digits.substr(point);
  }
  return out;
}

namespace {

std::string write_json_within(const Value& v, int max_depth) {
  Writer w(max_depth);
  try {
    w.value(v);
  } catch (const PydanticSerializationError&) {
    throw;
  } catch (const Error& e) {
    throw PydanticSerializationError(std::string("Error serializing to JSON: ") + e.type_name() + ": " + e.message());
  }
  return w.take();
}

// Refuses a value nested deeper than pydantic dumps, level by level on an
// explicit stack.
void check_dump_depth(const Value& v) {
  std::vector<std::pair<const Value*, int>> stack{{&v, 0}};
  while (!stack.empty()) {
    const auto [x, depth] = stack.back();
    stack.pop_back();
    switch (x->kind()) {
      case value::Kind::list:
      case value::Kind::tuple:
        if (depth + 1 > kMaxDumpDepth) throw ValueError("Circular reference detected (depth exceeded)");
        for (const Value& item : x->as_sequence()) stack.emplace_back(&item, depth + 1);
        break;
      case value::Kind::set:
      case value::Kind::frozenset:
        if (depth + 1 > kMaxDumpDepth) throw ValueError("Circular reference detected (depth exceeded)");
        for (const Value& item : x->as_set()) stack.emplace_back(&item, depth + 1);
        break;
      case value::Kind::dict:
      case value::Kind::mappingproxy:
        if (depth + 1 > kMaxDumpDepth) throw ValueError("Circular reference detected (depth exceeded)");
        for (const auto& [k, item] : x->as_dict()) stack.emplace_back(&item, depth + 1);
        break;
      default:
        break;
    }
  }
}

}  // namespace

std::string write_json(const Value& v) { return write_json_within(v, kMaxDumpDepth); }

std::string write_record_dump_json(const Value& dump) { return write_json_within(dump, kMaxRecordDumpDepth); }

Value to_json_mode(const Value& v) {
  int depth = 0;
  return json_mode_of(v, depth);
}

value::Value AnySchema::dump(const value::Value& v, const DumpContext& c) const {
  // Written as text, the value is taken as it is: the writer converts it,
  // with the writer's own errors.
  if (c.json_mode && c.for_text) {
    check_dump_depth(v);
    return v;
  }
  if (c.json_mode) return to_json_mode(v);
  if (v.is_object() && v.as_object().object_kind() == value::ObjectKind::contract) {
    value::DumpOptions o;
    o.exclude_none = c.exclude_none;
    o.exclude_unset = c.exclude_unset;
    return v.as_object().dump(o);
  }
  return v;
}

value::Value json_input_value(std::string_view text) {
  if (::core::utils::is_valid_utf8(text)) return value::Value(std::string(text));
  return value::Value::bytes(std::string(text));
}

}  // namespace core::utils::validation
