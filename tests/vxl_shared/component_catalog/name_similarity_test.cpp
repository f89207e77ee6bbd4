// The catalog name comparison: the tokeniser on the hard characters and on
// about 2,000 generated names against Python's statement of it (generated at
// build time, so the Windows build checks it too), the one-edit test, the
// decision steps and their order, specification values compared exactly,
// aliases, and the two value types.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/utils/bigint.hpp"
#include "core/utils/errors.hpp"
#include "vxl_shared/component_catalog/name_similarity.hpp"

namespace {

namespace ns = vxl_shared::component_catalog::name_similarity;
using ns::CompareOptions;
using ns::ComponentType;
using ns::ManufacturerAlias;
using ns::NameComparisonResult;
using ns::Specification;
using C = ns::NameComparisonClassification;
using R = ns::NameComparisonReason;
using Tokens = std::vector<std::string>;

// "possible: specification_context_incomplete, exact_normalized_names".
std::string describe(const NameComparisonResult& r) {
  // Starts with the classification and a colon, then adds each reason after one space, as in
  // "likely: exact_normalized_names". One string comparison thereby covers the classification, the
  // reasons and their order.
  std::string out(ns::value(r.classification()));
  out += ':';
  for (const R reason : r.reason_codes()) {
    out += ' ';
    out += ns::value(reason);
  }
  // The version appears only when it is not 1. The expected texts can leave it out, yet a result
  // with another version still fails against them.
  if (r.contract_version() != 1) {
    out += " version ";
    out += std::to_string(r.contract_version());
  }
  return out;
}

// Turns a token list into one line, so that a failed expectation shows both lists in readable
// form: {"2", "5"} becomes "[2, 5]" and an empty list becomes "[]".
std::string shown(const Tokens& tokens) {
  std::string out = "[";
  for (const auto& t : tokens) {
    // The opening bracket already counts as one character, so a length above 1 means that a token
    // has been written and a comma is due.
    if (out.size() > 1) out += ", ";
    out += t;
  }
  out += ']';
  return out;
}

// ---------------------------------------------------------------------------
// Tokens

struct TokenCase {
  // Explains the case in a failure message and may be empty; the tests do not decide anything by
  // it.
  const char* what;
  std::string name;
  Tokens tokens;
};

// Punctuation beside a number becomes a token of its own, "numpunct" followed by the code point in
// hexadecimal: the stop in "2.5" is U+002E and gives numpunct2e. Without it, "2.5" would differ
// from "2 5" in nothing. Punctuation between letters only separates, and in "x..5" the second stop
// follows another stop, so it gives no token either.
TEST(NameTokens, NamesOfTheRules) {
  const std::vector<TokenCase> cases = {
      {"a decimal point keeps 2.5 apart from 25", "Hunter 2.5", {"hunter", "2", "numpunct2e", "5"}},
      {"", "Hunter 25", {"hunter", "25"}},
      {"a hyphen before a number", "X-10", {"x", "numpunct2d", "10"}},
      {"a hyphen between letters", "Pro-Line", {"pro", "line"}},
      {"a sign at the start", "-5", {"numpunct2d", "5"}},
      {"after a digit", "5%", {"5", "numpunct25"}},
      {"", "1/2", {"1", "numpunct2f", "2"}},
      {"brackets", "(5)", {"numpunct28", "5", "numpunct29"}},
      {"a symbol only separates", "2+5", {"2", "5"}},
      {"punctuation after punctuation is not attached", "x..5", {"x", "5"}},
      {"an underscore is punctuation", "Model_A", {"model", "a"}},
      {"full case folding", "Stra\u00dfe", {"strasse"}},
      {"full-width digits and stop", "\uff12\uff0e\uff15", {"2", "numpunct2e", "5"}},
      {"no word character", "---", {}},
  };
  for (const auto& c : cases) {
    // The name identifies the case here, since some descriptions are left empty.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(ns::detail::tokens(c.name)), shown(c.tokens)) << c.what;
  }
}

TEST(NameTokens, FoldingAndCharacterClasses) {
  const std::vector<TokenCase> cases = {
      {"", "", {}},
      {"whitespace only", " \t\u3000 ", {}},
      {"I with dot folds to i and a combining dot, no word character", "\u0130stanbul", {"i", "stanbul"}},
      {"the combining dot before a stop is neither space nor letter", "\u0130.5", {"i", "5"}},
      {"a ligature folds", "\ufb01ne", {"fine"}},
      {"capital sharp s folds", "\u1e9e", {"ss"}},
      {"final and capital sigma fold alike", "\u03a3\u03c2", {"\u03c3\u03c3"}},
      {"Arabic-Indic digits stay themselves", "\u0661.\u0662", {"\u0661", "numpunct2e", "\u0662"}},
      {"a superscript becomes a digit", "x\u00b2.5", {"x2", "numpunct2e", "5"}},
      {"a roman numeral becomes letters", "\u2167-8", {"viii", "numpunct2d", "8"}},
      {"U+001C is whitespace", "x\u001c.5", {"x", "numpunct2e", "5"}},
      {"no-break space is whitespace", "x\u00a0.5", {"x", "numpunct2e", "5"}},
      {"zero-width space is no whitespace", "x\u200b.5", {"x", "5"}},
      {"zero-width space still separates", "a\u200bb", {"a", "b"}},
      {"a symbol before a stop", "\U0001f600.5", {"5"}},
      {"a combining mark after a stop", "5.\u0301", {"5", "numpunct2e"}},
      {"punctuation other than ASCII", "5\u00b7", {"5", "numpunctb7"}},
      {"thousands and decimals", "1,000.50", {"1", "numpunct2c", "000", "numpunct2e", "50"}},
      {"a vulgar fraction decomposes", "\u00bd", {"1", "2"}},
      {"numeric, not a digit: a word character", "a\u2153b", {"a1", "3b"}},
      {"a letter-like number is a word character", "\u3007x", {"\u3007x"}},
      {"a byte that is not UTF-8 only separates", "a\xff" "b", {"a", "b"}},
      {"and is no space before a stop", "x\xff.5", {"x", "5"}},
      {"a lone surrogate only separates", "a\xed\xa0\x80" "b", {"a", "b"}},
      {"and is no space before a stop", "x\xed\xa0\x80.5", {"x", "5"}},
      {"a truncated sequence at the end", "ab\xe2\x82", {"ab"}},
  };
  for (const auto& c : cases) {
    // The description leads here because many of these names hold characters that do not show in a
    // log; the name itself goes into the failure message.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown(ns::detail::tokens(c.name)), shown(c.tokens)) << c.name;
  }
}

// One row of the comparison table: a name and the tokens that Python gives for it.
struct GeneratedName {
  std::string name;
  Tokens tokens;
};

namespace generated {
#include "name_tokens_table.inc"
}  // namespace generated

// Rebuilds rows from three flat arrays: the names, the number of tokens for each name, and all
// tokens one after another. The static local is filled on the first call, so later calls return
// the same table without building it again.
const std::vector<GeneratedName>& python_tokens() {
  static const std::vector<GeneratedName> table = [] {
    // Names and counts are read with the same index, so arrays of different length must not
    // compile.
    static_assert(std::size(generated::kGeneratedNames) == std::size(generated::kGeneratedTokenCounts));
    std::vector<GeneratedName> rows;
    // The position in the flat token array runs on across rows and is not reset. With counts 2, 0
    // and 1, the first row takes tokens 0 and 1, the second takes none and the third takes token
    // 2.
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(generated::kGeneratedNames); ++i) {
      GeneratedName row{std::string(generated::kGeneratedNames[i]), {}};
      for (std::size_t k = 0; k < generated::kGeneratedTokenCounts[i]; ++k)
        row.tokens.emplace_back(generated::kGeneratedTokens[next++]);
      rows.push_back(std::move(row));
    }
    // The counts must use up the token array exactly, or rows could have been paired with the
    // wrong tokens. EXPECT is used because the ASSERT macros return without a value, which a
    // lambda returning rows does not allow.
    EXPECT_EQ(next, std::size(generated::kGeneratedTokens)) << "tokens left over in the generated table";
    return rows;
  }();
  return table;
}

