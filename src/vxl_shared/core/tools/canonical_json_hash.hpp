#pragma once

// Canonical JSON of shared values and its raw SHA-256 digest: equal data
// gives the same characters, the same UTF-8 bytes and the same 32 bytes.
//
// The text is Python's json.dumps(obj, sort_keys=True, separators=(",",
// ":"), ensure_ascii=False, default=to_jsonable), byte for byte: no white
// space, non-ASCII and U+007F written as themselves, control characters
// escaped (\n, \u001f), floats in Python's repr (1e+16, 1e-05, -0.0), NaN,
// Infinity and -Infinity written, integers of any length. Keys sort by
// Python's `<` over the keys themselves (numbers and bools exactly across
// kinds, text by code point); keys are then written (float keys in their
// number form, true, false, null). Values json has no form for go through
// to_jsonable.
//
// to_jsonable, in this order: text, integers, floats, bools, None and the
// members of text and integer enumerations unchanged; a UUID its 36
// characters; a date or date-time its isoformat(); bytes standard Base64;
// another enumeration member its value; a contract its JSON-mode dump by
// alias without None fields; a value record the mapping of its fields (as
// dataclasses.asdict); a mapping a dict keyed by each key's text (the
// value's text for a member of a text or integer enumeration, "shaft" and
// never "M.shaft", else its str()); lists,
// tuples, sets and frozensets lists. Set elements are visited in an order
// computed from the elements alone (by a text form of each element), so
// equal sets give one text in every walk here.
//
// The measurement variants first rewrite every value under a measurement
// field name (at any depth, matched on the key's str()) to its fixed-point
// text; contracts are dumped there with only the fields that were set.
//
// Everything is pure and may run on any number of threads at once; no
// partial text or digest is ever returned. Throws:
// - TypeError "Object of type <type> is not JSON serializable" (a decimal
//   outside measurement fields, a time of day, a database record);
// - TypeError "keys must be str, int, float, bool or None, not <type>", and
//   the comparison's TypeError ("'<' not supported between instances of 'str'
//   and 'int'") for keys of no common order, in a mapping written directly;
// - ValueError "duplicate key text in mapping: <repr>" when two keys of one
//   mapping have one str() (1 and "1", True and "True"), where one entry
//   would otherwise be lost and two data share a digest;
// - UnicodeEncodeError from the bytes and hash functions for a lone surrogate;
// - the measurement errors of measurements.hpp under measurement fields;
// - RecursionError for nesting deeper than 1000 levels.

#include <string>
#include <string_view>

#include "core/utils/value.hpp"

namespace vxl_shared::core::tools {

::core::utils::value::Value to_jsonable(const ::core::utils::value::Value& obj);

std::string canonical_json_str(const ::core::utils::value::Value& obj);
// UTF-8 bytes of canonical_json_str.
std::string canonical_json_bytes(const ::core::utils::value::Value& obj);
// The raw 32-byte SHA-256 digest (never hexadecimal text).
std::string sha256_bytes(std::string_view data);
std::string canonical_json_hash(const ::core::utils::value::Value& obj);

::core::utils::value::Value canonicalize_measurement_fields(const ::core::utils::value::Value& obj);
std::string canonical_measurement_json_str(const ::core::utils::value::Value& obj);
std::string canonical_measurement_json_bytes(const ::core::utils::value::Value& obj);
std::string canonical_measurement_json_hash(const ::core::utils::value::Value& obj);

}  // namespace vxl_shared::core::tools
