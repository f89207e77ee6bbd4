#include "core/utils/validation/json_io.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "core/utils/text.hpp"
#include "core/utils/validation/errors.hpp"
#include "core/utils/validation/scalars.hpp"
#include "core/utils/validation/schema.hpp"

namespace core::utils::validation {

namespace {

using value::Value;

// Values held inside containers nested deeper are refused, at the first
// value that goes too deep: 201 empty arrays are read, 201 holding a value
// are not.
constexpr std::size_t kMaxDepth = 200;

struct Failure {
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

// Whether a number's text (of the JSON grammar, not zero) is at least 1:
// decided by the place of its first significant digit and the exponent,
// which may have any number of digits.
bool above_one(std::string_view text) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  std::int64_t place = 0;  // power of ten of the first significant digit
  bool found = false;
  std::int64_t int_digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (!found && text[i] != '0') {
      found = true;
      place = -int_digits;
    }
    ++int_digits;
  }
  if (found) place += int_digits - 1;
  if (i < text.size() && text[i] == '.') {
    std::int64_t k = 0;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      ++k;
      if (!found && text[i] != '0') {
        found = true;
        place = -k;
      }
    }
  }
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    // Saturates far beyond any double; the text bounds the place.
    for (; i < text.size(); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), std::int64_t{1} << 40);
    if (negative) exponent = -exponent;
  }
  return found && place + exponent >= 0;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool read(Value& out) {
    skip_ws();
    if (!value(out)) return false;
    skip_ws();
    if (i_ < s_.size()) return fail("trailing characters", i_);
    return true;
  }
  Failure failure() const { return failure_; }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t depth_ = 0;
  Failure failure_{"", 0};

  bool fail(const char* what, std::size_t at) {
    failure_ = {what, at};
    return false;
  }
  bool eof() const { return i_ >= s_.size(); }
  bool digit() const { return !eof() && s_[i_] >= '0' && s_[i_] <= '9'; }
  void skip_ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }

  bool ident(std::string_view word, Value v, Value& out) {
    // The first character matched already.
    for (std::size_t k = 1; k < word.size(); ++k) {
      if (i_ + k >= s_.size()) return fail("EOF while parsing a value", s_.size());
      if (s_[i_ + k] != word[k]) return fail("expected ident", i_ + k);
    }
    i_ += word.size();
    out = std::move(v);
    return true;
  }

  bool value(Value& out) {
    if (eof()) return fail("EOF while parsing a value", s_.size());
    const char c = s_[i_];
    switch (c) {
      case '{':
        return object(out);
      case '[':
        return array(out);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = Value(std::move(text));
        return true;
      }
      case 'n':
        return ident("null", Value(), out);
      case 't':
        return ident("true", Value(true), out);
      case 'f':
        return ident("false", Value(false), out);
      case 'N':
        return ident("NaN", Value(std::numeric_limits<double>::quiet_NaN()), out);
      case 'I':
        return ident("Infinity", Value(std::numeric_limits<double>::infinity()), out);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        return fail("expected value", i_);
    }
  }

  // A value inside a container; the depth is counted (and refused) when the
  // text has one to give.
  bool element(Value& out) {
    if (eof()) return fail("EOF while parsing a value", s_.size());
    if (depth_ == kMaxDepth) return fail("recursion limit exceeded", i_);
    ++depth_;
    const bool ok = value(out);
    --depth_;
    return ok;
  }

  bool object(Value& out) {
    ++i_;
    value::Dict d;
    skip_ws();
    if (eof()) return fail("EOF while parsing an object", s_.size());
    if (s_[i_] == '}') {
      ++i_;
      out = Value::dict(std::move(d));
      return true;
    }
    while (true) {
      if (eof()) return fail("EOF while parsing a value", s_.size());
      if (s_[i_] != '"') return fail("key must be a string", i_);
      std::string key;
      if (!string(key)) return false;
      skip_ws();
      if (eof()) return fail("EOF while parsing an object", s_.size());
      if (s_[i_] != ':') return fail("expected `:`", i_);
      ++i_;
      skip_ws();
      Value v;
      if (!element(v)) return false;
      d.set(Value(std::move(key)), std::move(v));
      skip_ws();
      if (eof()) return fail("EOF while parsing an object", s_.size());
      if (s_[i_] == '}') {
        ++i_;
        break;
      }
      if (s_[i_] != ',') return fail("expected `,` or `}`", i_);
      ++i_;
      skip_ws();
      if (!eof() && s_[i_] == '}') return fail("trailing comma", i_);
    }
    out = Value::dict(std::move(d));
    return true;
  }

  bool array(Value& out) {
    ++i_;
    std::vector<Value> items;
    skip_ws();
    if (eof()) return fail("EOF while parsing a list", s_.size());
    if (s_[i_] == ']') {
      ++i_;
      out = Value::list(std::move(items));
      return true;
    }
    while (true) {
      Value v;
      if (!element(v)) return false;
      items.push_back(std::move(v));
      skip_ws();
      if (eof()) return fail("EOF while parsing a list", s_.size());
      if (s_[i_] == ']') {
        ++i_;
        break;
      }
      if (s_[i_] != ',') return fail("expected `,` or `]`", i_);
      ++i_;
      skip_ws();
      if (!eof() && s_[i_] == ']') return fail("trailing comma", i_);
    }
    out = Value::list(std::move(items));
    return true;
  }

  // Four hex digits at `at`: -2 when the text ends first, -1 with `bad` at
  // the first that is no hex digit.
  int hex4(std::size_t at, std::size_t& bad) {
    if (at + 4 > s_.size()) return -2;
    int v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = s_[at + k];
      int h = -1;
      if (c >= '0' && c <= '9') h = c - '0';
      else if (c >= 'a' && c <= 'f') h = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') h = c - 'A' + 10;
      if (h < 0) {
        bad = at + k;
        return -1;
      }
      v = v * 16 + h;
    }
    return v;
  }

  // UTF-8 is checked once the closing quote is found, on the decoded text:
  // a bad byte is placed by its offset in that text, as jiter places it.
  bool string(std::string& out) {
    ++i_;  // opening quote
    const std::size_t content_start = i_;
    std::size_t run_start = i_;
    while (true) {
      if (eof()) return fail("EOF while parsing a string", s_.size());
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        out.append(s_.substr(run_start, i_ - run_start));
        if (const auto fault = first_utf8_fault(out))
          return fail("invalid unicode code point", content_start + fault->valid_up_to + 1);
        ++i_;
        return true;
      }
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string", i_);
      if (c != '\\') {
        ++i_;
        continue;
      }
      out.append(s_.substr(run_start, i_ - run_start));
      ++i_;
      if (eof()) return fail("EOF while parsing a string", s_.size());
      const char e = s_[i_];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::size_t bad = 0;
          const int cp = hex4(i_ + 1, bad);
          if (cp == -2) return fail("EOF while parsing a string", s_.size());
          if (cp < 0) return fail("invalid escape", bad);
          std::size_t end = i_ + 4;  // last hex digit
          char32_t code = static_cast<char32_t>(cp);
          if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone leading surrogate in hex escape", end);
          if (code >= 0xD800 && code <= 0xDBFF) {
            // A low surrogate escape must follow.
            for (std::size_t k = 1; k <= 2; ++k) {
              if (end + k >= s_.size()) return fail("EOF while parsing a string", s_.size());
              if (s_[end + k] != "\\u"[k - 1]) return fail("unexpected end of hex escape", end + k);
            }
            const int low = hex4(end + 3, bad);
            if (low == -2) return fail("EOF while parsing a string", s_.size());
            if (low < 0) return fail("invalid escape", bad);
            const std::size_t low_end = end + 6;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape", low_end);
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
            end = low_end;
          }
          append_code_point(out, code);
          i_ = end;
          break;
        }
        default:
          return fail("invalid escape", i_);
      }
      ++i_;
      run_start = i_;
    }
  }

  bool number(Value& out) {
    const std::size_t start = i_;
    if (s_[i_] == '-') {
      ++i_;
      if (!eof() && s_[i_] == 'I') {
        Value v;
        if (!ident("Infinity", Value(-std::numeric_limits<double>::infinity()), v)) return false;
        out = std::move(v);
        return true;
      }
      if (!digit()) return fail(eof() ? "EOF while parsing a value" : "invalid number", i_);
    }
    if (s_[i_] == '0') {
      ++i_;
      if (digit()) return fail("invalid number", i_);
    } else {
      while (digit()) ++i_;
    }
    // Python's limit on integer texts.
    if (i_ - start > 4300) return fail("number out of range", start + 4301);
    bool is_float = false;
    if (!eof() && s_[i_] == '.') {
      is_float = true;
      ++i_;
      if (!digit()) return fail(eof() ? "EOF while parsing a value" : "invalid number", i_);
      while (digit()) ++i_;
    }
    if (!eof() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      is_float = true;
      ++i_;
      if (!eof() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digit()) return fail(eof() ? "EOF while parsing a value" : "invalid number", i_);
      while (digit()) ++i_;
    }
    const std::string_view text = s_.substr(start, i_ - start);
    if (!is_float) {
      std::int64_t v = 0;
      auto res = std::from_chars(text.data(), text.data() + text.size(), v);
      if (res.ec == std::errc() && res.ptr == text.data() + text.size()) {
        out = Value(v);
      } else {
        out = Value(value::BigInt::from_decimal_digits(text));
      }
      return true;
    }
    double f = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), f);
    if (res.ec == std::errc::result_out_of_range) {
      f = above_one(text) ? std::numeric_limits<double>::infinity() : 0.0;
      if (text[0] == '-') f = -f;
    }
    out = Value(f);
    return true;
  }
};

