#include "core/utils/pyjson.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "core/utils/json_writer.hpp"
#include "core/utils/pynumber.hpp"
#include "core/utils/text.hpp"

namespace core::utils::pyjson {

using value::Dict;
using value::Kind;
using value::Value;

namespace {

constexpr std::size_t kIntDigitLimit = 4300;  // sys.get_int_max_str_digits()

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A finite decimal text's double, correctly rounded; overflow gives inf and
// underflow 0, with the sign, as Python's float() does.
double decimal_to_double(std::string_view text) {
  double out = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec == std::errc()) return out;
  const bool negative = !text.empty() && text[0] == '-';
  // Out of range: the position of the first significant digit decides.
  long long magnitude = 0;
  bool seen_point = false, significant = false;
  std::size_t i = negative ? 1 : 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      seen_point = true;
    } else if (text[i] != '0' || significant) {
      if (!significant) significant = true;
      if (!seen_point) ++magnitude;
    } else if (seen_point) {
      --magnitude;
    }
  }
  long long exponent = 0;
  if (i < text.size()) {
    std::size_t k = i + 1;
    bool neg_exp = false;
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) neg_exp = text[k++] == '-';
    for (; k < text.size() && exponent < 100000000; ++k) exponent = exponent * 10 + (text[k] - '0');
    if (neg_exp) exponent = -exponent;
  }
  const double big = (magnitude + exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -big : big;
}

class Parser {
 public:
  Parser(std::string_view text, const LoadOptions& options)
      : s_(text), n_(text.size()), max_depth_(options.max_depth) {}

  Value run() {
    if (starts_with(s_, "\xEF\xBB\xBF")) fail("Unexpected UTF-8 BOM (decode using utf-8-sig)", 0);
    std::size_t p = skip_ws(0);
    Value v = scan(p);
    p = skip_ws(p);
    if (p != n_) fail("Extra data", p);
    return v;
  }

 private:
  struct Frame {
    bool object;
    std::vector<Value> items;
    std::optional<Dict> dict;
    Value key;
  };

  [[noreturn]] void fail(const char* msg, std::size_t byte_pos) const {
    const std::string_view before = s_.substr(0, byte_pos);
    const std::size_t pos = code_point_length(before);
    const std::size_t lineno = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const std::size_t last = before.rfind('\n');
    const std::size_t colno =
        last == std::string_view::npos ? pos + 1 : code_point_length(before.substr(last + 1)) + 1;
    throw JSONDecodeError(std::string(msg) + ": line " + std::to_string(lineno) + " column " +
                              std::to_string(colno) + " (char " + std::to_string(pos) + ")",
                          msg, pos, lineno, colno);
  }

  std::size_t skip_ws(std::size_t p) const {
    while (p < n_ && is_ws(s_[p])) ++p;
    return p;
  }

  void check_depth(std::size_t depth, char opener) const {
    if (depth <= max_depth_) return;
    throw RecursionError(std::string("maximum recursion depth exceeded while decoding a JSON ") +
                         (opener == '{' ? "object" : "array") + " from a unicode string");
  }

  // Reads a key and its ":" at `p` (a string expected); leaves `p` at the value.
  void read_key(Frame& f, std::size_t& p) {
    if (p >= n_ || s_[p] != '"') fail("Expecting property name enclosed in double quotes", p);
    f.key = Value(scan_string(p));
    p = skip_ws(p);
    if (p >= n_ || s_[p] != ':') fail("Expecting ':' delimiter", p);
    p = skip_ws(p + 1);
  }

  Value scan(std::size_t& p) {
    std::vector<Frame> stack;
    Value v;
    for (;;) {
      // A value starts at p.
      if (p >= n_) fail("Expecting value", p);
      const char c = s_[p];
      if (c == '[' || c == '{') {
        check_depth(stack.size() + 1, c);
        stack.push_back(Frame{c == '{', {}, std::nullopt, Value()});
        if (c == '{') stack.back().dict.emplace();
        p = skip_ws(p + 1);
        if (c == '[') {
          if (p >= n_ || s_[p] != ']') continue;
          ++p;
          stack.pop_back();
          v = Value::list({});
        } else {
          if (p < n_ && s_[p] == '}') {
            ++p;
            stack.pop_back();
            v = Value::dict(Dict());
          } else {
            read_key(stack.back(), p);
            continue;
          }
        }
      } else {
        v = scalar(p);
      }
      // A value ended at p: close containers as far as they end here.
      for (;;) {
        if (stack.empty()) return v;
        Frame& f = stack.back();
        p = skip_ws(p);
        if (!f.object) {
          f.items.push_back(std::move(v));
          if (p < n_ && s_[p] == ']') {
            ++p;
            v = Value::list(std::move(f.items));
            stack.pop_back();
            continue;
          }
          if (p >= n_ || s_[p] != ',') fail("Expecting ',' delimiter", p);
          p = skip_ws(p + 1);
          break;
        }
        f.dict->set(std::move(f.key), std::move(v));
        if (p < n_ && s_[p] == '}') {
          ++p;
          v = Value::dict(std::move(*f.dict));
          stack.pop_back();
          continue;
        }
        if (p >= n_ || s_[p] != ',') fail("Expecting ',' delimiter", p);
        p = skip_ws(p + 1);
        read_key(f, p);
        break;
      }
    }
  }

