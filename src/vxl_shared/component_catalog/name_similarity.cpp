/*
 * Decides how closely two catalog entries match by name. Each name is folded and cut into tokens,
 * and the later name rules work on these token lists instead of the raw text.
 * compare_catalog_names runs its tests from the hardest exclusion to the weakest likeness and
 * returns at the first that decides, so the order of the tests is part of the result.
 * Manufacturer, specification and spelling questions go to small helpers that keep no state
 * between calls.
 */
#include "vxl_shared/component_catalog/name_similarity.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "core/utils/text.hpp"
#include "vxl_shared/component_catalog/natural_identity.hpp"

namespace vxl_shared::component_catalog::name_similarity {

namespace pystr = ::core::utils::pystr;
namespace validation = ::core::utils::validation;
using Classification = NameComparisonClassification;
using Reason = NameComparisonReason;
using Tokens = std::vector<std::string>;

std::string_view value(NameComparisonClassification c) noexcept { return validation::enum_text(c); }
std::string_view value(NameComparisonReason r) noexcept { return validation::enum_text(r); }

// The check reads the members because the parameters have already been moved from. A name of
// punctuation alone, such as "--", passes here but yields no tokens, so such an alias can never
// match.
ManufacturerAlias::ManufacturerAlias(std::string name_a, std::string name_b, std::string evidence)
    : name_a_(std::move(name_a)), name_b_(std::move(name_b)), evidence_(std::move(evidence)) {
  for (const std::string* field : {&name_a_, &name_b_, &evidence_})
    if (pystr::strip(*field).empty())
      throw ::core::utils::ValueError("Manufacturer aliases require names and evidence");
}

namespace detail {

namespace {

// A digit: Numeric_Type Decimal or Digit (str.isdigit).
bool is_digit(const char32_t* cp) noexcept { return cp != nullptr && pystr::isdigit(*cp); }

// The first letter of the two-letter Unicode category is its major class, for example 'P' for
// punctuation and 'Z' for separators.
char category_class(char32_t cp) noexcept { return pystr::category(cp)[0]; }

// A character of `\w` with Unicode classes: alphabetic (L*), any numeric
// type, or "_".
bool is_word(char32_t cp) noexcept { return cp == U'_' || pystr::isalnum(cp); }

// Digits come out lowest first, so they are buffered and written in reverse; eight places hold any
// 32-bit value. U+002E gives "2e", and the do-while writes one "0" for zero.
void append_hex(std::u32string& out, char32_t cp) {
  static constexpr char32_t kDigits[] = U"0123456789abcdef";
  char32_t buffer[8];
  int n = 0;
  do {
    buffer[n++] = kDigits[cp & 0xF];
    cp >>= 4;
  } while (cp != 0);
  while (n > 0) out.push_back(buffer[--n]);
}

}  // namespace

// Works in two passes: the first rewrites the folded text with markers and spaces, the second cuts
// it at non-word characters. "GT-500" becomes "gt", "numpunct2d", "500", while "2.5" becomes "2",
// "numpunct2e", "5".
std::vector<std::string> tokens(std::string_view name) {
  const std::u32string folded = ::core::utils::to_code_points(pystr::casefold(pystr::nfkc(name)));

  // Each code point becomes a marker, a space or itself.
  std::u32string emitted;
  emitted.reserve(folded.size() + 8);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char32_t cp = folded[i];
    const char kind = category_class(cp);
    // Neighbours are read from the folded text, not from `emitted`, so a marker already written
    // cannot influence the next decision. A null pointer stands for either end of the text.
    const char32_t* previous = i > 0 ? &folded[i - 1] : nullptr;
    const char32_t* following = i + 1 < folded.size() ? &folded[i + 1] : nullptr;
    // Punctuation after a digit counts whatever follows it; before a digit it counts only at the
    // start, after a space or after a letter. In "a--5" neither dash qualifies, so the tokens are
    // just "a" and "5".
    const bool attached =
        kind == 'P' && (is_digit(previous) || (is_digit(following) && (previous == nullptr || pystr::isspace(*previous) ||
                                                                       pystr::isalpha(*previous))));
    if (attached) {
      // The spaces on both sides close the token before and start a fresh one after; the marker
      // itself is all word characters, so the second pass keeps it whole.
      emitted += U" numpunct";
      append_hex(emitted, cp);
      emitted.push_back(U' ');
    } else if (kind == 'Z' || kind == 'P') {
      emitted.push_back(U' ');
    } else {
      // Symbols pass through unchanged and get no marker even beside a digit: "+" is category Sm,
      // so "5+5" gives "5" and "5".
      emitted.push_back(cp);
    }
  }