TEST(NameTokens, AgreeWithPythonOnGeneratedNames) {
  // An empty or cut table would let the loop below pass with little or nothing compared, so the
  // size is required first.
  ASSERT_GE(python_tokens().size(), 2000u);
  std::size_t differing = 0;
  for (const auto& row : python_tokens()) {
    const Tokens got = ns::detail::tokens(row.name);
    if (got == row.tokens) continue;
    // The count goes on past 20 while the messages stop there. A broad change in the tokeniser
    // thus gives a short log, and the last expectation still reports the full number of
    // differences.
    if (++differing <= 20) ADD_FAILURE() << "name \"" << row.name << "\": " << shown(got) << ", Python " << shown(row.tokens);
  }
  EXPECT_EQ(differing, 0u);
}

// ---------------------------------------------------------------------------
// One edit apart

TEST(NameOneEdit, Rules) {
  // Left and right are not interchangeable, since the minimum length applies to the left token
  // alone. A pair whose two directions matter is therefore listed twice, as arrow / arow and arow
  // / arrow are.
  struct Case {
    const char* left;
    const char* right;
    bool apart;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"arrow", "arow", true, "a deletion; the left token has 5 code points"},
      {"arow", "arrow", false, "only the left token is measured for the minimum"},
      {"hunter", "huntr", true, "a deletion at the end's neighbour"},
      {"huntr", "hunter", true, "an insertion"},
      {"hunter", "hunters", true, "one more at the end"},
      {"hunter", "xhunter", true, "one more at the start"},
      {"hunter", "hunted", true, "one substitution"},
      {"hunter", "huntre", false, "a swap of neighbours is two edits"},
      {"hunter", "hunter", false, "equal tokens"},
      {"hunter", "hxntr", false, "a substitution and a deletion"},
      {"hunter", "hunt", false, "lengths two apart"},
      {"tx500a", "tx500b", false, "a digit on both sides"},
      {"tx\u0665\u0660a", "tx\u0665\u0660b", false, "Arabic-Indic digits are digits"},
      {"abcdef", "abcde5", false, "a digit on the right only"},
      {"carbon", "carbin", false, "protected on the left"},
      {"carbin", "carbon", false, "protected on the right"},
      {"vanes", "vanez", false, "protected, at the minimum length"},
      {"series", "serie", false, "protected, with a deletion"},
      {"\u00e4rrow", "\u00e4row", true, "lengths in code points, not bytes"},
      {"\u00e4row", "\u00e4rrow", false, "four code points are too short, whatever the bytes"},
      {"\u00e4bcde", "abcde", true, "one substitution of a letter outside ASCII"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " / " + c.right + ": " + c.why);
    // Calls the comparison in the listed direction only; the reverse is not implied by a passing
    // case.
    EXPECT_EQ(ns::detail::one_edit_apart(c.left, c.right), c.apart);
  }
}

