#pragma once

// The system's own JSON value and the exact text forms that the preflight
// prints and hashes: keys sorted by code point at every level, everything
// outside U+0020..U+007E escaped (so every text is pure ASCII).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace core::utils::json {

class Value;
using Array = std::vector<Value>;
// Keys compare as bytes, which for UTF-8 (and WTF-8) is code point order.
using Object = std::map<std::string, Value, std::less<>>;

class Value {
 public:
  Value() noexcept : data_(nullptr) {}
  Value(std::nullptr_t) noexcept : data_(nullptr) {}
  Value(bool b) noexcept : data_(b) {}
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  Value(T i) noexcept : data_(static_cast<std::int64_t>(i)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) noexcept : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(Array a) noexcept : data_(std::move(a)) {}
  Value(Object o) noexcept : data_(std::move(o)) {}

  bool is_null() const noexcept { return std::holds_alternative<std::nullptr_t>(data_); }
  bool is_bool() const noexcept { return std::holds_alternative<bool>(data_); }
  bool is_int() const noexcept { return std::holds_alternative<std::int64_t>(data_); }
  bool is_string() const noexcept { return std::holds_alternative<std::string>(data_); }
  bool is_array() const noexcept { return std::holds_alternative<Array>(data_); }
  bool is_object() const noexcept { return std::holds_alternative<Object>(data_); }

  bool as_bool() const { return std::get<bool>(data_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // Object member access; a missing member is added as null.
  Value& operator[](std::string_view key);
  // The member, or nullptr when absent (or when this is no object).
  const Value* find(std::string_view key) const;

  bool operator==(const Value& other) const = default;

 private:
  std::variant<std::nullptr_t, bool, std::int64_t, std::string, Array, Object> data_;
};

// The quoted, escaped form of one string.
std::string quote(std::string_view text);

// Two blanks per level, ", " never used: members end their line with ",";
// a member is key ": " value; no line feed at the end.
std::string dump_indented(const Value& value);
// "," and ":" with no blank: the form that digests hash.
std::string dump_compact(const Value& value);
// One line with ", " and ": ".
std::string dump_one_line(const Value& value);

// Parses a JSON text (strict RFC 8259, as Python's reader accepts it apart
// from NaN and Infinity); lone surrogate escapes are kept as WTF-8.
// Throws ValueError on malformed input.
Value parse(std::string_view text);

}  // namespace core::utils::json