  // Runs of non-word characters separate the tokens.
  std::vector<std::string> out;
  std::u32string token;
  for (const char32_t cp : emitted) {
    if (is_word(cp)) {
      token.push_back(cp);
    } else if (!token.empty()) {
      out.push_back(::core::utils::from_code_points(token));
      token.clear();
    }
  }
  // A name that ends in a word character has no separator to close its last token.
  if (!token.empty()) out.push_back(::core::utils::from_code_points(token));
  return out;
}

// The entries are compared with folded tokens, so a new one must be written in that form; the
// array size is repeated in the header's declaration.
const std::array<std::string_view, 20>& protected_words() noexcept {
  static constexpr std::array<std::string_view, 20> kWords{
      "aluminium", "aluminum", "blazer", "carbon", "dangerous", "fmj",    "game",   "gen",   "generation", "grade",
      "kaos",      "pro",      "rev",    "revision", "series",  "spine", "sport", "steel", "titanium",   "vanes",
  };
  return kWords;
}

bool one_edit_apart(std::string_view left, std::string_view right) {
  const std::u32string a = ::core::utils::to_code_points(left);
  const std::u32string b = ::core::utils::to_code_points(right);
  const std::size_t longest = std::max(a.size(), b.size());
  const std::size_t shortest = std::min(a.size(), b.size());
  // Past this test the lengths are equal or differ by exactly one, which both branches below rely
  // on.
  if (longest - shortest > 1) return false;
  if (a.size() < 5) return false;
  const auto has_digit = [](const std::u32string& t) {
    return std::any_of(t.begin(), t.end(), [](char32_t cp) { return pystr::isdigit(cp); });
  };
  // "xt100a" and "xt200a" differ in one place, yet the digits keep them from passing as spellings
  // of one word.
  if (has_digit(a) || has_digit(b)) return false;
  const auto& words = protected_words();
  const auto is_protected = [&](std::string_view t) { return std::find(words.begin(), words.end(), t) != words.end(); };
  if (is_protected(left) || is_protected(right)) return false;

  // Equal lengths allow substitutions only, counted place by place. "arrow" and "arorw" differ at
  // two places and fail; identical tokens count zero and fail as well.
  if (a.size() == b.size()) {
    std::size_t differences = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) ++differences;
    return differences == 1;
  }
  const std::u32string& shorter = a.size() < b.size() ? a : b;
  const std::u32string& longer = a.size() < b.size() ? b : a;
  std::size_t i = 0;
  std::size_t j = 0;
  int edits = 0;
  // On a mismatch only the longer token advances, which skips its extra code point. For "hunter"
  // and "huntter" the second "t" is skipped once and the rest lines up.
  while (i < shorter.size() && j < longer.size()) {
    if (shorter[i] == longer[j]) {
      ++i;
      ++j;
    } else {
      if (++edits > 1) return false;
      ++j;
    }
  }
  // With no mismatch found, the extra code point is the last one, as in "arrow" and "arrows", and
  // is itself the single edit.
  return true;
}

}  // namespace detail

