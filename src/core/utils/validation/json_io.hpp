#pragma once

// JSON text in and out as the validation library reads and writes it.
//
// Reading follows pydantic 2's JSON reader (jiter): NaN, Infinity and
// -Infinity are read, integers exact up to 4300 characters with their sign
// ("number out of range" beyond), "1e400" is inf, the last of two equal keys
// wins, strings must be valid UTF-8 and lone surrogate escapes are refused;
// at most 201 nested arrays and objects. It is a policy over the one JSON
// reader (core/utils/json_reader.hpp). A refusal gives the reader's own text with its position in bytes
// ("EOF while parsing an object at line 1 column 24"). Writing is pydantic's
// `model_dump_json`: no blanks, non-ASCII kept, floats in the shortest form
// with exponents below -5 or from 16 ("1e-7", "0.00001", "1e+16"), inf and
// nan as null.
//
// Pure functions; safe from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "core/utils/value.hpp"

namespace core::utils::validation {

// The value of a JSON text (dicts, lists, text, int, float, bool, None);
// nullopt with `error` set when the text is refused.
std::optional<value::Value> read_json(std::string_view text, std::string& error);

// The input that a refused JSON text shows in its `json_invalid` entry: the
// text, or its bytes when it is not valid UTF-8 (only bytes can hold such
// input, and pydantic shows bytes input as bytes).
value::Value json_input_value(std::string_view text);

// The JSON text of a value as pydantic's `dump_json` of `Any` writes it:
// tuples and sets as arrays, keys as text ("1", "2.5", "None", "a,b" for a
// tuple), inf and nan as null. PydanticSerializationError "Error
// serializing to JSON: ..." for containers nested deeper than 255 levels
// ("ValueError: Circular reference detected (depth exceeded)"), bytes that
// are not UTF-8 and keys of no JSON form.
std::string write_json(const value::Value& v);

// The same for the JSON-mode dump of a record, whose own levels do not
// count towards that depth (its `Any` values were measured as it was
// dumped); a bound against runaway nesting stays.
std::string write_record_dump_json(const value::Value& dump);

// A value turned JSON-compatible as JSON mode dumps it: UUIDs, dates and
// date-times as text, members as their values, tuples and sets as lists,
// bytes as text, records as their JSON-mode dumps, keys as write_json
// writes them, inf and nan as None. ValueError "Circular reference detected
// (depth exceeded)" deeper than 255 levels; UnicodeDecodeError for bytes
// that are not UTF-8; TypeError for a key of no JSON form.
value::Value to_json_mode(const value::Value& v);

// pydantic's JSON text of a float ("1e-7", "1e+16", "0.5", "1.0").
std::string json_float_text(double f);

}  // namespace core::utils::validation