TEST(NameOneEdit, ProtectedWords) {
  const auto& words = ns::detail::protected_words();
  // Pins the size of the list, so a word added or removed has to be matched by a change here.
  EXPECT_EQ(words.size(), 20u);
  // The list must stay in ascending order; a new word belongs at its sorted place, not at the end.
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  // Each word against a spelling one edit away, either way round; the same
  // pair with a letter added is no protected word, and passes where it is
  // long enough.
  for (const std::string_view w : words) {
    // An owned copy is needed, because the view cannot be changed in place or joined with "x"
    // below.
    const std::string word(w);
    std::string changed = word;
    // Replaces the last letter with x, or with y where the word already ends in x. The spelling
    // therefore differs from the word by exactly one substitution.
    changed.back() = changed.back() == 'x' ? 'y' : 'x';
    SCOPED_TRACE(word);
    EXPECT_FALSE(ns::detail::one_edit_apart(word, changed));
    EXPECT_FALSE(ns::detail::one_edit_apart(changed, word));
    // These two put the protected word on the right and a longer token on the left, with the
    // additional letter once at the end and once at the start.
    EXPECT_FALSE(ns::detail::one_edit_apart(word + "x", word));
    EXPECT_FALSE(ns::detail::one_edit_apart("x" + word, word));
    // The control for the refusals above: with an s added to both, the same single substitution
    // remains and only the length decides. A word of four letters gives a left token of five and
    // passes, one of three gives four and fails.
    EXPECT_EQ(ns::detail::one_edit_apart(word + "s", changed + "s"), word.size() + 1 >= 5);
  }
}

// ---------------------------------------------------------------------------
// The decision

struct Entry {
  const char* manufacturer;
  const char* model;
};

// One row for expect_results, with a single kind that serves both sides. An absent specification
// and an empty one are separate inputs, nullopt and Specification{}.
struct Comparison {
  Entry a;
  Entry b;
  ComponentType kind;
  std::optional<Specification> spec_a;
  std::optional<Specification> spec_b;
  std::vector<ManufacturerAlias> aliases;
  // The full text that describe must give, reasons in order included.
  std::string result;
};

// The kind of the second side is a parameter of its own, so that a test can make the kinds differ;
// expect_results passes the row's own kind twice. The options are filled by position: aliases,
// then the first and the second specification.
NameComparisonResult run(const Comparison& c, ComponentType kind_b) {
  return ns::compare_catalog_names(c.a.manufacturer, c.a.model, c.kind, c.b.manufacturer, c.b.model, kind_b,
                                   CompareOptions{c.aliases, c.spec_a, c.spec_b});
}

void expect_results(const std::vector<Comparison>& cases) {
  for (const auto& c : cases) {
    // The trace names both entries and the kind, because the same pair of names appears in several
    // rows with different kinds.
    SCOPED_TRACE(std::string(c.a.manufacturer) + ", " + c.a.model + " / " + c.b.manufacturer + ", " + c.b.model +
                 " as " + std::string(vxl_shared::core::enums::value(c.kind)));
    EXPECT_EQ(describe(run(c, c.kind)), c.result);
  }
}

const std::optional<Specification> kNone = std::nullopt;

// Builds a specification with the one field that counts for a shaft, so a single value decides
// between match, mismatch and incomplete.
Specification spine(ns::SpecificationValue v) { return Specification{{"spine", std::move(v)}}; }