namespace {

// A token cannot contain a space, so different token lists never join to the same text.
std::string joined(const Tokens& tokens) {
  std::string out;
  for (const std::string& t : tokens) {
    if (!out.empty()) out.push_back(' ');
    out += t;
  }
  return out;
}

// Putting the smaller text first gives (a, b) and (b, a) the same key, which makes aliases work in
// either direction.
std::pair<std::string, std::string> unordered_pair(std::string a, std::string b) {
  if (b < a) std::swap(a, b);
  return {std::move(a), std::move(b)};
}

struct ManufacturerRelation {
  bool matches = false;
  bool through_alias = false;
};

// A name without tokens matches nothing, not even another such name. Aliases are not chained: A
// with B and B with C do not relate A to C.
ManufacturerRelation relate_manufacturers(const Tokens& a, const Tokens& b,
                                          const std::vector<ManufacturerAlias>& aliases) {
  if (a.empty() || b.empty()) return {};
  if (a == b) return {true, false};
  std::set<std::pair<std::string, std::string>> pairs;
  for (const ManufacturerAlias& alias : aliases)
    pairs.insert(unordered_pair(joined(detail::tokens(alias.name_a())), joined(detail::tokens(alias.name_b()))));
  if (pairs.count(unordered_pair(joined(a), joined(b))) != 0) return {true, true};
  return {};
}

struct SpecificationContext {
  bool mismatch = false;
  bool incomplete = false;
};

// A field counts as compared only when both specifications hold it. Both flags can be set
// together, so the caller must test `mismatch` first; a kind with no identity fields sets neither,
// even without specifications.
template <class Fields>
SpecificationContext specification_context(const Fields& fields, const std::optional<Specification>& a,
                                           const std::optional<Specification>& b) {
  SpecificationContext context;
  for (const std::string_view field : fields) {
    const auto in_a = a ? a->find(field) : Specification::const_iterator();
    const auto in_b = b ? b->find(field) : Specification::const_iterator();
    // The tests on `a` and `b` must come first: without a specification the iterator is only
    // default-constructed and there is no end() to compare it with.
    if (a && b && in_a != a->end() && in_b != b->end()) {
      // NaN equals nothing, so a field holding NaN on both sides is a mismatch.
      if (!(in_a->second == in_b->second)) context.mismatch = true;
    } else {
      context.incomplete = true;
    }
  }
  return context;
}

// The generic product words of a kind: "vanes" for fletching, none for the others.
bool is_generic_suffix(ComponentType kind, std::string_view token) {
  return kind == ComponentType::FLETCHING && token == "vanes";
}

bool matches_generic_suffix(ComponentType kind, const Tokens& a, const Tokens& b) {
  // The size test comes first, so `longer` has at least one token when back() is read. For
  // fletching, "storm vanes" and "storm" match.
  const auto one_way = [kind](const Tokens& longer, const Tokens& shorter) {
    return longer.size() == shorter.size() + 1 && std::equal(shorter.begin(), shorter.end(), longer.begin()) &&
           is_generic_suffix(kind, longer.back());
  };
  return one_way(a, b) || one_way(b, a);
}

// The model's tokens after its manufacturer's, when it begins with all of
// them; otherwise all of the model's tokens.
Tokens remainder(const Tokens& model, const Tokens& manufacturer) {
  // The size test keeps std::equal from reading past the model. A model that is just the
  // manufacturer's name gives an empty remainder.
  if (model.size() >= manufacturer.size() && std::equal(manufacturer.begin(), manufacturer.end(), model.begin()))
    return Tokens(model.begin() + static_cast<std::ptrdiff_t>(manufacturer.size()), model.end());
  return model;
}

// Tokens are compared by position, and a second differing token fails the match even if each pair
// is one edit apart.
bool possible_spelling(const Tokens& a, const Tokens& b) {
  if (a.size() != b.size()) return false;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (!detail::one_edit_apart(a[i], b[i])) return false;
    ++differing;
  }
  return differing == 1;
}

NameComparisonResult result(Classification classification, Reason reason) {
  return NameComparisonResult(NAME_COMPARISON_CONTRACT_VERSION, classification, {reason});
}

}  // namespace

