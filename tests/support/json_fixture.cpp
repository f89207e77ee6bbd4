/*
 * Loads JSON files from the source tree and keeps the parsed values for the rest of the process,
 * so callers can hold the references they get. The two loaders parse with different readers and so
 * keep separate caches. Of the two lookups, value_at tolerates an absent key and text_at throws.
 */
#include "support/json_fixture.hpp"

#include <map>
#include <stdexcept>

#include "core/platform/fs.hpp"
#include "core/utils/pyjson.hpp"
#include "core/utils/validation/json_io.hpp"

namespace vxl_test {

using core::utils::value::Dict;
using core::utils::value::Value;

std::string source_path(std::string_view relative) { return std::string(VXL_SOURCE_DIR) + "/" + std::string(relative); }

const Dict& json_fixture(const std::string& relative) {
  static std::map<std::string, Value> read;
  auto it = read.find(relative);
  if (it == read.end()) {
    Value doc = core::utils::pyjson::loads(core::platform::fs::read_file(source_path(relative)));
    if (!doc.is_dict()) throw std::runtime_error(relative + " holds no JSON object");
    // Stored only after the parse and the check succeed, so a failed read is tried again on the
    // next call.
    it = read.emplace(relative, std::move(doc)).first;
  }
  return it->second.as_dict();
}

const Value& validation_fixture(const std::string& relative) {
  static std::map<std::string, Value> read;
  auto it = read.find(relative);
  if (it == read.end()) {
    std::string error;
    auto doc = core::utils::validation::read_json(core::platform::fs::read_file(source_path(relative)), error);
    if (!doc) throw std::runtime_error(relative + ": " + error);
    it = read.emplace(relative, std::move(*doc)).first;
  }
  return it->second;
}

const Value& value_at(const Value& d, std::string_view key) {
  // Static, so the returned reference outlives the call.
  static const Value none;
  const Value* x = d.as_dict().find(key);
  return x ? *x : none;
}

const std::string& text_at(const Dict& d, std::string_view key) {
  const Value* v = d.find(key);
  if (!v || !v->is_text()) throw std::runtime_error("the fixture has no text at " + std::string(key));
  return v->as_text();
}

}  // namespace vxl_test
