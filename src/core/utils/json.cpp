#include "core/utils/json.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/json_reader.hpp"
#include "core/utils/json_writer.hpp"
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

// Values nest at most as deep as the reader allows or the code that built them.
void write(json_writer::Writer& w, const Value& v) {
  if (v.is_null()) {
    w.raw("null");
  } else if (v.is_bool()) {
    w.raw(v.as_bool() ? "true" : "false");
  } else if (v.is_int()) {
    w.raw(std::to_string(v.as_int()));
  } else if (v.is_string()) {
    w.string(v.as_string());
  } else if (v.is_array()) {
    w.begin_array();
    for (const auto& item : v.as_array()) write(w, item);
    w.end_array();
  } else {
    w.begin_object();
    for (const auto& [key, item] : v.as_object()) {
      w.name(key);
      write(w, item);
    }
    w.end_object();
  }
}

std::string dump(const Value& v, json_writer::Layout layout) {
  json_writer::Writer w(std::move(layout));
  write(w, v);
  return w.take();
}

// The preflight's reading: integers only, lone surrogates kept as WTF-8, a
// repeated name keeping its last value, at most 512 levels of values;
// ValueError "<what> at position <n>", n where the reader stopped.
class Preflight : public json_reader::Options {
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
    return fault == json_reader::Fault::expecting_name ? "Expecting property name" : json_reader::message(fault);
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
  json_writer::append_quoted(out, text);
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
