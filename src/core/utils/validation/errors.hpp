#pragma once

// The error model of the validation layer: one ValidationError per failed
// validation, holding every failure as an entry (type, location, message,
// input, context), and printed exactly as pydantic 2 prints its
// ValidationError:
//
//   2 validation errors for Item
//   id
//     Field required [type=missing, input_value={}, input_type=dict]
//       For further information visit https://errors.pydantic.dev/2.13/v/missing
//
// Entries are plain values: any number of threads may read one error at once.
// Building an entry's message never throws for the kinds of this file;
// `ValidationError` construction copies the entries and formats the text.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/value.hpp"

namespace core::utils::validation {

// One element of a location: a key (field name, dict key, union member tag)
// or a list index.
using LocItem = std::variant<std::string, std::int64_t>;
using Loc = std::vector<LocItem>;

// "a.0.b": the printed form of a location, as pydantic joins it.
std::string loc_text(const Loc& loc);

// The context of an entry: named values in order ({'max_length': 3}). The
// `error` entry of a `value_error` holds the message of the raised error.
using ErrorContext = std::vector<std::pair<std::string, value::Value>>;

struct ErrorEntry {
  std::string type;  // "missing", "int_parsing", ...
  Loc loc;
  std::string msg;
  value::Value input;
  ErrorContext ctx;
  // Whether pydantic prints a documentation link for the type (custom
  // error types have none).
  bool has_url = true;
  // For a `value_error`: the error the validator raised (with its cause).
  std::exception_ptr raised;
};

// How the failed input was given: a value, or JSON text (only the entry
// texts of a few types differ).
enum class InputKind : std::uint8_t { python, json };

// The standard message of a known error type, filled in from `ctx`
// ("String should have at most 3 characters"); the type itself when unknown.
std::string standard_message(std::string_view type, const ErrorContext& ctx,
                             InputKind kind = InputKind::python);

// An entry of a known type with its standard message.
ErrorEntry make_entry(std::string type, Loc loc, value::Value input, ErrorContext ctx = {},
                      InputKind kind = InputKind::python);

// The failure of one validation. `title` is the record's (or type's) name.
class ValidationError : public ValueError {
 public:
  ValidationError(std::string title, std::vector<ErrorEntry> entries,
                  InputKind input_kind = InputKind::python);
  const char* type_name() const noexcept override { return "ValidationError"; }

  const std::string& title() const noexcept { return title_; }
  const std::vector<ErrorEntry>& errors() const noexcept { return entries_; }
  std::size_t error_count() const noexcept { return entries_.size(); }
  InputKind input_kind() const noexcept { return input_kind_; }

  // ValidationError.from_exception_data(title, line_errors): entries given
  // by type, location and input (their messages are the standard ones).
  static ValidationError from_entries(std::string title, std::vector<ErrorEntry> entries);

 private:
  std::string title_;
  std::vector<ErrorEntry> entries_;
  InputKind input_kind_;
};

// A value that JSON mode cannot write ("Error serializing to JSON: ...").
VXL_DEFINE_ERROR(PydanticSerializationError, ValueError);

// The text of a ValidationError (what `message()` holds).
std::string format_validation_error(std::string_view title, const std::vector<ErrorEntry>& entries);

// pydantic's display of an input: repr, cut to its first 25 and last 24
// characters around "..." when longer than 50.
std::string truncated_repr(const value::Value& input);

// What pydantic shows of an input it cannot print (a RecursionError of its
// repr or str): "<unprintable list object>".
std::string unprintable(const value::Value& input);
// str() of the input, or its unprintable form.
std::string str_or_unprintable(const value::Value& input);

}  // namespace core::utils::validation