// An incomplete context lowers a result from likely to possible: Hunter against hunter is likely
// with 400 and 400.0, but only possible without a spine. A null present on both sides is a match,
// while a null against a missing field is incomplete.
TEST(CompareCatalogNames, ComparisonsOfTheRules) {
  // Written in another case and with a stop, so the alias can match "Alder" and "Alder Co" only by
  // tokens. In the row that uses it, "Alder Hunter" then loses its own manufacturer's name and
  // equals "Hunter". The reasons come in the order alias, context, model.
  const ManufacturerAlias alder_co("alder", "ALDER co.", "same company");
  expect_results({
      {{"Alder", "Hunter"}, {"Alder", "hunter"}, ComponentType::SHAFT, kNone, kNone, {},
       "possible: specification_context_incomplete exact_normalized_names"},
      {{"Alder", "Hunter"}, {"Alder", "hunter"}, ComponentType::SHAFT, spine(400), spine(400.0), {},
       "likely: exact_normalized_names"},
      {{"Alder", "Hunter"}, {"Alder", "hunter"}, ComponentType::SHAFT, spine(400), spine(500), {},
       "distinct: specification_mismatch"},
      {{"Alder", "Hunter"}, {"Alder", "hunter"}, ComponentType::SHAFT, spine(nullptr), Specification{}, {},
       "possible: specification_context_incomplete exact_normalized_names"},
      {{"Alder", "Hunter"}, {"Alder", "hunter"}, ComponentType::SHAFT, spine(nullptr), spine(nullptr), {},
       "likely: exact_normalized_names"},
      {{"Alder", "Hunter"}, {"Alder", "Hunter"}, ComponentType::NOCK, kNone, kNone, {},
       "likely: exact_normalized_names"},
      {{"Alder", "Alder Hunter"}, {"Alder Co", "Hunter"}, ComponentType::SHAFT, kNone, kNone, {alder_co},
       "possible: curated_manufacturer_alias specification_context_incomplete model_manufacturer_prefix"},
      {{"Alder", "Blaze Vanes"}, {"Alder", "Blaze"}, ComponentType::FLETCHING, Specification{{"weight_gr", 5.0}},
       Specification{{"weight_gr", 5.0}}, {}, "possible: generic_product_suffix"},
      {{"Alder", "Blaze Vanes"}, {"Alder", "Blaze"}, ComponentType::WEIGHT, kNone, kNone, {},
       "distinct: model_name_distinct"},
      {{"Alder", "Arrow Max"}, {"Alder", "Arow Max"}, ComponentType::SHAFT, kNone, kNone, {},
       "possible: specification_context_incomplete possible_model_spelling"},
      {{"Alder", "Arow Max"}, {"Alder", "Arrow Max"}, ComponentType::SHAFT, kNone, kNone, {},
       "distinct: model_name_distinct"},
      {{"Alder", "Carbon"}, {"Alder", "Carbn"}, ComponentType::SHAFT, kNone, kNone, {}, "distinct: model_name_distinct"},
      {{"Alder", "Hunter 2.5"}, {"Alder", "Hunter 25"}, ComponentType::SHAFT, kNone, kNone, {},
       "distinct: model_name_distinct"},
      {{"Alder", "Hunter"}, {"Aldor", "Hunter"}, ComponentType::SHAFT, kNone, kNone, {},
       "distinct: manufacturer_mismatch"},
  });
}

TEST(CompareCatalogNames, KindsThatDifferDecideFirst) {
  // The spines differ, so with equal kinds this pair would end as a specification mismatch.
  // Getting the component type reason alone shows that the kinds are looked at first. The expected
  // text stays empty because the test calls run directly and does not read it.
  const Comparison same{{"Alder", "Hunter"}, {"Alder", "Hunter"}, ComponentType::SHAFT,
                        spine(400), spine(500), {ManufacturerAlias("x", "y", "z")}, ""};
  for (const ComponentType other : vxl_shared::core::enums::all()) {
    if (other == ComponentType::SHAFT) continue;
    SCOPED_TRACE(std::string(vxl_shared::core::enums::value(other)));
    EXPECT_EQ(describe(run(same, other)), "distinct: component_type_mismatch");
  }
}

