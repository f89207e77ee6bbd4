/*
 * Loads the JSON file of expected values once and hands out its sections, with a decoder for the
 * Python types that JSON cannot express.
 */
#pragma once

// The Python 3.11 model's expected values (fixtures/data_services_cases.json,
// written by tools/gen_data_services_fixtures.py).

#include <string>
#include <string_view>

#include "core/platform/fs.hpp"
#include "core/utils/pyjson.hpp"
#include "core/utils/value.hpp"

namespace data_services_test {

namespace value = core::utils::value;

inline std::string fixture_path() {
  return std::string(VXL_SOURCE_DIR) + "/tests/core/database/data_services/fixtures/data_services_cases.json";
}

// Parsed on the first call and kept until the program ends, so references into it stay valid
// across tests.
inline const value::Dict& fixture() {
  static const value::Value doc = core::utils::pyjson::loads(core::platform::fs::read_file(fixture_path()));
  return doc.as_dict();
}

// The name must be a key of the fixture, since the result of the lookup is dereferenced directly.
inline const value::Value& section(std::string_view name) { return *fixture().find(name); }

// {"tuple": [...]} and {"set": [...]} as the values they stand for.
inline value::Value decode(const value::Value& v) {
  // Works from the inside out: {"tuple": [1, {"set": [2]}]} becomes the tuple (1, {2}). A dict
  // with neither key is returned unchanged, including whatever it contains.
  if (v.is_dict()) {
    if (const value::Value* t = v.as_dict().find("tuple")) {
      std::vector<value::Value> items;
      for (const auto& x : t->as_sequence()) items.push_back(decode(x));
      return value::Value::tuple(std::move(items));
    }
    if (const value::Value* s = v.as_dict().find("set")) {
      value::Set set;
      for (const auto& x : s->as_sequence()) set.add(decode(x));
      return value::Value::set(std::move(set));
    }
  }
  if (v.is_list()) {
    std::vector<value::Value> items;
    for (const auto& x : v.as_sequence()) items.push_back(decode(x));
    return value::Value::list(std::move(items));
  }
  return v;
}

}  // namespace data_services_test