NameComparisonResult compare_catalog_names(std::string_view manufacturer_a, std::string_view model_a,
                                           ComponentType component_type_a, std::string_view manufacturer_b,
                                           std::string_view model_b, ComponentType component_type_b,
                                           const CompareOptions& options) {
  // From here on the kinds are equal, so `component_type_a` stands for both entries.
  if (component_type_a != component_type_b) return result(Classification::DISTINCT, Reason::COMPONENT_TYPE_MISMATCH);

  const Tokens maker_a = detail::tokens(manufacturer_a);
  const Tokens maker_b = detail::tokens(manufacturer_b);
  const ManufacturerRelation makers = relate_manufacturers(maker_a, maker_b, options.manufacturer_aliases);
  if (!makers.matches) return result(Classification::DISTINCT, Reason::MANUFACTURER_MISMATCH);

  const SpecificationContext context =
      specification_context(natural_identity::SPEC_NATURAL_IDENTITY_FIELDS[component_type_a], options.specification_a,
                            options.specification_b);
  if (context.mismatch) return result(Classification::DISTINCT, Reason::SPECIFICATION_MISMATCH);

  const Tokens tokens_a = detail::tokens(model_a);
  const Tokens tokens_b = detail::tokens(model_b);
  if (tokens_a.empty() || tokens_b.empty()) return result(Classification::DISTINCT, Reason::MODEL_NAME_DISTINCT);

  // These notes go in before the deciding reason, which fixes the order of the codes in the
  // result.
  std::vector<Reason> reasons;
  if (makers.through_alias) reasons.push_back(Reason::CURATED_MANUFACTURER_ALIAS);
  if (context.incomplete) reasons.push_back(Reason::SPECIFICATION_CONTEXT_INCOMPLETE);
  // Moves `reasons` out, so it may run only once; every use returns its result at once.
  const auto decided = [&](Classification classification, Reason reason) {
    reasons.push_back(reason);
    return NameComparisonResult(NAME_COMPARISON_CONTRACT_VERSION, classification, std::move(reasons));
  };
  const Classification exact_strength = context.incomplete ? Classification::POSSIBLE : Classification::LIKELY;

  if (tokens_a == tokens_b) return decided(exact_strength, Reason::EXACT_NORMALIZED_NAMES);

  const Tokens rest_a = remainder(tokens_a, maker_a);
  const Tokens rest_b = remainder(tokens_b, maker_b);
  // Each model loses its own manufacturer's tokens, then is compared with the other model in full:
  // for maker "acme", "Acme Storm" matches "Storm". The empty test excludes a model that is
  // nothing but the maker's name.
  if ((!rest_a.empty() && rest_a == tokens_b) || (!rest_b.empty() && rest_b == tokens_a))
    return decided(exact_strength, Reason::MODEL_MANUFACTURER_PREFIX);

  if (matches_generic_suffix(component_type_a, tokens_a, tokens_b))
    return decided(Classification::POSSIBLE, Reason::GENERIC_PRODUCT_SUFFIX);

  // Takes the full token lists, not the remainders, so a manufacturer prefix and a misspelling
  // together do not match.
  if (possible_spelling(tokens_a, tokens_b)) return decided(Classification::POSSIBLE, Reason::POSSIBLE_MODEL_SPELLING);

  // Uses result() instead of decided(), which drops any alias or incomplete-context note gathered
  // above.
  return result(Classification::DISTINCT, Reason::MODEL_NAME_DISTINCT);
}

}  // namespace vxl_shared::component_catalog::name_similarity

// Mixes in the same fields that equality compares, so equal results hash alike; the order of the
// reason codes matters to both.
std::size_t std::hash<vxl_shared::component_catalog::name_similarity::NameComparisonResult>::operator()(
    const vxl_shared::component_catalog::name_similarity::NameComparisonResult& r) const noexcept {
  std::size_t h = std::hash<int>{}(r.contract_version());
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(static_cast<std::size_t>(r.classification()));
  for (const auto reason : r.reason_codes()) mix(static_cast<std::size_t>(reason) + 1);
  mix(r.reason_codes().size());
  return h;
}

// Follows equality, not matching: an alias with its two names swapped matches the same
// manufacturers but is a different key.
std::size_t std::hash<vxl_shared::component_catalog::name_similarity::ManufacturerAlias>::operator()(
    const vxl_shared::component_catalog::name_similarity::ManufacturerAlias& a) const noexcept {
  std::size_t h = std::hash<std::string>{}(a.name_a());
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>{}(a.name_b()));
  mix(std::hash<std::string>{}(a.evidence()));
  return h;
}