TEST(CompareCatalogNames, StepsInOrder) {
  // Without a fit size the key is left out altogether, which is not the same as a key that holds
  // null.
  const auto point = [](ns::SpecificationValue weight, std::optional<ns::SpecificationValue> fit) {
    Specification s{{"weight_gr", std::move(weight)}};
    if (fit) s.emplace("fit_size", std::move(*fit));
    return s;
  };
  // The rows fix the order: manufacturer, specification values, then model names. With weights 100
  // and 125 and a fit size on one side only, the mismatch is reported and the missing field is
  // not. Only the complete manufacturer name is taken off a model, so "Alder Hunter" under "Alder
  // Co" keeps its first token. One generic word is removed at most: "Blaze Vanes Vanes" still
  // leaves "blaze vanes".
  expect_results({
      {{"", "Hunter"}, {"", "Hunter"}, ComponentType::NOCK, kNone, kNone, {}, "distinct: manufacturer_mismatch"},
      {{" \t", "Hunter"}, {"\u3000", "Hunter"}, ComponentType::NOCK, kNone, kNone, {},
       "distinct: manufacturer_mismatch"},
      {{"--", "Hunter"}, {"--", "Hunter"}, ComponentType::NOCK, kNone, kNone, {}, "distinct: manufacturer_mismatch"},
      {{"Alder", "Hunter"}, {"--", "Hunter"}, ComponentType::NOCK, kNone, kNone,
       {ManufacturerAlias("Alder", "--", "punctuation only")}, "distinct: manufacturer_mismatch"},
      // A specification mismatch wins over model names without tokens.
      {{"Alder", ""}, {"Alder", "--"}, ComponentType::SHAFT, spine(400), spine(500), {},
       "distinct: specification_mismatch"},
      // And over an incomplete context: the fit size is missing on one side.
      {{"Alder", "Hunter"}, {"Alder", "Hunter"}, ComponentType::POINT, point(100, std::nullopt),
       point(125, "8-32"), {}, "distinct: specification_mismatch"},
      {{"Alder", "+/-"}, {"Alder", "Hunter"}, ComponentType::NOCK, kNone, kNone, {}, "distinct: model_name_distinct"},
      {{"Alder", "Hunter"}, {"Alder", "\u00a9 \u00ae !"}, ComponentType::NOCK, kNone, kNone, {},
       "distinct: model_name_distinct"},
      {{"Alder", "+"}, {"Alder", "+"}, ComponentType::NOCK, kNone, kNone, {}, "distinct: model_name_distinct"},
      // A nock has no identity fields: missing specifications change nothing.
      {{"Alder", "Hunter"}, {"Alder", "hunter"}, ComponentType::NOCK, Specification{}, kNone, {},
       "likely: exact_normalized_names"},
      {{"Alder", "Pro-Line"}, {"Alder", "Pro Line"}, ComponentType::NOCK, kNone, kNone, {},
       "likely: exact_normalized_names"},
      {{"Alder", "Stra\u00dfe"}, {"ALDER", "STRASSE"}, ComponentType::NOCK, kNone, kNone, {},
       "likely: exact_normalized_names"},
      {{"Alder", "Hunter 2.5"}, {"Alder", "Hunter 25"}, ComponentType::NOCK, kNone, kNone, {},
       "distinct: model_name_distinct"},
      // The manufacturer's name in front of a model, on either side.
      {{"Alder", "Hunter"}, {"Alder", "Alder Hunter"}, ComponentType::NOCK, kNone, kNone, {},
       "likely: model_manufacturer_prefix"},
      {{"Alder Co", "Alder Co Hunter"}, {"Alder Co", "Hunter"}, ComponentType::SHAFT, spine(400), spine(400), {},
       "likely: model_manufacturer_prefix"},
      {{"Alder Co", "Alder Hunter"}, {"Alder Co", "Hunter"}, ComponentType::NOCK, kNone, kNone, {},
       "distinct: model_name_distinct"},
      // An empty remainder never counts.
      {{"Alder", "Alder"}, {"Alder", "Alder"}, ComponentType::NOCK, kNone, kNone, {}, "likely: exact_normalized_names"},
      {{"Alder", "Alder"}, {"Alder", "Hunter"}, ComponentType::NOCK, kNone, kNone, {}, "distinct: model_name_distinct"},
      // The generic product word, either side, only for fletching and only last.
      {{"Alder", "Blaze"}, {"Alder", "Blaze Vanes"}, ComponentType::FLETCHING, kNone, kNone, {},
       "possible: specification_context_incomplete generic_product_suffix"},
      {{"Alder", "Blaze Vanes"}, {"Alder", "Blaze"}, ComponentType::POINT, kNone, kNone, {},
       "distinct: model_name_distinct"},
      {{"Alder", "Vanes Blaze"}, {"Alder", "Blaze"}, ComponentType::FLETCHING, kNone, kNone, {},
       "distinct: model_name_distinct"},
      {{"Alder", "Blaze Vanes Vanes"}, {"Alder", "Blaze"}, ComponentType::FLETCHING, kNone, kNone, {},
       "distinct: model_name_distinct"},
      // Spelling: one token, one edit, the left token measured.
      {{"Alder", "Arrow Max"}, {"Alder", "Arow Max"}, ComponentType::SHAFT, spine(400), spine(400), {},
       "possible: possible_model_spelling"},
      {{"Alder", "Hunter"}, {"Alder", "Huntr"}, ComponentType::NOCK, kNone, kNone, {},
       "possible: possible_model_spelling"},
      {{"Alder", "Hunter Elite"}, {"Alder", "Huntre Elite"}, ComponentType::NOCK, kNone, kNone, {},
       "distinct: model_name_distinct"},
      {{"Alder", "Hunter Elite"}, {"Alder", "Huntr Elit"}, ComponentType::NOCK, kNone, kNone, {},
       "distinct: model_name_distinct"},
      {{"Alder", "Hunter Elite"}, {"Alder", "Huntr"}, ComponentType::NOCK, kNone, kNone, {},
       "distinct: model_name_distinct"},
      {{"Alder", "TX500A"}, {"Alder", "TX500B"}, ComponentType::NOCK, kNone, kNone, {},
       "distinct: model_name_distinct"},
      {{"Alder", "Carbon Max"}, {"Alder", "Carbin Max"}, ComponentType::NOCK, kNone, kNone, {},
       "distinct: model_name_distinct"},
      // A distinct result carries neither the alias nor the incompleteness.
      {{"Alder", "Hunter"}, {"Alder Co", "Target"}, ComponentType::SHAFT, kNone, kNone,
       {ManufacturerAlias("Alder", "Alder Co", "same company")}, "distinct: model_name_distinct"},
  });
}

