/*
 * Writes a value as JSON text that does not depend on the order of dict entries, and hashes the
 * bytes of that text with SHA-256. The writer passes values it has no form for to a hook,
 * jsonable, which turns them into plain JSON kinds. The measurement variants first rebuild the
 * value tree with measurement fields as fixed-point text, then use the same writer. Both families
 * run as a chain of text, encoding check and digest, so a change in an early step changes every
 * digest after it.
 */
#include "vxl_shared/core/tools/canonical_json_hash.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/platform/sha256.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/pyjson.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"
#include "vxl_shared/core/measurements.hpp"

namespace vxl_shared::core::tools {

namespace value = ::core::utils::value;
namespace utils = ::core::utils;
using value::Kind;
using value::Value;

namespace {

// The deepest nesting the recursive walks accept: depth 1000 passes, 1001 raises RecursionError.
// Each walk must pass depth + 1 when it descends, or the bound has no effect.
constexpr int kMaxDepth = 1000;

void enter(int depth) {
  if (depth > kMaxDepth) throw utils::RecursionError("maximum recursion depth exceeded");
}

// Standard base64 with padding: "Man" gives "TWFu", "Ma" gives "TWE=", "M" gives "TQ==". The
// reserve counts four characters for each started group of three bytes.
std::string base64(std::string_view data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    // Each byte goes through uint8_t first; where char is signed, a byte such as 0xFF would
    // otherwise sign-extend and overwrite the bits of its neighbours.
    const std::uint32_t n = (static_cast<std::uint8_t>(data[i]) << 16) | (static_cast<std::uint8_t>(data[i + 1]) << 8) |
                            static_cast<std::uint8_t>(data[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One leftover byte fills 8 of 12 bits and gives two characters; two fill 16 of 18 and give
  // three. The missing low bits are zero, and '=' completes the group of four.
  if (i + 1 == data.size()) {
    const std::uint32_t n = static_cast<std::uint8_t>(data[i]) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == data.size()) {
    const std::uint32_t n = (static_cast<std::uint8_t>(data[i]) << 16) | (static_cast<std::uint8_t>(data[i + 1]) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

// A member that Python counts as text or as an integer.
bool is_text_or_int_member(const Value& v) {
  if (!v.is_enum()) return false;
  const auto base = v.as_enum().type->base();
  const Value& inner = v.as_enum().value();
  return ((base == value::EnumBase::str_enum || base == value::EnumBase::str_mixin) && inner.is_text()) ||
         (base == value::EnumBase::int_enum && inner.is_int());
}

// The text by which a set's elements are ordered: computed from the element
// alone, with nested tuples and frozensets ordered the same way.
std::string set_key(const Value& v, int depth) {
  enter(depth);
  switch (v.kind()) {
    case Kind::integer:
      // Keys compare as text, so 10 comes before 9. The order need only be repeatable, not
      // numeric.
      return "int:" + (v.is_big_int() ? v.as_big_int().to_string() : std::to_string(v.as_int()));
    case Kind::tuple: {
      std::string out = "tuple:(";
      bool first = true;
      for (const Value& item : v.as_sequence()) {
        if (!first) out += ", ";
        first = false;
        out += set_key(item, depth + 1);
      }
      return out + ")";
    }
    case Kind::frozenset:
    case Kind::set: {
      std::vector<std::string> keys;
      for (const Value& item : v.as_set()) keys.push_back(set_key(item, depth + 1));
      // Sorting the inner keys makes equal nested sets give one key whatever their iteration
      // order; a tuple above keeps its own order because position is part of its value.
      std::sort(keys.begin(), keys.end());
      std::string out = v.type_name() + ":{";
      for (std::size_t i = 0; i < keys.size(); ++i) out += (i ? ", " : "") + keys[i];
      return out + "}";
    }
    default:
      return v.type_name() + ":" + value::repr(v);
  }
}

// Computes each key once, then sorts. The result points into the set, which must outlive it and
// stay unchanged; elements with equal keys keep their iteration order.
std::vector<const Value*> set_order(const value::Set& s, int depth) {
  std::vector<std::pair<std::string, const Value*>> keyed;
  keyed.reserve(s.size());
  for (const Value& item : s) keyed.emplace_back(set_key(item, depth + 1), &item);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const Value*> out;
  out.reserve(keyed.size());
  for (const auto& [key, item] : keyed) out.push_back(item);
  return out;
}

// dataclasses.asdict of a value record: records become dicts, lists, tuples
// and dicts (keys too) are rebuilt, everything else is kept.
Value as_record_dict(const Value& v, int depth) {
  enter(depth);
  switch (v.kind()) {
    case Kind::object: {
      // Other objects, contracts among them, are kept as they are for the calling walk to handle.
      if (v.as_object().object_kind() != value::ObjectKind::value_record) return v;
      value::Dict d;
      for (const auto& [name, field] : v.as_object().field_items()) d.set(Value(name), as_record_dict(field, depth + 1));
      return Value::dict(std::move(d));
    }
    case Kind::list:
    case Kind::tuple: {
      std::vector<Value> items;
      items.reserve(v.as_sequence().size());
      for (const Value& item : v.as_sequence()) items.push_back(as_record_dict(item, depth + 1));
      // A tuple must remain a tuple because this function also converts dict keys, and a list
      // cannot serve as one.
      return v.is_list() ? Value::list(std::move(items)) : Value::tuple(std::move(items));
    }
    case Kind::dict: {
      value::Dict d;
      for (const auto& [key, item] : v.as_dict()) d.set(as_record_dict(key, depth + 1), as_record_dict(item, depth + 1));
      return Value::dict(std::move(d));
    }
    // Sets and mapping proxies also pass unchanged, with any records inside them; the calling walk
    // converts those when it gets there.
    default:
      return v;
  }
}

// A key's text form: a member of a text or integer enumeration gives its
// value's text (str() would give "Tone.LIGHT" for a str-mixin member), every
// other key its str().
std::string key_text(const Value& key) {
  if (key.is_text()) return key.as_text();
  if (is_text_or_int_member(key)) return value::str(key.as_enum().value());
  return value::str(key);
}

// Different keys can share one text, such as the integer 1 and the text "1". Keeping either would
// silently lose an entry, so the second one raises ValueError.
void set_key_text(value::Dict& out, const Value& key, Value item) {
  std::string text = key_text(key);
  if (out.find(std::string_view(text)))
    throw utils::ValueError("duplicate key text in mapping: " + utils::py_repr(text));
  out.set(Value(std::move(text)), std::move(item));
}

Value jsonable(const Value& obj, int depth) {
  enter(depth);
  switch (obj.kind()) {
    case Kind::text:
    case Kind::integer:
    case Kind::floating:
    case Kind::boolean:
    case Kind::none:
      return obj;
    case Kind::uuid:
      return Value(::core::utils::uuid::to_string(obj.as_uuid()));
    case Kind::datetime:
      return Value(::core::utils::datetime::isoformat(obj.as_datetime()));
    case Kind::date:
      return Value(::core::utils::datetime::isoformat(obj.as_date()));
    case Kind::bytes:
      return Value(base64(obj.as_bytes()));
    case Kind::enum_member:
      // A text or integer member is left whole for the writer; any other member is replaced by its
      // value, which gets no further pass here.
      if (is_text_or_int_member(obj)) return obj;
      return obj.as_enum().value();
    case Kind::object: {
      const auto kind = obj.as_object().object_kind();
      if (kind == value::ObjectKind::contract) {
        value::DumpOptions options;
        options.json_mode = true;
        options.by_alias = true;
        options.exclude_none = true;
        return obj.as_object().dump(options);
      }
      // The record becomes nested dicts first, and the second walk then converts the field values,
      // such as dates or bytes, that as_record_dict left alone.
      if (kind == value::ObjectKind::value_record) return jsonable(as_record_dict(obj, depth + 1), depth + 1);
      break;
    }
    case Kind::dict:
    case Kind::mappingproxy: {
      value::Dict out;
      for (const auto& [key, item] : obj.as_dict()) set_key_text(out, key, jsonable(item, depth + 1));
      return Value::dict(std::move(out));
    }
    case Kind::list:
    case Kind::tuple: {
      std::vector<Value> items;
      items.reserve(obj.as_sequence().size());
      for (const Value& item : obj.as_sequence()) items.push_back(jsonable(item, depth + 1));
      return Value::list(std::move(items));
    }
    case Kind::set:
    case Kind::frozenset: {
      std::vector<Value> items;
      // A set has no order of its own to rely on, so its list follows set_order.
      for (const Value* item : set_order(obj.as_set(), depth)) items.push_back(jsonable(*item, depth + 1));
      return Value::list(std::move(items));
    }
    default:
      break;
  }
  // Reached by kinds with no conversion above, a decimal among them. Decimals under measurement
  // field names must therefore pass through measurement_fields first, which makes them text.
  throw utils::TypeError("Object of type " + obj.type_name() + " is not JSON serializable");
}

// Rebuilds the tree and converts values by the key they stand under, at any depth. Only the key
// decides: a number in a list or under another name is left as it is.
Value measurement_fields(const Value& obj, int depth) {
  enter(depth);
  switch (obj.kind()) {
    case Kind::object: {
      const auto kind = obj.as_object().object_kind();
      if (kind == value::ObjectKind::contract) {
        value::DumpOptions options;
        options.json_mode = true;
        options.by_alias = true;
        // Differs from jsonable, which sets exclude_none: here a field explicitly set to null is
        // kept and one never set is dropped, so the two paths can give different text for one
        // contract.
        options.exclude_unset = true;
        return measurement_fields(obj.as_object().dump(options), depth + 1);
      }
      if (kind == value::ObjectKind::value_record) return measurement_fields(as_record_dict(obj, depth + 1), depth + 1);
      return obj;
    }
    case Kind::dict:
    case Kind::mappingproxy: {
      value::Dict out;
      for (const auto& [key, item] : obj.as_dict()) {
        std::string text = key_text(key);
        const auto kind = measurements::measurement_kind_for_field(std::string_view(text));
        // {"gpi": 8.5, "length_in": null} becomes {"gpi": "8.50", "length_in": null}. A value
        // under a measurement name is not descended into, so a list or dict there raises TypeError
        // from the conversion.
        Value converted = kind && !item.is_none()
                              ? Value(measurements::canonicalize_measurement_for_json(item, *kind))
                              : measurement_fields(item, depth + 1);
        set_key_text(out, Value(std::move(text)), std::move(converted));
      }
      return Value::dict(std::move(out));
    }
    case Kind::list:
    case Kind::tuple: {
      std::vector<Value> items;
      items.reserve(obj.as_sequence().size());
      for (const Value& item : obj.as_sequence()) items.push_back(measurement_fields(item, depth + 1));
      return Value::list(std::move(items));
    }
    case Kind::set:
    case Kind::frozenset: {
      std::vector<Value> items;
      // The order comes from the elements as they were before conversion.
      for (const Value* item : set_order(obj.as_set(), depth)) items.push_back(measurement_fields(*item, depth + 1));
      return Value::list(std::move(items));
    }
    default:
      // Dates, uuids, bytes and the like stay unconverted here; the writer's hook deals with them
      // later.
      return obj;
  }
}

// These settings are part of every digest: changing one changes the hashes of existing data. With
// them {"b": 1, "a": 2} is written {"a":2,"b":1}, and non-ASCII characters appear as themselves.
const utils::pyjson::DumpOptions& canonical_options() {
  static const utils::pyjson::DumpOptions options = [] {
    utils::pyjson::DumpOptions o;
    o.separators = std::pair<std::string, std::string>{",", ":"};
    o.sort_keys = true;
    o.ensure_ascii = false;
    // Each value handed to the hook starts again at depth 0, so the limit counts from that value
    // and not from the document's root.
    o.default_hook = [](const Value& v) { return jsonable(v, 0); };
    return o;
  }();
  return options;
}

}  // namespace

Value to_jsonable(const Value& obj) { return jsonable(obj, 0); }

std::string canonical_json_str(const Value& obj) { return utils::pyjson::dumps(obj, canonical_options()); }

// With ensure_ascii off, the text may hold characters that need encoding, so it is checked before
// being used as bytes.
std::string canonical_json_bytes(const Value& obj) {
  std::string text = canonical_json_str(obj);
  ::core::utils::check_utf8_encodable(text);
  return text;
}

// Returns the 32 raw digest bytes, not hexadecimal text; the string may contain zero bytes.
std::string sha256_bytes(std::string_view data) {
  ::core::platform::Sha256 h;
  h.update(data);
  const auto digest = h.digest();
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string canonical_json_hash(const Value& obj) { return sha256_bytes(canonical_json_bytes(obj)); }

Value canonicalize_measurement_fields(const Value& obj) { return measurement_fields(obj, 0); }

std::string canonical_measurement_json_str(const Value& obj) {
  return canonical_json_str(canonicalize_measurement_fields(obj));
}

std::string canonical_measurement_json_bytes(const Value& obj) {
  std::string text = canonical_measurement_json_str(obj);
  ::core::utils::check_utf8_encodable(text);
  return text;
}

// Under a measurement name 12.5 and "12.50" give the same digest, which canonical_json_hash would
// tell apart.
std::string canonical_measurement_json_hash(const Value& obj) {
  return sha256_bytes(canonical_measurement_json_bytes(obj));
}

}  // namespace vxl_shared::core::tools