void write_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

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

class Writer {
 public:
  explicit Writer(int max_depth) : max_depth_(max_depth) {}
  std::string out;

  void value(const Value& v) {
    switch (v.kind()) {
      case value::Kind::none:
        out += "null";
        return;
      case value::Kind::boolean:
        out += v.as_bool() ? "true" : "false";
        return;
      case value::Kind::integer:
        // Written digit by digit, without Python's limit on str().
        out += v.is_big_int() ? v.as_big_int().to_string() : std::to_string(v.as_int());
        return;
      case value::Kind::floating:
        out += json_float_text(v.as_float());
        return;
      case value::Kind::text:
        write_string(out, v.as_text());
        return;
      case value::Kind::bytes:
        write_string(out, utf8_of(v.as_bytes(), true));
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
        out += '{';
        bool first = true;
        for (const auto& [k, x] : v.as_dict()) {
          if (!first) out += ',';
          first = false;
          write_string(out, key_text(k));
          out += ':';
          value(x);
        }
        out += '}';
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
  int max_depth_;
  int depth_ = 0;

  template <class Items>
  void items(const Items& xs) {
    DumpDepth guard(depth_, max_depth_);
    out += '[';
    bool first = true;
    for (const Value& x : xs) {
      if (!first) out += ',';
      first = false;
      value(x);
    }
    out += ']';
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
  Reader r(text);
  Value out;
  if (r.read(out)) return out;
  const Failure f = r.failure();
  error = std::string(f.what) + " at " + position_text(text, f.index);
  return std::nullopt;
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
  return std::move(w.out);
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
