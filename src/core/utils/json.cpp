#include "core/utils/json.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/json_reader.hpp"
#include "core/utils/text.hpp"

namespace core::utils::json {

Value& Value::operator[](std::string_view key) {
  if (is_null()) data_ = Object{};
  auto& obj = std::get<Object>(data_);
  auto it = obj.find(key);
  if (it == obj.end()) it = obj.emplace(std::string(key), Value{}).first;
  return it->second;
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const auto& obj = std::get<Object>(data_);
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &it->second;
}

namespace {

void append_u_escape(std::string& out, unsigned unit) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(unit >> shift) & 0xF]);
}

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    switch (cp) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\b': out += "\\b"; break;
      case U'\f': out += "\\f"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      default:
        if (cp >= 0x20 && cp <= 0x7E) {
          out.push_back(static_cast<char>(cp));
        } else if (cp >= 0x10000) {
          const char32_t v = cp - 0x10000;
          append_u_escape(out, 0xD800 + (v >> 10));
          append_u_escape(out, 0xDC00 + (v & 0x3FF));
        } else {
          append_u_escape(out, cp);
        }
    }
  }
  out.push_back('"');
}

struct Style {
  const char* item_sep;
  const char* key_sep;
  bool indent;
};

void write(std::string& out, const Value& v, const Style& style, int level) {
  const auto newline = [&](int lvl) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(lvl) * 2, ' ');
  };
  if (v.is_null()) {
    out += "null";
  } else if (v.is_bool()) {
    out += v.as_bool() ? "true" : "false";
  } else if (v.is_int()) {
    out += std::to_string(v.as_int());
  } else if (v.is_string()) {
    append_quoted(out, v.as_string());
  } else if (v.is_array()) {
    const auto& arr = v.as_array();
    if (arr.empty()) {
      out += "[]";
      return;
    }
    out.push_back('[');
    bool first = true;
    for (const auto& item : arr) {
      if (!first) out += style.item_sep;
      first = false;
      if (style.indent) newline(level + 1);
      write(out, item, style, level + 1);
    }
    if (style.indent) newline(level);
    out.push_back(']');
  } else {
    const auto& obj = v.as_object();
    if (obj.empty()) {
      out += "{}";
      return;
    }
    out.push_back('{');
    bool first = true;
    for (const auto& [key, item] : obj) {
      if (!first) out += style.item_sep;
      first = false;
      if (style.indent) newline(level + 1);
      append_quoted(out, key);
      out += style.key_sep;
      write(out, item, style, level + 1);
    }
    if (style.indent) newline(level);
    out.push_back('}');
  }
}

std::string dump(const Value& v, const Style& style) {
  std::string out;
  write(out, v, style, 0);
  return out;
}

// The preflight's reading: integers only, lone surrogates kept as WTF-8, a
// repeated name keeping its last value, at most 512 levels of values;
// ValueError "<what> at position <n>", n where the reader stopped.
class Preflight {
 public:
  static constexpr json_reader::Numbers numbers = json_reader::Numbers::integers;
  static constexpr json_reader::Surrogates surrogates = json_reader::Surrogates::keep;
  static constexpr json_reader::Depth depth = json_reader::Depth::values;
  static constexpr std::size_t max_depth = 512;

  [[noreturn]] void fail(json_reader::Fault fault, json_reader::Where where) const {
    throw ValueError(std::string(message(fault)) + " at position " + std::to_string(where.read));
  }

  std::string& text() { return text_; }
  void null_value() { slot() = Value(nullptr); }
  void boolean(bool b) { slot() = Value(b); }
  void number(std::string_view token, json_reader::Where end) {
    std::int64_t v = 0;
    if (!parse_int64(token, v)) fail(json_reader::Fault::integer_range, end);
    slot() = Value(v);
  }
  void string_value(std::size_t from) {
    slot() = Value(text_.substr(from));
    text_.resize(from);
  }
  void begin_array() { open(Value(Array{})); }
  void begin_object() { open(Value(Object{})); }
  void end_array() { open_.pop_back(); }
  void end_object() { open_.pop_back(); }
  void name(std::size_t from) {
    Value& member = open_.back()->as_object()[text_.substr(from)];
    member = Value{};
    member_ = &member;
    text_.resize(from);
  }

  Value take() { return std::move(root_); }

 private:
  static const char* message(json_reader::Fault fault) {
    using F = json_reader::Fault;
    switch (fault) {
      case F::extra_data: return "Extra data";
      case F::expecting_value: return "Expecting value";
      case F::expecting_comma: return "Expecting ',' delimiter";
      case F::expecting_name: return "Expecting property name";
      case F::expecting_colon: return "Expecting ':' delimiter";
      case F::unterminated_string: return "Unterminated string";
      case F::control_character: return "Invalid control character";
      case F::invalid_escape: return "Invalid \\escape";
      case F::invalid_unicode_escape: return "Invalid \\uXXXX escape";
      case F::non_integer: return "Non-integer numbers are not supported";
      case F::integer_range: return "Integer out of range";
      case F::too_deep: return "Nesting too deep";
      default: return "Invalid JSON";  // faults these rules never raise
    }
  }

  // Strict decimal text of an int64 ("-" and digits, as the reader gives it).
  static bool parse_int64(std::string_view token, std::int64_t& out) {
    const bool negative = !token.empty() && token.front() == '-';
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    for (std::size_t i = negative ? 1 : 0; i < token.size(); ++i) {
      const auto digit = static_cast<std::uint64_t>(token[i] - '0');
      if (magnitude > (limit - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
    }
    out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
  }

  // The value that the next event fills: the root, an array's new item, or
  // the member just named.
  Value& slot() {
    if (open_.empty()) return root_;
    Value& container = *open_.back();
    if (container.is_array()) return container.as_array().emplace_back();
    return *member_;
  }
  // The container's place stays put while it is open: an array grows only
  // after its last item is closed, and map nodes never move.
  void open(Value container) {
    Value& s = slot();
    s = std::move(container);
    open_.push_back(&s);
  }

  Value root_;
  std::vector<Value*> open_;
  Value* member_ = nullptr;
  std::string text_;
};

}  // namespace

std::string quote(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

std::string dump_indented(const Value& value) { return dump(value, {",", ": ", true}); }
std::string dump_compact(const Value& value) { return dump(value, {",", ":", false}); }
std::string dump_one_line(const Value& value) { return dump(value, {", ", ": ", false}); }

Value parse(std::string_view text) {
  Preflight preflight;
  json_reader::read(text, preflight);
  return preflight.take();
}

}  // namespace core::utils::json
