#pragma once

// Small conversions for dynamic data: read-only copies of nested data, the
// typed value a setting's text spells, text normalisation, display labels,
// times of day and lookups along a path of keys.
//
// Pure functions over their arguments (no state, no files); safe on any
// thread. The per-user data folder `app_data_dir` (core/utils/file_tools.hpp)
// belongs to this module too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/file_tools.hpp"
#include "core/utils/value.hpp"

namespace core::utils::tools {

using utils::app_data_dir;

// The value in read-only form, to any depth: a dict becomes a mappingproxy
// of a new dict, a list or tuple a tuple, a set a frozenset, each of frozen
// elements; everything else (frozensets, mappingproxies, texts, numbers,
// records) comes back as it is. RecursionError beyond 1000 nested levels.
value::Value deep_freeze(const value::Value& obj);

// A text's typed value; any other value comes back as it is. Stripped (by
// str.isspace): "" for white space alone; "y", "yes", "t", "true", "on" give
// True and "n", "no", "f", "false", "off" False (any case); an optional sign
// and ASCII digits an int of any size; Python's float() over ASCII digits a
// float ("1_000" is 1000.0, "nan", "-inf"); json.loads a parsed value;
// otherwise the text as passed, white space included. Fails for no text:
// digits of other scripts are not digits here (the integer and float steps
// take ASCII digits only, so U+0663 alone comes back as it is), and the integer
// has any number of digits, read in less than quadratic time (a 10 MiB text
// of digits takes seconds); only printing it meets Python's 4300-digit limit.
value::Value auto_cast(const value::Value& v);

// "" for an absent or empty text; otherwise stripped and lower-cased.
std::string string_normalize(std::optional<std::string_view> s);

// Stripped, lower-cased, each "_" a blank, then str.title(): "max_speed_2x"
// gives "Max Speed 2X".
std::string pretty_name(std::string_view name);

// A time of day as it is; a text read by datetime.strptime with "%H:%M:%S"
// (ValueError with Python's texts: "time data '24:00:00' does not match
// format '%H:%M:%S'", "unconverted data remains: :00", "second must be in
// 0..59"); any other value ValueError "Invalid time value: " + str(value).
value::Time to_time(const value::Value& value);

// The value at the end of a path of keys through nested dicts: the text's
// parts between "." (keys are texts then), or the list's keys as they are.
// KeyError "Expected dict at <key> but got <type name>" when the value
// reached is no dict (a mappingproxy is none), KeyError "Key '<key>' not
// found in dictionary" for a missing key; no keys give `d` itself.
value::Value get_nested_dict_value(const value::Value& d, std::string_view keys);
value::Value get_nested_dict_value(const value::Value& d, const std::vector<value::Value>& keys);

}  // namespace core::utils::tools
