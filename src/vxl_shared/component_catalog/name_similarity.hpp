#pragma once

// Advisory comparison of two catalog entries by name: two manufacturer
// names, two model names and two component kinds, optionally with curated
// manufacturer aliases and the two entries' specification values. The answer
// is likely, possible or distinct with stable reason codes, and carries the
// version of the rules (`NAME_COMPARISON_CONTRACT_VERSION`). It is a
// generator of candidate matches only: it never defines stored identity,
// touches no database and keeps no state.
//
// Names are tokenised as follows (detail::tokens): the text is put in NFKC,
// then fully case-folded (str.casefold: "ß" gives "ss", "İ" gives "i" and a
// combining dot above) and not normalised again; every character property is
// read on that folded text, from the Python 3.11 / Unicode 14.0 tables of
// core/utils (pystr), so both builds agree. A token is a run of word
// characters (letters of category L*, characters of any numeric type);
// punctuation next to a digit becomes a token of its own, " numpunct" and
// its code point in lower-case hex, so "2.5" and "25" stay apart; everything
// else only separates tokens. A byte that is not UTF-8 and a lone surrogate
// (WTF-8) are no word characters: they only separate tokens too. This
// folding is not the records' `normalized_name` (strip, lower).
//
// Specification values are null, integers, floats or text, compared as
// given: an integer and a float by exact value (400 equals 400.0,
// 2^53 + 1 differs from 9007199254740992.0), NaN equals nothing, text only
// text by code points, null only null. A field present with null is a value;
// a missing field, or an absent specification, makes the context incomplete.
// There is no boolean kind.
//
// Everything reads constant tables only: any number of threads may call it
// at once. `compare_catalog_names` throws nothing but std::bad_alloc;
// `ManufacturerAlias` throws ValueError "Manufacturer aliases require names
// and evidence" for an empty or whitespace-only field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/utils/bigint.hpp"
#include "core/utils/validation/enums.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::component_catalog::name_similarity {

using ::vxl_shared::core::enums::ComponentType;

// The version of the comparison rules, carried by every result.
inline constexpr int NAME_COMPARISON_CONTRACT_VERSION = 1;

// The advisory strength of a comparison.
enum class NameComparisonClassification : std::uint8_t { LIKELY, POSSIBLE, DISTINCT };

// The stable reason codes, in declaration order.
enum class NameComparisonReason : std::uint8_t {
  EXACT_NORMALIZED_NAMES,            // the model names have equal tokens
  MODEL_MANUFACTURER_PREFIX,         // one model, less its manufacturer's name in front, is the other
  CURATED_MANUFACTURER_ALIAS,        // the manufacturers matched through a curated alias
  POSSIBLE_MODEL_SPELLING,           // the models differ in one token, and those are one edit apart
  GENERIC_PRODUCT_SUFFIX,            // one model is the other and a generic product word of the kind
  COMPONENT_TYPE_MISMATCH,           // the kinds differ
  MANUFACTURER_MISMATCH,             // the manufacturers are neither equal by tokens nor aliased
  MODEL_NAME_DISTINCT,               // no rule relates the model names
  SPECIFICATION_MISMATCH,            // an identity field present on both sides differs
  SPECIFICATION_CONTEXT_INCOMPLETE,  // an identity field is missing, or a specification absent
};

// The value texts: "likely", "exact_normalized_names", ...
std::string_view value(NameComparisonClassification c) noexcept;
std::string_view value(NameComparisonReason r) noexcept;

// The advisory result: immutable, equal when all fields are equal, usable as
// a key (std::hash below).
class NameComparisonResult {
 public:
  NameComparisonResult(int contract_version, NameComparisonClassification classification,
                       std::vector<NameComparisonReason> reason_codes)
      : contract_version_(contract_version), classification_(classification), reason_codes_(std::move(reason_codes)) {}

  int contract_version() const noexcept { return contract_version_; }
  NameComparisonClassification classification() const noexcept { return classification_; }
  // In order; never empty in a result of compare_catalog_names.
  const std::vector<NameComparisonReason>& reason_codes() const noexcept { return reason_codes_; }

  friend bool operator==(const NameComparisonResult&, const NameComparisonResult&) = default;

 private:
  int contract_version_;
  NameComparisonClassification classification_;
  std::vector<NameComparisonReason> reason_codes_;
};

// A curated, symmetric relationship between two manufacturer names. The
// texts are kept as given (neither trimmed nor normalised); only the two
// names take part in comparisons, in either order; `evidence` records the
// curator's grounds.
class ManufacturerAlias {
 public:
  // ValueError "Manufacturer aliases require names and evidence" when a field
  // is empty or whitespace only (str.isspace).
  ManufacturerAlias(std::string name_a, std::string name_b, std::string evidence);

  const std::string& name_a() const noexcept { return name_a_; }
  const std::string& name_b() const noexcept { return name_b_; }
  const std::string& evidence() const noexcept { return evidence_; }

  friend bool operator==(const ManufacturerAlias&, const ManufacturerAlias&) = default;

 private:
  std::string name_a_;
  std::string name_b_;
  std::string evidence_;
};

// One specification value: null, an integer (of any size), a float or text.
class SpecificationValue {
 public:
  SpecificationValue() noexcept = default;  // null
  SpecificationValue(std::nullptr_t) noexcept {}
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  SpecificationValue(T i) : value_(i) {}
  SpecificationValue(bool) = delete;
  SpecificationValue(::core::utils::bigint::BigInt i) : value_(std::move(i)) {}
  SpecificationValue(double f) noexcept : value_(f) {}
  SpecificationValue(const char* text) : value_(text) {}
  SpecificationValue(std::string text) : value_(std::move(text)) {}
  SpecificationValue(std::string_view text) : value_(text) {}

