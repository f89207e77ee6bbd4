#include "core/utils/validation/json_io.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "core/utils/text.hpp"
#include "core/utils/validation/scalars.hpp"
#include "core/utils/validation/schema.hpp"

namespace core::utils::validation {

namespace {

using value::Value;

constexpr std::size_t kRecursionLimit = 200;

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

  bool enter() {
    if (++depth_ > kRecursionLimit) return fail("recursion limit exceeded", i_);
    return true;
  }

  bool object(Value& out) {
    ++i_;
    if (!enter()) return false;
    value::Dict d;
    skip_ws();
    if (eof()) return fail("EOF while parsing an object", s_.size());
    if (s_[i_] == '}') {
      ++i_;
      --depth_;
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
      if (!value(v)) return false;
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
    --depth_;
    out = Value::dict(std::move(d));
    return true;
  }

  bool array(Value& out) {
    ++i_;
    if (!enter()) return false;
    std::vector<Value> items;
    skip_ws();
    if (eof()) return fail("EOF while parsing a list", s_.size());
    if (s_[i_] == ']') {
      ++i_;
      --depth_;
      out = Value::list(std::move(items));
      return true;
    }
    while (true) {
      Value v;
      if (!value(v)) return false;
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
    --depth_;
    out = Value::list(std::move(items));
    return true;
  }

  int hex4(std::size_t at, std::size_t& bad) {
    int v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      if (at + k >= s_.size()) {
        bad = s_.size();
        return -2;
      }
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

  bool string(std::string& out) {
    ++i_;  // opening quote
    std::size_t run_start = i_;
    while (true) {
      if (eof()) return fail("EOF while parsing a string", s_.size());
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        if (!flush(out, run_start, i_)) return false;
        ++i_;
        return true;
      }
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string", i_);
      if (c != '\\') {
        ++i_;
        continue;
      }
      if (!flush(out, run_start, i_)) return false;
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
            if (end + 2 >= s_.size() + 1 && end + 1 >= s_.size()) return fail("EOF while parsing a string", s_.size());
            if (end + 1 >= s_.size() || s_[end + 1] != '\\' || end + 2 >= s_.size() || s_[end + 2] != 'u') {
              if (end + 1 >= s_.size()) return fail("EOF while parsing a string", s_.size());
              return fail("unexpected end of hex escape", end + 1);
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

  // Appends raw bytes [from, to) after checking they are UTF-8.
  bool flush(std::string& out, std::size_t from, std::size_t to) {
    const std::string_view part = s_.substr(from, to - from);
    std::size_t k = 0;
    while (k < part.size()) {
      const unsigned char c = static_cast<unsigned char>(part[k]);
      if (c < 0x80) {
        ++k;
        continue;
      }
      std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
      if (n == 0 || c > 0xF4 || k + n > part.size() || !is_valid_utf8(part.substr(k, n)))
        return fail("invalid unicode code point", from + k + 1);
      k += n;
    }
    out.append(part);
    return true;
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
      if (eof() || s_[i_] < '0' || s_[i_] > '9') return fail("invalid number", i_);
    }
    if (s_[i_] == '0') {
      ++i_;
      if (!eof() && s_[i_] >= '0' && s_[i_] <= '9') return fail("invalid number", i_);
    } else {
      while (!eof() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    // Python's limit on integer texts.
    if (i_ - start > 4300) return fail("number out of range", start + 4301);
    bool is_float = false;
    if (!eof() && s_[i_] == '.') {
      is_float = true;
      ++i_;
      if (eof() || s_[i_] < '0' || s_[i_] > '9') return fail("invalid number", i_);
      while (!eof() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    if (!eof() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      is_float = true;
      ++i_;
      if (!eof() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (eof() || s_[i_] < '0' || s_[i_] > '9') return fail("invalid number", i_);
      while (!eof() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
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
      const auto e = text.find_first_of("eE");
      const bool tiny = e != std::string_view::npos && text[e + 1] == '-';
      f = tiny ? 0.0 : std::numeric_limits<double>::infinity();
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

void write_value(std::string& out, const Value& v);

void write_key(std::string& out, const Value& k) {
  if (k.is_text()) {
    write_string(out, k.as_text());
  } else if (k.is_enum() && k.as_enum().value().is_text()) {
    write_string(out, k.as_enum().value().as_text());
  } else if (k.is_float()) {
    write_string(out, json_float_text(k.as_float()));
  } else if (k.is_bool()) {
    write_string(out, k.as_bool() ? "true" : "false");
  } else if (k.is_none()) {
    write_string(out, "None");
  } else {
    write_string(out, value::str(k));
  }
}

void write_value(std::string& out, const Value& v) {
  switch (v.kind()) {
    case value::Kind::none:
      out += "null";
      return;
    case value::Kind::boolean:
      out += v.as_bool() ? "true" : "false";
      return;
    case value::Kind::integer:
      out += v.is_big_int() ? v.as_big_int().to_string() : std::to_string(v.as_int());
      return;
    case value::Kind::floating:
      out += json_float_text(v.as_float());
      return;
    case value::Kind::text:
      write_string(out, v.as_text());
      return;
    case value::Kind::list:
    case value::Kind::tuple: {
      out += '[';
      bool first = true;
      for (const Value& x : v.as_sequence()) {
        if (!first) out += ',';
        first = false;
        write_value(out, x);
      }
      out += ']';
      return;
    }
    case value::Kind::set:
    case value::Kind::frozenset: {
      out += '[';
      bool first = true;
      for (const Value& x : v.as_set()) {
        if (!first) out += ',';
        first = false;
        write_value(out, x);
      }
      out += ']';
      return;
    }
    case value::Kind::dict:
    case value::Kind::mappingproxy: {
      out += '{';
      bool first = true;
      for (const auto& [k, x] : v.as_dict()) {
        if (!first) out += ',';
        first = false;
        write_key(out, k);
        out += ':';
        write_value(out, x);
      }
      out += '}';
      return;
    }
    default:
      write_value(out, to_json_mode(v));
      return;
  }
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

std::string write_json(const Value& v) {
  std::string out;
  write_value(out, v);
  return out;
}

Value to_json_mode(const Value& v) {
  switch (v.kind()) {
    case value::Kind::none:
    case value::Kind::boolean:
    case value::Kind::integer:
    case value::Kind::floating:
    case value::Kind::text:
      return v;
    case value::Kind::bytes:
      return Value(v.as_bytes());
    case value::Kind::list:
    case value::Kind::tuple: {
      std::vector<Value> items;
      for (const Value& x : v.as_sequence()) items.push_back(to_json_mode(x));
      return Value::list(std::move(items));
    }
    case value::Kind::set:
    case value::Kind::frozenset: {
      std::vector<Value> items;
      for (const Value& x : v.as_set()) items.push_back(to_json_mode(x));
      return Value::list(std::move(items));
    }
    case value::Kind::dict:
    case value::Kind::mappingproxy: {
      value::Dict d;
      for (const auto& [k, x] : v.as_dict()) {
        Value key = k;
        if (k.is_enum()) key = k.as_enum().value();
        else if (k.kind() == value::Kind::uuid) key = Value(uuid::to_string(k.as_uuid()));
        d.set(std::move(key), to_json_mode(x));
      }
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
      return to_json_mode(v.as_enum().value());
    case value::Kind::object: {
      value::DumpOptions o;
      o.json_mode = true;
      return v.as_object().dump(o);
    }
  }
  return v;
}

value::Value AnySchema::dump(const value::Value& v, const DumpContext& c) const {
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
