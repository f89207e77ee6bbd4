#pragma once

// The half of a JSON reader policy (core/utils/json_reader.hpp) that builds
// the dynamic value: objects as dicts (the last of two equal names wins, at
// the first one's place), arrays as lists, strings as texts, null as None.
// A policy derives from ValueEvents and adds its grammar, its `fail` and its
// `number` event, which may hand the token to number_value(). Python's json
// and the validation layer's reader are the two policies.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/value.hpp"

namespace core::utils::json_value_events {

// The value of a number token of JSON's grammar: an int (of any size) when
// it has neither fraction nor exponent, else the float nearest to it, with
// overflow to an infinity and underflow to zero (signed) as Python's
// float() gives them. "NaN", "Infinity" and "-Infinity" are those floats.
value::Value number_value(std::string_view token);

class ValueEvents {
 public:
  std::string& text() { return text_; }
  void null_value() { put(value::Value()); }
  void boolean(bool b) { put(value::Value(b)); }
  void string_value(std::size_t from) { put(value::Value(take_text(from))); }
  void begin_array() { open_.emplace_back(false); }
  void begin_object() { open_.emplace_back(true); }
  void name(std::size_t from) { open_.back().key = value::Value(take_text(from)); }
  void end_array() {
    value::Value list = value::Value::list(std::move(open_.back().items));
    open_.pop_back();
    put(std::move(list));
  }
  void end_object() {
    value::Value dict = value::Value::dict(std::move(open_.back().dict));
    open_.pop_back();
    put(std::move(dict));
  }

  value::Value take() { return std::move(root_); }

 protected:
  // The value that a number (or any other event) gives, in its place.
  void put(value::Value v) {
    if (open_.empty()) {
      root_ = std::move(v);
    } else if (open_.back().object) {
      open_.back().dict.set(std::move(open_.back().key), std::move(v));
    } else {
      open_.back().items.push_back(std::move(v));
    }
  }

 private:
  struct Open {
    explicit Open(bool is_object) : object(is_object) {}
    bool object;
    std::vector<value::Value> items;
    value::Dict dict;
    value::Value key;
  };

  // Each text is taken as soon as it is read, so it starts the buffer, and
  // the buffer itself becomes the value's text.
  std::string take_text(std::size_t from) {
    std::string out = from == 0 ? std::move(text_) : text_.substr(from);
    text_.resize(from);
    return out;
  }

  std::vector<Open> open_;
  value::Value root_;
  std::string text_;
};

}  // namespace core::utils::json_value_events
