/*
 * Turns recorded JSON cases into the dynamic values and validation contexts that the contract
 * tests feed to the library. A test takes the parsed document, picks members with at(), and passes
 * encoded inputs through decode(), which undoes the "$" tags recursively. context_of() builds the
 * context for a case from a name or from recorded limits, relying on the policy helpers. Unknown
 * tags, context names, enumerations and members throw, so a case using one cannot pass unnoticed.
 */
#pragma once

// The cases that tools/gen_catalog_contracts_fixtures.py recorded from its
// pydantic model of the catalog contracts, and the values and contexts its
// encodings stand for.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <array>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/platform/fs.hpp"
#include "support/json_fixture.hpp"
#include "support/validation_entries.hpp"
#include "core/utils/uuid.hpp"
#include "vxl_shared/contracts/catalog/enums.hpp"
#include "vxl_shared/core/enums.hpp"
#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/validation.hpp"

namespace vxl_test::catalog_fixtures {

namespace value = ::core::utils::value;
using ::vxl_shared::contracts::catalog::validation::CatalogValidationPolicy;

// A type derived from the policy (the generator's DerivedPolicy).
class DerivedPolicy final : public CatalogValidationPolicy {
 public:
  using CatalogValidationPolicy::CatalogValidationPolicy;
  // Only the reported name differs from the base; the constructors are inherited, so the same
  // twelve limits build either class.
  std::string type_name() const override { return "DerivedPolicy"; }
};

namespace v = ::core::utils::validation;
namespace catalog_enums = ::vxl_shared::contracts::catalog::enums;
namespace validation = ::vxl_shared::contracts::catalog::validation;

inline std::string fixture_path() { return vxl_test::source_path("tests/vxl_shared/contracts/catalog/fixtures/catalog_contracts.json"); }

inline std::string read_file(const std::string& path) { return core::platform::fs::read_file(path); }

inline const value::Value& document() {
  return vxl_test::validation_fixture("tests/vxl_shared/contracts/catalog/fixtures/catalog_contracts.json");
}

inline const value::Value& at(const value::Value& d, std::string_view key) {
  return vxl_test::value_at(d, key);
}

namespace detail {

// The non-finite values are matched by their exact texts; everything else goes through from_chars,
// which ignores the locale. Text without a leading number leaves the result at 0.
inline double parse_double(const std::string& s) {
  if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (s == "inf") return std::numeric_limits<double>::infinity();
  if (s == "-inf") return -std::numeric_limits<double>::infinity();
  double f = 0;
  std::from_chars(s.data(), s.data() + s.size(), f);
  return f;
}

// Reads two digits per byte: "4a6f" gives the bytes 0x4a and 0x6f, the text "Jo". The bound i + 1
// leaves out an unpaired last digit, and a "00" pair is kept as a NUL byte.
inline std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// Looks the member up by its name, not by its value text, and returns it as a pointer to the
// enumeration plus an index.
inline value::Value enum_member(const std::string& type, const std::string& name) {
  const value::EnumType* t = nullptr;
  if (type == "ComponentType") t = &::vxl_shared::core::enums::component_type_enum();
  if (type == "CatalogEntityType") t = &v::enum_type<catalog_enums::CatalogEntityType>();
  if (type == "CommunityLinkState") t = &v::enum_type<catalog_enums::CommunityLinkState>();
  if (!t) throw std::runtime_error("no enumeration " + type);
  const auto index = t->find_name(name);
  if (!index) throw std::runtime_error("no member " + type + "." + name);
  return value::Value(value::EnumMember{t, *index});
}

// Takes the first twelve items in order; further ones are not read.
inline std::array<double, 12> limits_of(const value::Value& list) {
  std::array<double, 12> out{};
  const auto& items = list.as_sequence();
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = items.at(i).as_float();
  return out;
}

// The policy is shared, not copied, and sits under the single key "validation_policy".
inline value::Value policy_context(std::shared_ptr<const value::Object> policy) {
  value::Dict d;
  d.set(value::Value("validation_policy"), value::Value(std::move(policy)));
  return value::Value::dict(std::move(d));
}

}  // namespace detail

inline value::Value decode(const value::Value& j) {
  if (j.is_list()) {
    std::vector<value::Value> items;
    for (const auto& x : j.as_sequence()) items.push_back(decode(x));
    return value::Value::list(std::move(items));
  }
  if (!j.is_dict()) return j;
  const auto& o = j.as_dict();
  // Only a dict with exactly one entry whose key starts with '$' is an encoding. {"$int": "5",
  // "x": 1} has two entries and is decoded as a plain dict. The size is tested first, so
  // items()[0] exists when it is read.
  if (o.size() == 1 && o.items()[0].first.as_text().starts_with('$')) {
    const std::string& tag = o.items()[0].first.as_text();
    const value::Value& x = o.items()[0].second;
    // The digits arrive as text, so the integer is not limited to what a JSON reader's number type
    // can hold.
    if (tag == "$int") return value::Value(value::BigInt::from_decimal_digits(x.as_text()));
    if (tag == "$float") return value::Value(detail::parse_double(x.as_text()));
    if (tag == "$bytes") return value::Value::bytes(detail::unhex(x.as_text()));
    if (tag == "$uuid") return value::Value(::core::utils::uuid::parse(x.as_text()));
    // The result is dereferenced directly, so a recorded text has to be one that the validation
    // module's parser accepts.
    if (tag == "$datetime") {
      std::string error;
      return value::Value(*v::parse_datetime_text(x.as_text(), error));
    }
    // The payload is a pair of enumeration name and member name, such as ["CommunityLinkState",
    // "linked"].
    if (tag == "$enum") return detail::enum_member(x.as_sequence()[0].as_text(), x.as_sequence()[1].as_text());
    throw std::runtime_error("unknown encoding " + tag);
  }
  value::Dict d;
  // Values are decoded in turn, while keys are taken over as they stand.
  for (const auto& [k, x] : o) d.set(k, decode(x));
  return value::Value::dict(std::move(d));
}

// The twelve default limits in key order.
inline std::array<double, 12> default_limits() {
  std::array<double, 12> limits{};
  // The position is the meaning: limits[i] belongs to POLICY_FIELDS[i], the order in which
  // recorded limits are read too.
  for (std::size_t i = 0; i < limits.size(); ++i) limits[i] = validation::POLICY_FIELDS[i].default_limit;
  return limits;
}

inline std::shared_ptr<const CatalogValidationPolicy> default_policy() {
  return std::make_shared<CatalogValidationPolicy>(default_limits());
}

// A text names one of the fixed contexts; otherwise the case is a sequence whose second item holds
// twelve limits.
inline value::Value context_of(const value::Value& c) {
  if (c.is_text()) {
    const std::string& name = c.as_text();
    if (name == "none") return value::Value();
    if (name == "text") return value::Value("validation_policy");
    if (name == "empty") return value::Value::dict({});
    if (name == "wrong") {
      // A dict of limits is no policy.
      value::Dict limits;
      // The key is right and each policy field is present, so only the type of the value sets this
      // context apart from a usable one.
      for (const auto& f : validation::POLICY_FIELDS) limits.set(value::Value(f.field), value::Value(1.0));
      value::Dict d;
      d.set(value::Value("validation_policy"), value::Value::dict(std::move(limits)));
      return value::Value::dict(std::move(d));
    }
    if (name == "default") return detail::policy_context(default_policy());
    if (name == "derived") return detail::policy_context(std::make_shared<DerivedPolicy>(default_limits()));
    throw std::runtime_error("unknown context " + name);
  }
  return detail::policy_context(std::make_shared<CatalogValidationPolicy>(detail::limits_of(c.as_sequence().at(1))));
}

using ::vxl_test::normalise_tz;

}  // namespace vxl_test::catalog_fixtures