TEST(CompareCatalogNames, SpecificationValuesAsGiven) {
  using ns::SpecificationValue;
  // NaN reaches the comparison as an ordinary value on both sides, so the field is present and
  // unequal, a mismatch and not an incomplete context.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Thirty digits do not fit into 64 bits. The differing case below changes only the last digit,
  // which a conversion to double would lose.
  const auto big = ::core::utils::bigint::BigInt::from_decimal_digits("123456789012345678901234567890");
  struct Case {
    const char* what;
    SpecificationValue a;
    SpecificationValue b;
    bool equal;
  };
  // 9007199254740993 is 2^53 + 1; turned into a double it would round to 9007199254740992 and look
  // equal, so integer and float have to be compared exactly. Likewise 400.00000000000006 is the
  // next double above 400 and must not be rounded away.
  const std::vector<Case> cases = {
      {"an integer and the same float", 400, 400.0, true},
      {"2.5 and 2.50 as numbers", 2.5, 2.50, true},
      {"an integer beyond a double's precision", std::int64_t{9007199254740993}, 9007199254740992.0, false},
      {"an integer a double holds", std::int64_t{9007199254740992}, 9007199254740992.0, true},
      {"a float a hair from an integer", 400, 400.00000000000006, false},
      {"integers beyond 64 bits", big, big, true},
      {"integers beyond 64 bits that differ", big, ::core::utils::bigint::BigInt::from_decimal_digits("123456789012345678901234567891"), false},
      {"NaN equals nothing, not even NaN", nan, nan, false},
      {"text never equals a number", "400", 400, false},
      {"text as given: 2.5 and 2.50 differ", "2.5", "2.50", false},
      {"text is not trimmed", "8-32", "8-32 ", false},
      {"text is not case-folded", "Small", "small", false},
      {"text by code points, not normalised", "\u00c5", "A\u030a", false},
      {"equal text", "8-32", "8-32", true},
      {"null equals null", nullptr, nullptr, true},
      {"null is not zero", nullptr, 0, false},
      {"null is not empty text", nullptr, "", false},
      {"a negative zero equals zero", -0.0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Checks the equality of the values by itself first; the comparison of whole entries after it
    // then has to reach the matching decision through the same values.
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(describe(ns::compare_catalog_names("Alder", "Hunter", ComponentType::SHAFT, "Alder", "Hunter",
                                                 ComponentType::SHAFT,
                                                 {.specification_a = spine(c.a), .specification_b = spine(c.b)})),
              c.equal ? "likely: exact_normalized_names" : "distinct: specification_mismatch");
  }
}

TEST(CompareCatalogNames, SpecificationContext) {
  // Names, manufacturers and kind are the same on both sides, so the two specifications alone
  // decide the result.
  const auto compare = [](ComponentType kind, std::optional<Specification> a, std::optional<Specification> b) {
    return describe(ns::compare_catalog_names("Alder", "Hunter", kind, "Alder", "Hunter", kind,
                                              {.specification_a = std::move(a), .specification_b = std::move(b)}));
  };
  const std::string likely = "likely: exact_normalized_names";
  const std::string incomplete = "possible: specification_context_incomplete exact_normalized_names";
  // Both fields count for a wrap, so the cases below can leave one out or change one while the
  // other still matches.
  const Specification wrap{{"width", 1.0}, {"length_in", 4.0}};
  // Fields that are no identity fields of the kind are ignored.
  EXPECT_EQ(compare(ComponentType::SHAFT, Specification{{"spine", 400}, {"colour", "red"}},
                    Specification{{"spine", 400}, {"colour", "blue"}}),
            likely);
  // Equal colours do not stand in for the spine that a shaft needs, so the context stays
  // incomplete.
  EXPECT_EQ(compare(ComponentType::SHAFT, Specification{{"colour", "red"}}, Specification{{"colour", "red"}}),
            incomplete);
  EXPECT_EQ(compare(ComponentType::WRAP, wrap, wrap), likely);
  // The widths 1.0 and 1 agree, so no mismatch is found and the missing length decides.
  EXPECT_EQ(compare(ComponentType::WRAP, wrap, Specification{{"width", 1}}), incomplete);
  // Both fields are present here, and 4.0 against 4.5 is a difference, which rules the pair out
  // instead of weakening it.
  EXPECT_EQ(compare(ComponentType::WRAP, wrap, Specification{{"width", 1}, {"length_in", 4.5}}),
            "distinct: specification_mismatch");
  // One side absent, the other present.
  EXPECT_EQ(compare(ComponentType::WRAP, wrap, std::nullopt), incomplete);
  // Repeats the case with the sides exchanged, since a check of the first specification alone
  // would pass the line above.
  EXPECT_EQ(compare(ComponentType::WRAP, std::nullopt, wrap), incomplete);
  // The natural identity fields of the kind decide which fields count.
  const Specification adapter{{"shaft", "ax"}, {"weight_gr", 10}, {"fit_size", nullptr}};
  // The fit size is null on both sides and still counts as given; only a missing key makes the
  // context incomplete.
  EXPECT_EQ(compare(ComponentType::POINT_ADAPTER, adapter, adapter), likely);
  // For a point the shaft field is not needed and is passed over.
  EXPECT_EQ(compare(ComponentType::POINT, adapter, adapter), likely);
  // The weight is missing on one side and the result stays likely, so a nock collar does not count
  // the weight.
  EXPECT_EQ(compare(ComponentType::NOCK_COLLAR, adapter, Specification{{"shaft", "ax"}, {"fit_size", nullptr}}),
            likely);
  // Fletching needs the weight alone, and the integer 10 equals 10.0.
  EXPECT_EQ(compare(ComponentType::FLETCHING, adapter, Specification{{"weight_gr", 10.0}}), likely);
  // The same two specifications as for the nock collar, but a point adapter does count the weight,
  // so its absence shows.
  EXPECT_EQ(compare(ComponentType::POINT_ADAPTER, adapter, Specification{{"shaft", "ax"}, {"fit_size", nullptr}}),
            incomplete);
}

TEST(CompareCatalogNames, Aliases) {
  // A nock has no identity fields and both models are Hunter, which leaves the manufacturers and
  // the aliases as the only things that can change the result.
  const auto compare = [](const char* a, const char* b, std::vector<ManufacturerAlias> aliases) {
    return describe(ns::compare_catalog_names(a, "Hunter", ComponentType::NOCK, b, "Hunter", ComponentType::NOCK,
                                              {.manufacturer_aliases = std::move(aliases)}));
  };
  const std::string aliased = "likely: curated_manufacturer_alias exact_normalized_names";
  const std::string mismatch = "distinct: manufacturer_mismatch";
  const ManufacturerAlias ab("Alder", "Birch", "merger");
  const ManufacturerAlias bc("Birch", "Cedar", "merger");
  // Symmetric, either order of the names.
  EXPECT_EQ(compare("Alder", "Birch", {ab}), aliased);
  // The alias holds the names in one order only, so this call depends on the lookup trying both.
  EXPECT_EQ(compare("Birch", "Alder", {ab}), aliased);
  // Compared after normalisation, on both sides.
  EXPECT_EQ(compare("ALDER, Inc.", "birch", {ManufacturerAlias(" alder inc ", "BIRCH!", "merger")}), aliased);
  // The sharp s folds to ss in the manufacturer's name just as the alias text folds to lower case,
  // and both end as the token strasse.
  EXPECT_EQ(compare("Stra\u00dfe", "Birch", {ManufacturerAlias("STRASSE", "Birch", "merger")}), aliased);
  // Never chained.
  EXPECT_EQ(compare("Alder", "Cedar", {ab, bc}), mismatch);
  // Birch to Cedar works with the same list, so the mismatch just above comes from the missing
  // direct alias and not from the second alias being overlooked.
  EXPECT_EQ(compare("Birch", "Cedar", {ab, bc}), aliased);
  // Names equal by tokens match without the alias.
  EXPECT_EQ(compare("Alder", "ALDER", {ManufacturerAlias("Alder", "Alder", "same")}), "likely: exact_normalized_names");
  // An alias whose names normalise alike relates nothing else.
  EXPECT_EQ(compare("Alder", "Birch", {ManufacturerAlias("Alder", "ALDER.", "same")}), mismatch);
  // An alias to a name without tokens never matches a name with them.
  EXPECT_EQ(compare("Alder", "Birch", {ManufacturerAlias("Alder", "--", "x"), ManufacturerAlias("--", "Birch", "x")}),
            mismatch);
  // Tokens, not text: "Alder Co" is no alias of "AlderCo".
  EXPECT_EQ(compare("AlderCo", "Birch", {ManufacturerAlias("Alder Co", "Birch", "merger")}), mismatch);
  // The plain case without aliases, which shows that the matches above rest on the alias.
  EXPECT_EQ(compare("Alder", "Birch", {}), mismatch);
}

// ---------------------------------------------------------------------------
// The values

TEST(ManufacturerAliasValue, RefusesBlankFields) {
  // Blank is meant in the Unicode sense: the ideographic space, the no-break space, the line
  // separator and U+001C count as well, which a test for ASCII spaces alone would miss.
  const std::vector<std::string> blanks = {"", " ", "\t\n", "\u3000", "\u001c", "\u00a0\u2028"};
  for (const auto& blank : blanks) {
    // The index chooses which one of the three fields is blank while the other two stay valid, so
    // each field is shown to be refused by itself.
    for (int field = 0; field < 3; ++field) {
      SCOPED_TRACE("field " + std::to_string(field) + ": \"" + blank + "\"");
      // A try block is used in place of EXPECT_THROW because the text and the type name of the
      // error are checked too. An exception of another type leaves the block and fails the test.
      try {
        ManufacturerAlias(field == 0 ? blank : "Alder", field == 1 ? blank : "Birch", field == 2 ? blank : "merger");
        // Reached only when the constructor has not thrown.
        ADD_FAILURE() << "created";
      } catch (const ::core::utils::ValueError& e) {
        // The message is the same whichever field is blank, so it does not tell the caller which
        // one to correct.
        EXPECT_STREQ(e.what(), "Manufacturer aliases require names and evidence");
        EXPECT_STREQ(e.type_name(), "ValueError");
      }
    }
  }
  // A zero-width space is no whitespace; punctuation is text.
  EXPECT_NO_THROW(ManufacturerAlias("\u200b", "-", "."));
}

TEST(ManufacturerAliasValue, KeepsTheTextsAndCompares) {
  // The spaces around the texts must survive: the check for blank fields and the later matching by
  // tokens do not change what is stored.
  const ManufacturerAlias alias("  Alder ", "BIRCH co.", " merger\n");
  EXPECT_EQ(alias.name_a(), "  Alder ");
  EXPECT_EQ(alias.name_b(), "BIRCH co.");
  EXPECT_EQ(alias.evidence(), " merger\n");
  EXPECT_EQ(alias, ManufacturerAlias("  Alder ", "BIRCH co.", " merger\n"));
  // Equality goes by field, so exchanged names make a different value, although such an alias
  // relates the same two manufacturers in a comparison.
  EXPECT_NE(alias, ManufacturerAlias("BIRCH co.", "  Alder ", " merger\n"));
  EXPECT_NE(alias, ManufacturerAlias("  Alder ", "BIRCH co.", "merger"));
  // Equal aliases must give equal hashes, or a hashed container could hold the same alias twice.
  // Different hashes for different aliases are not required.
  EXPECT_EQ(std::hash<ManufacturerAlias>{}(alias),
            std::hash<ManufacturerAlias>{}(ManufacturerAlias("  Alder ", "BIRCH co.", " merger\n")));
}

TEST(NameComparisonResultValue, EqualityHashAndTexts) {
  // A shaft without specifications is chosen because its result carries two reasons, which the
  // check of their order below needs.
  const auto a = ns::compare_catalog_names("Alder", "Hunter", ComponentType::SHAFT, "Alder", "hunter",
                                           ComponentType::SHAFT);
  // Other spellings of the same names must give an equal result, since version, classification and
  // reasons are what a result is compared by.
  const auto b = ns::compare_catalog_names("ALDER", "HUNTER", ComponentType::SHAFT, "alder", "Hunter",
                                           ComponentType::SHAFT);
  EXPECT_EQ(a.contract_version(), ns::NAME_COMPARISON_CONTRACT_VERSION);
  EXPECT_EQ(ns::NAME_COMPARISON_CONTRACT_VERSION, 1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, NameComparisonResult(1, C::POSSIBLE, {R::SPECIFICATION_CONTEXT_INCOMPLETE, R::EXACT_NORMALIZED_NAMES}));
  // The order of the reasons counts.
  EXPECT_NE(a, NameComparisonResult(1, C::POSSIBLE, {R::EXACT_NORMALIZED_NAMES, R::SPECIFICATION_CONTEXT_INCOMPLETE}));
  // This line changes the version alone and the next one the classification alone, so neither can
  // be left out of the equality unnoticed.
  EXPECT_NE(a, NameComparisonResult(2, C::POSSIBLE, {R::SPECIFICATION_CONTEXT_INCOMPLETE, R::EXACT_NORMALIZED_NAMES}));
  EXPECT_NE(a, NameComparisonResult(1, C::LIKELY, {R::SPECIFICATION_CONTEXT_INCOMPLETE, R::EXACT_NORMALIZED_NAMES}));
  // As a key.
  std::unordered_set<NameComparisonResult> seen{a, b};
  // These two differ from each other only in the reason. With a and b merged into one key, the set
  // holds three entries; four would mean that equal results were kept apart.
  seen.insert(NameComparisonResult(1, C::DISTINCT, {R::MODEL_NAME_DISTINCT}));
  seen.insert(NameComparisonResult(1, C::DISTINCT, {R::MANUFACTURER_MISMATCH}));
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(std::hash<NameComparisonResult>{}(a), std::hash<NameComparisonResult>{}(b));

  namespace validation = ::core::utils::validation;
  // Listed in the order in which enum_at counts the members, so moving a member fails here as well
  // as renaming its text.
  const std::vector<std::string_view> reasons = {
      "exact_normalized_names", "model_manufacturer_prefix", "curated_manufacturer_alias", "possible_model_spelling",
      "generic_product_suffix", "component_type_mismatch", "manufacturer_mismatch", "model_name_distinct",
      "specification_mismatch", "specification_context_incomplete"};
  // The sizes must agree before the loop, which uses one index for both lists. A new reason
  // without a text in this list stops the test at this point.
  ASSERT_EQ(validation::str_enum_traits<R>::members.size(), reasons.size());
  for (std::size_t i = 0; i < reasons.size(); ++i) EXPECT_EQ(ns::value(validation::enum_at<R>(i)), reasons[i]);
  EXPECT_EQ(ns::value(C::LIKELY), "likely");
  EXPECT_EQ(ns::value(C::POSSIBLE), "possible");
  EXPECT_EQ(ns::value(C::DISTINCT), "distinct");
}

}  // namespace