  bool word_at(std::size_t p, std::string_view word) const { return s_.substr(p, word.size()) == word; }

  Value scalar(std::size_t& p) {
    const char c = s_[p];
    if (c == '"') return Value(scan_string(p));
    if (c == 'n' && word_at(p, "null")) return p += 4, Value();
    if (c == 't' && word_at(p, "true")) return p += 4, Value(true);
    if (c == 'f' && word_at(p, "false")) return p += 5, Value(false);
    if (c == 'N' && word_at(p, "NaN")) return p += 3, Value(std::numeric_limits<double>::quiet_NaN());
    if (c == 'I' && word_at(p, "Infinity")) return p += 8, Value(std::numeric_limits<double>::infinity());
    if (c == '-' && word_at(p, "-Infinity")) return p += 9, Value(-std::numeric_limits<double>::infinity());
    return number(p);
  }

  Value make_number(std::size_t start, std::size_t end, bool is_float) const {
    const std::string_view text = s_.substr(start, end - start);
    if (is_float) return Value(decimal_to_double(text));
    const std::size_t digits = text.size() - (text[0] == '-' ? 1 : 0);
    if (digits > kIntDigitLimit) {
      throw ValueError("Exceeds the limit (4300 digits) for integer string conversion: value has " +
                       std::to_string(digits) + " digits; use sys.set_int_max_str_digits() to increase the limit");
    }
    if (digits <= 18) {
      std::int64_t v = 0;
      std::from_chars(text.data(), text.data() + text.size(), v);
      return Value(v);
    }
    return Value(bigint::BigInt::from_decimal_digits(text));
  }

  // The number grammar of Python's scanner, which backtracks over a "." or
  // an exponent without digits (they are then "Extra data").
  Value number(std::size_t& p) {
    const std::size_t start = p;
    std::size_t i = p;
    const std::size_t end_idx = n_ - 1;
    if (s_[i] == '-') {
      ++i;
      if (i > end_idx) fail("Expecting value", start);
    }
    if (s_[i] >= '1' && s_[i] <= '9') {
      ++i;
      while (i <= end_idx && is_digit(s_[i])) ++i;
    } else if (s_[i] == '0') {
      ++i;
    } else {
      fail("Expecting value", start);
    }
    bool is_float = false;
    if (i < end_idx && s_[i] == '.' && is_digit(s_[i + 1])) {
      is_float = true;
      i += 2;
      while (i <= end_idx && is_digit(s_[i])) ++i;
    }
    if (i < end_idx && (s_[i] == 'e' || s_[i] == 'E')) {
      const std::size_t e_start = i;
      ++i;
      if (i < end_idx && (s_[i] == '-' || s_[i] == '+')) ++i;
      while (i <= end_idx && is_digit(s_[i])) ++i;
      if (is_digit(s_[i - 1])) {
        is_float = true;
      } else {
        i = e_start;
      }
    }
    p = i;
    return make_number(start, i, is_float);
  }

