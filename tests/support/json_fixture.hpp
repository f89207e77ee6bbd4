#pragma once

// The committed JSON fixtures of the tests (tests/<mirror>/fixtures/*.json),
// read with Python's json rules (tests; from the test thread).

#include <string>
#include <string_view>

#include "core/utils/value.hpp"

namespace vxl_test {

// `relative` (a path from the source tree's root) as an absolute path.
std::string source_path(std::string_view relative);

// The fixture at `relative`, read once per run; throws when it cannot be read,
// is no JSON or no object.
const core::utils::value::Dict& json_fixture(const std::string& relative);

// The fixture at `relative`, read once per run by the validation layer's JSON
// reader (the validation library's number rules); throws when it cannot be
// read or is no JSON.
const core::utils::value::Value& validation_fixture(const std::string& relative);

// The member at `key` of a mapping, or None when absent.
const core::utils::value::Value& value_at(const core::utils::value::Value& d, std::string_view key);

// The text at `key` of a fixture's object; throws when there is none.
const std::string& text_at(const core::utils::value::Dict& d, std::string_view key);

}  // namespace vxl_test
