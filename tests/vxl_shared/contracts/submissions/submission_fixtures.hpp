/*
 * Loads the recorded cases and turns their tagged JSON into the values that the tests feed in.
 * Plain lists and mappings are walked here, so a tag is found at any depth within them.
 * Enumerations of the wire versions are resolved here through a lookup by type name; a tag not
 * handled here goes whole to the catalog fixtures' decoder, and so does a recorded context.
 */
#pragma once

// The cases that tools/gen_submission_versions_fixtures.py recorded from its
// pydantic model of the wire versions and the entry points, and the values
// its encodings stand for (the catalog fixtures' encodings, plus the wire
// versions' enumerations).

#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "support/json_fixture.hpp"
#include "vxl_shared/contracts/catalog/catalog_fixtures.hpp"
#include "vxl_shared/contracts/submissions/versions/v1/models.hpp"
#include "vxl_shared/contracts/submissions/versions/v2/models.hpp"
#include "vxl_shared/contracts/submissions/versions/v3/models.hpp"

namespace vxl_test::submission_fixtures {

namespace value = ::core::utils::value;
namespace v = ::core::utils::validation;

// Relative to the source tree. The test that runs the generator again compares its output with
// this same file.
inline const char* kFixture = "tests/vxl_shared/contracts/submissions/fixtures/submission_versions.json";

inline const value::Value& document() { return vxl_test::validation_fixture(kFixture); }

using catalog_fixtures::at;

// Null means that the name is no wire enumeration, which is no error: decode then leaves the tag
// to the catalog decoder.
inline const value::EnumType* wire_enum(const std::string& type) {
  namespace w1 = ::vxl_shared::contracts::submissions::versions::v1::models;
  namespace w2 = ::vxl_shared::contracts::submissions::versions::v2::models;
  namespace w3 = ::vxl_shared::contracts::submissions::versions::v3::models;
  if (type == "V1ComponentType") return &v::enum_type<w1::V1ComponentType>();
  if (type == "V1EntityType") return &v::enum_type<w1::V1EntityType>();
  if (type == "V2ComponentType") return &v::enum_type<w2::V2ComponentType>();
  if (type == "V2EntityType") return &v::enum_type<w2::V2EntityType>();
  if (type == "V3ComponentType") return &v::enum_type<w3::V3ComponentType>();
  if (type == "V3EntityType") return &v::enum_type<w3::V3EntityType>();
  return nullptr;
}

inline value::Value decode(const value::Value& j) {
  if (j.is_list()) {
    std::vector<value::Value> items;
    for (const auto& x : j.as_sequence()) items.push_back(decode(x));
    return value::Value::list(std::move(items));
  }
  if (!j.is_dict()) return j;
  const auto& o = j.as_dict();
  // The size is tested first, so an empty mapping is not indexed. A mapping with a single ordinary
  // key is no tag and is copied like the others.
  if (o.size() == 1 && o.items()[0].first.as_text().starts_with('$')) {
    const std::string& tag = o.items()[0].first.as_text();
    const value::Value& x = o.items()[0].second;
    if (tag == "$enum") {
      if (const value::EnumType* t = wire_enum(x.as_sequence()[0].as_text())) {
        const auto index = t->find_name(x.as_sequence()[1].as_text());
        // The type is known at this point, so an unknown member means a broken fixture and must
        // not fall through to the catalog decoder.
        if (!index) throw std::runtime_error("no member " + value::repr(x));
        return value::Value(value::EnumMember{t, *index});
      }
    }
    // The contents go through this decoder and not the catalog's, so wire enumerations inside a
    // tuple are resolved as well.
    if (tag == "$tuple") return value::Value::tuple(decode(x).as_sequence());
    return catalog_fixtures::decode(j);
  }
  value::Dict d;
  for (const auto& [k, x] : o) d.set(k, decode(x));
  return value::Value::dict(std::move(d));
}

inline value::Value context_of(const value::Value& c) { return catalog_fixtures::context_of(c); }

}  // namespace vxl_test::submission_fixtures