  // Four hex digits at `h`; -1 when one is not.
  int hex4(std::size_t h) const {
    int v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int d = hex_value(s_[h + k]);
      if (d < 0) return -1;
      v = (v << 4) | d;
    }
    return v;
  }

  // The string whose opening quote is at `p`; leaves `p` after its closing quote.
  std::string scan_string(std::size_t& p) {
    const std::size_t begin = p;
    std::size_t i = p + 1;
    std::string out;
    for (;;) {
      std::size_t q = i;
      while (q < n_) {
        const auto c = static_cast<unsigned char>(s_[q]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++q;
      }
      out.append(s_.substr(i, q - i));
      if (q >= n_) fail("Unterminated string starting at", begin);
      const char c = s_[q];
      if (static_cast<unsigned char>(c) < 0x20) fail("Invalid control character at", q);
      if (c == '"') {
        p = q + 1;
        return out;
      }
      const std::size_t e = q + 1;  // the escape's letter
      if (e >= n_) fail("Unterminated string starting at", begin);
      const char x = s_[e];
      if (x != 'u') {
        char decoded = 0;
        switch (x) {
          case '"': decoded = '"'; break;
          case '\\': decoded = '\\'; break;
          case '/': decoded = '/'; break;
          case 'b': decoded = '\b'; break;
          case 'f': decoded = '\f'; break;
          case 'n': decoded = '\n'; break;
          case 'r': decoded = '\r'; break;
          case 't': decoded = '\t'; break;
          default:
            fail("Invalid \\escape", q);
        }
        out.push_back(decoded);
        i = e + 1;
        continue;
      }
      const std::size_t h = e + 1;
      std::size_t end = h + 4;
      if (end >= n_) fail("Invalid \\uXXXX escape", e);
      const int first = hex4(h);
      if (first < 0) fail("Invalid \\uXXXX escape", e);
      char32_t cp = static_cast<char32_t>(first);
      if (cp >= 0xD800 && cp <= 0xDBFF && end + 6 < n_ && s_[end] == '\\' && s_[end + 1] == 'u') {
        const int second = hex4(end + 2);
        if (second < 0) fail("Invalid \\uXXXX escape", end + 1);
        if (second >= 0xDC00 && second <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(second) - 0xDC00);
          end += 6;
        }
      }
      append_code_point(out, cp);
      i = end;
    }
  }

  std::string_view s_;
  std::size_t n_;
  std::size_t max_depth_;
};

// ---------------------------------------------------------------------------
// Writing.

constexpr int kMaxWriteDepth = 1000;

// Python's quoting, as the one writer core does it.
void append_string(std::string& out, std::string_view text, bool ensure_ascii) {
  json_writer::append_quoted(out, text, ensure_ascii ? json_writer::Escape::ascii : json_writer::Escape::controls);
}

// CPython's list.sort for the short lists it sorts by binary insertion (a
// leading run, then binary insertion), so that a key pair of no common order
// fails at the comparison Python makes first.
template <class Less>
void python_sort(std::vector<const std::pair<Value, Value>*>& items, Less less) {
  const std::size_t n = items.size();
  if (n < 2) return;
  std::size_t run = 2;
  if (less(*items[1], *items[0])) {
    while (run < n && less(*items[run], *items[run - 1])) ++run;
    std::reverse(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(run));
  } else {
    while (run < n && !less(*items[run], *items[run - 1])) ++run;
  }
  for (std::size_t start = run; start < n; ++start) {
    const auto* pivot = items[start];
    std::size_t l = 0, r = start;
    while (l < r) {
      const std::size_t m = l + ((r - l) >> 1);
      if (less(*pivot, *items[m])) {
        r = m;
      } else {
        l = m + 1;
      }
    }
    for (std::size_t k = start; k > l; --k) items[k] = items[k - 1];
    items[l] = pivot;
  }
}

// A type's name as CPython's C code prints it (tp_name): the C types of
// datetime and decimal carry their module ("datetime.date", "decimal.Decimal").
std::string c_type_name(const Value& v) {
  switch (v.kind()) {
    case Kind::date: return "datetime.date";
    case Kind::datetime: return "datetime.datetime";
    case Kind::time: return "datetime.time";
    case Kind::decimal: return "decimal.Decimal";
    default: return v.type_name();
  }
}

class Writer {
 public:
  explicit Writer(const DumpOptions& o) : o_(o) {
    if (o.separators) {
      item_sep_ = o.separators->first;
      key_sep_ = o.separators->second;
    } else {
      item_sep_ = o.indent ? "," : ", ";
      key_sep_ = ": ";
    }
  }

  void write(const Value& v, int level, int depth) {
    if (depth > kMaxWriteDepth) {
      // The indented encoder is Python code, which words its limit so.
      throw RecursionError(o_.indent ? "maximum recursion depth exceeded while calling a Python object"
                                     : "maximum recursion depth exceeded while encoding a JSON object");
    }
    switch (v.kind()) {
      case Kind::text: append_string(out_, v.as_text(), o_.ensure_ascii); return;
      case Kind::none: out_ += "null"; return;
      case Kind::boolean: out_ += v.as_bool() ? "true" : "false"; return;
      case Kind::integer: out_ += int_text(v); return;
      case Kind::floating: out_ += float_text(v.as_float()); return;
      case Kind::list:
      case Kind::tuple: write_list(v.as_sequence(), level, depth); return;
      case Kind::dict: write_dict(v.as_dict(), level, depth); return;
      case Kind::enum_member: {
        const Value& member = v.as_enum().value();
        const auto base = v.as_enum().type->base();
        if (member.is_text() && base != value::EnumBase::plain) {
          append_string(out_, member.as_text(), o_.ensure_ascii);
          return;
        }
        if (member.is_int() && base == value::EnumBase::int_enum) {
          out_ += int_text(member);
          return;
        }
        break;
      }
      default: break;
    }
    if (!o_.default_hook) throw TypeError("Object of type " + v.type_name() + " is not JSON serializable");
    write(o_.default_hook(v), level, depth + 1);
  }

