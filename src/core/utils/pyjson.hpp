#pragma once

// Python 3.11's `json.loads` and `json.dumps` over the dynamic value.
//
// Reading (`loads`) is `json.loads`: NaN, Infinity and -Infinity; integers of
// any size up to Python's 4300-digit limit for text conversion (ValueError
// beyond it); "1e400" is inf; lone surrogate escapes kept (WTF-8); the last of
// two equal keys wins, at the first key's place; JSONDecodeError with
// Python's texts and positions in code points ("Expecting value: line 1
// column 1 (char 0)"). It is a policy over the one JSON reader
// (core/utils/json_reader.hpp), so it takes time linear in the text and no
// stack beyond a constant: nesting deeper than `max_depth` is
// RecursionError. (The validation layer reads JSON by its own library's
// rules: read_json in core/utils/validation/json_io.hpp.)
//
// Writing (`dumps`) is `json.dumps` with indent, separators, sort_keys,
// ensure_ascii, allow_nan and a default hook: floats by Python's repr, keys
// by Python's rules (text, float, bool, None, int; TypeError otherwise),
// sort_keys by Python's `<` (TypeError for keys of no common order), values
// json has no form for passed to the hook (TypeError "Object of type X is
// not JSON serializable" without one).
//
// Pure functions; safe on any thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/utils/errors.hpp"
#include "core/utils/value.hpp"

namespace core::utils::pyjson {

struct LoadOptions {
  // Containers nested deeper than this are refused (Python's recursion limit).
  std::size_t max_depth = 1000;
};

// A refused JSON text. what() is the full text: "<msg>: line L column C
// (char P)".
class JSONDecodeError : public ValueError {
 public:
  JSONDecodeError(std::string full, std::string msg, std::size_t pos, std::size_t lineno, std::size_t colno)
      : ValueError(std::move(full)), msg_(std::move(msg)), pos_(pos), lineno_(lineno), colno_(colno) {}
  const char* type_name() const noexcept override { return "JSONDecodeError"; }

  // The bare message ("Expecting value").
  const std::string& msg() const noexcept { return msg_; }
  // The code-point index.
  std::size_t pos() const noexcept { return pos_; }
  std::size_t lineno() const noexcept { return lineno_; }
  std::size_t colno() const noexcept { return colno_; }

 private:
  std::string msg_;
  std::size_t pos_;
  std::size_t lineno_;
  std::size_t colno_;
};

// The value of a JSON text: objects as dicts, arrays as lists, strings as
// texts, integers as int, other numbers as float, null as None.
value::Value loads(std::string_view text, const LoadOptions& options = {});

struct DumpOptions {
  // Absent: one line. Otherwise each member and element on its own line,
  // this text repeated once per level before it ("" gives bare lines).
  std::optional<std::string> indent = std::nullopt;
  // (item separator, key separator); absent: (", ", ": ") on one line,
  // (",", ": ") with an indent.
  std::optional<std::pair<std::string, std::string>> separators = std::nullopt;
  bool sort_keys = false;
  bool ensure_ascii = true;
  // Else ValueError "Out of range float values are not JSON compliant" (with
  // ": " and the value's repr when indented, as Python's two encoders differ).
  bool allow_nan = true;
  // Called for a value json has no form for; its result is written instead.
  std::function<value::Value(const value::Value&)> default_hook = nullptr;
};

// Python's `indent=n`: n blanks (none for n <= 0).
std::string indent_spaces(int n);

// `json.dumps(obj, ...)`. RecursionError for nesting deeper than 1000 levels
// (a hook that keeps returning containers included).
std::string dumps(const value::Value& obj, const DumpOptions& options = {});

// One string as json writes it, quotes included.
std::string encode_string(std::string_view text, bool ensure_ascii);

}  // namespace core::utils::pyjson