  // The value in the shared value model (none, int, float or str).
  const ::core::utils::value::Value& value() const noexcept { return value_; }

  // Python's ==: exact across integers and floats; NaN equals nothing.
  friend bool operator==(const SpecificationValue& a, const SpecificationValue& b) {
    return a.value_ == b.value_;
  }

 private:
  ::core::utils::value::Value value_;
};

// A specification: field name to value. Fields that are no natural identity
// field of the kind are ignored.
using Specification = std::map<std::string, SpecificationValue, std::less<>>;

// What compare_catalog_names takes by name.
struct CompareOptions {
  std::vector<ManufacturerAlias> manufacturer_aliases{};
  std::optional<Specification> specification_a{};
  std::optional<Specification> specification_b{};
};

// Compares two catalog entries. The steps run in order and the first that
// decides gives the result: kinds differ (component_type_mismatch);
// manufacturers neither equal by tokens nor aliased (manufacturer_mismatch);
// an identity field of the kind with unequal values on both sides
// (specification_mismatch); a model without tokens (model_name_distinct);
// then equal model tokens (exact_normalized_names, likely), one model the
// other behind its manufacturer's name (model_manufacturer_prefix, likely),
// both lowered to possible by an incomplete specification context; a generic
// product word of the kind added (generic_product_suffix, possible); one
// token one edit apart (possible_model_spelling, possible); otherwise
// model_name_distinct. A distinct result carries its one reason; a likely or
// possible one curated_manufacturer_alias (when the manufacturers matched
// through an alias), then specification_context_incomplete (when it
// applies), then its own reason. The aliases are looked at only when the
// kinds are equal.
NameComparisonResult compare_catalog_names(std::string_view manufacturer_a, std::string_view model_a,
                                           ComponentType component_type_a, std::string_view manufacturer_b,
                                           std::string_view model_b, ComponentType component_type_b,
                                           const CompareOptions& options = {});

namespace detail {

// The tokens of a name, as UTF-8 texts, in order (possibly none).
std::vector<std::string> tokens(std::string_view name);

// Whether `right` is one edit from `left`: lengths (in code points) within
// one of each other, `left` at least 5 long, no digit and no protected word
// on either side, and exactly one substitution, or one code point more in the
// longer token. Equal tokens are not; a swap of neighbours is two edits.
bool one_edit_apart(std::string_view left, std::string_view right);

// The 20 words the one-edit test never accepts, alphabetically.
const std::array<std::string_view, 20>& protected_words() noexcept;

}  // namespace detail

}  // namespace vxl_shared::component_catalog::name_similarity

template <>
struct core::utils::validation::str_enum_traits<
    vxl_shared::component_catalog::name_similarity::NameComparisonClassification> {
  using E = vxl_shared::component_catalog::name_similarity::NameComparisonClassification;
  static constexpr std::string_view name = "NameComparisonClassification";
  static constexpr std::array members{
      StrEnumMember<E>{E::LIKELY, "LIKELY", "likely"},
      StrEnumMember<E>{E::POSSIBLE, "POSSIBLE", "possible"},
      StrEnumMember<E>{E::DISTINCT, "DISTINCT", "distinct"},
  };
};

template <>
struct core::utils::validation::str_enum_traits<vxl_shared::component_catalog::name_similarity::NameComparisonReason> {
  using E = vxl_shared::component_catalog::name_similarity::NameComparisonReason;
  static constexpr std::string_view name = "NameComparisonReason";
  static constexpr std::array members{
      StrEnumMember<E>{E::EXACT_NORMALIZED_NAMES, "EXACT_NORMALIZED_NAMES", "exact_normalized_names"},
      StrEnumMember<E>{E::MODEL_MANUFACTURER_PREFIX, "MODEL_MANUFACTURER_PREFIX", "model_manufacturer_prefix"},
      StrEnumMember<E>{E::CURATED_MANUFACTURER_ALIAS, "CURATED_MANUFACTURER_ALIAS", "curated_manufacturer_alias"},
      StrEnumMember<E>{E::POSSIBLE_MODEL_SPELLING, "POSSIBLE_MODEL_SPELLING", "possible_model_spelling"},
      StrEnumMember<E>{E::GENERIC_PRODUCT_SUFFIX, "GENERIC_PRODUCT_SUFFIX", "generic_product_suffix"},
      StrEnumMember<E>{E::COMPONENT_TYPE_MISMATCH, "COMPONENT_TYPE_MISMATCH", "component_type_mismatch"},
      StrEnumMember<E>{E::MANUFACTURER_MISMATCH, "MANUFACTURER_MISMATCH", "manufacturer_mismatch"},
      StrEnumMember<E>{E::MODEL_NAME_DISTINCT, "MODEL_NAME_DISTINCT", "model_name_distinct"},
      StrEnumMember<E>{E::SPECIFICATION_MISMATCH, "SPECIFICATION_MISMATCH", "specification_mismatch"},
      StrEnumMember<E>{E::SPECIFICATION_CONTEXT_INCOMPLETE, "SPECIFICATION_CONTEXT_INCOMPLETE",
                       "specification_context_incomplete"},
  };
};

template <>
struct std::hash<vxl_shared::component_catalog::name_similarity::NameComparisonResult> {
  std::size_t operator()(const vxl_shared::component_catalog::name_similarity::NameComparisonResult& r) const noexcept;
};

template <>
struct std::hash<vxl_shared::component_catalog::name_similarity::ManufacturerAlias> {
  std::size_t operator()(const vxl_shared::component_catalog::name_similarity::ManufacturerAlias& a) const noexcept;
};