  std::string take() { return std::move(out_); }

 private:
  // Python's str(): more than 4300 digits raise its ValueError.
  static std::string int_text(const Value& v) { return value::str(v); }

  std::string float_text(double f) const {
    if (std::isfinite(f)) return pynumber::float_repr(f);
    if (!o_.allow_nan) {
      // Python's one-line encoder (C) and its indented one word this differently.
      std::string message = "Out of range float values are not JSON compliant";
      if (o_.indent) message += ": " + pynumber::float_repr(f);
      throw ValueError(message);
    }
    if (std::isnan(f)) return "NaN";
    return f > 0 ? "Infinity" : "-Infinity";
  }

  std::string key_text(const Value& key) const {
    switch (key.kind()) {
      case Kind::text: return key.as_text();
      case Kind::floating: return float_text(key.as_float());
      case Kind::boolean: return key.as_bool() ? "true" : "false";
      case Kind::none: return "null";
      case Kind::integer: return int_text(key);
      case Kind::enum_member: {
        const Value& member = key.as_enum().value();
        const auto base = key.as_enum().type->base();
        if (member.is_text() && base != value::EnumBase::plain) return member.as_text();
        if (member.is_int() && base == value::EnumBase::int_enum) return int_text(member);
        break;
      }
      default: break;
    }
    // The C encoder names the C type, the indented (Python) one the class.
    throw TypeError("keys must be str, int, float, bool or None, not " + (o_.indent ? key.type_name() : c_type_name(key)));
  }

  void newline(int level) {
    out_.push_back('\n');
    for (int k = 0; k < level; ++k) out_ += *o_.indent;
  }

  void write_list(const std::vector<Value>& items, int level, int depth) {
    if (items.empty()) {
      out_ += "[]";
      return;
    }
    out_.push_back('[');
    const int inner = level + 1;
    bool first = true;
    for (const Value& item : items) {
      if (!first) out_ += item_sep_;
      first = false;
      if (o_.indent) newline(inner);
      write(item, inner, depth + 1);
    }
    if (o_.indent) newline(level);
    out_.push_back(']');
  }

  void write_dict(const Dict& dict, int level, int depth) {
    if (dict.empty()) {
      out_ += "{}";
      return;
    }
    std::vector<const std::pair<Value, Value>*> items;
    items.reserve(dict.size());
    for (const auto& item : dict) items.push_back(&item);
    if (o_.sort_keys) sort(items);
    out_.push_back('{');
    const int inner = level + 1;
    bool first = true;
    for (const auto* item : items) {
      const std::string key = key_text(item->first);
      if (!first) out_ += item_sep_;
      first = false;
      if (o_.indent) newline(inner);
      append_string(out_, key, o_.ensure_ascii);
      out_ += key_sep_;
      write(item->second, inner, depth + 1);
    }
    if (o_.indent) newline(level);
    out_.push_back('}');
  }

  static void sort(std::vector<const std::pair<Value, Value>*>& items) {
    const bool all_text = std::all_of(items.begin(), items.end(), [](const auto* i) { return i->first.is_text(); });
    if (all_text) {
      std::stable_sort(items.begin(), items.end(),
                       [](const auto* a, const auto* b) { return a->first.as_text() < b->first.as_text(); });
      return;
    }
    python_sort(items, [](const auto& a, const auto& b) { return value::less(a.first, b.first); });
  }

  const DumpOptions& o_;
  std::string item_sep_;
  std::string key_sep_;
  std::string out_;
};

}  // namespace

Value loads(std::string_view text, const LoadOptions& options) { return Parser(text, options).run(); }

std::string indent_spaces(int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string(); }

std::string dumps(const Value& obj, const DumpOptions& options) {
  Writer w(options);
  w.write(obj, 0, 0);
  return w.take();
}

std::string encode_string(std::string_view text, bool ensure_ascii) {
  std::string out;
  append_string(out, text, ensure_ascii);
  return out;
}

}  // namespace core::utils::pyjson
