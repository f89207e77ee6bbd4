/*
 * Checks canonical JSON texts and their SHA-256 digests against what Python produces for the same
 * values. A case is built into a Value, run through the plain and the measurement functions, and
 * reduced to a Forms pair, which is compared with the pair read from the recorded expectation.
 * Hand-written tests pin properties of digests, sets, keys and nesting. The live tests run the
 * generator script under Python 3.11, one on a seeded random corpus and one to regenerate the
 * committed fixtures, and they skip when no interpreter is found.
 */
#include "vxl_shared/core/tools/canonical_json_hash.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "core/platform/sha256.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"
#include "core/utils/validation.hpp"
#include "vxl_shared/core/enums.hpp"
#include "support/child_process.hpp"
#include "support/python311.hpp"
#include "support/scratch_dir.hpp"
#include "vxl_shared/core/measurements.hpp"
#include "vxl_shared/core/shared_values_fixture.hpp"

namespace {

namespace value = core::utils::value;
namespace fx = vxl_test::shared_values;
namespace json = fx::json;
namespace cj = vxl_shared::core::tools;
using value::Value;

// Actual and expected outcomes are both reduced to this shape, so a refusal is compared the same
// way as a success. The second field can hold an error text too, when the text could be made but
// hashing it threw.
struct Forms {
  std::string text_or_error;  // the text, or "<Type>: <message>"
  std::string sha256;         // hex of the digest; empty when none
};

// Must give the same layout that expected_forms assembles from the fixture's error and message
// entries, or matching refusals would compare as different.
std::string error_text(const core::utils::Error& e) { return std::string(e.type_name()) + ": " + e.message(); }

// The comparison's TypeError names the operands in the order the sort met
// them; only its kind is compared.
std::string comparable(std::string outcome) {
  // With position 0, rfind tests only for a prefix. Whatever follows it, the operand types
  // included, is dropped; other outcomes pass through whole.
  if (outcome.rfind("TypeError: '<' not supported", 0) == 0) return "TypeError: '<' not supported";
  return outcome;
}

// Calls str and hash in separate try blocks, because a value can have a text and still be refused
// a digest. Only core::utils::Error becomes text; another exception type escapes and fails the
// test.
template <class Str, class Hash>
Forms forms_of(const Value& v, Str str, Hash hash) {
  Forms f;
  try {
    f.text_or_error = str(v);
  } catch (const core::utils::Error& e) {
    f.text_or_error = error_text(e);
    // Once the text is refused, no hash is tried and sha256 stays empty, just as expected_forms
    // leaves it for an entry with an error and no text.
    return f;
  }
  try {
    f.sha256 = fx::to_hex(hash(v));
  } catch (const core::utils::Error& e) {
    f.sha256 = error_text(e);
  }
  return f;
}

// Reads three shapes of entry. An error without a text means that no text could be made; a text
// with an error means that only the digest was refused, so the error goes into sha256; a text with
// a sha256 is a full success. An entry must hold a text or an error, since the text is otherwise
// dereferenced untested.
Forms expected_forms(const json::Value& e) {
  Forms f;
  const json::Value* text = e.find("text");
  if (e.find("error") && !text) {
    f.text_or_error = e.find("error")->as_string() + ": " + e.find("message")->as_string();
    return f;
  }
  f.text_or_error = text->as_string();
  f.sha256 = e.find("error") ? e.find("error")->as_string() + ": " + e.find("message")->as_string()
                             : e.find("sha256")->as_string();
  return f;
}

// Runs one value down both paths. The EXPECT macros let a single case report a plain and a
// measurement mismatch together.
void expect_forms(const Value& v, const json::Value& expect) {
  const Forms plain = forms_of(v, cj::canonical_json_str, cj::canonical_json_hash);
  const Forms want_plain = expected_forms(*expect.find("plain"));
  EXPECT_EQ(comparable(plain.text_or_error), comparable(want_plain.text_or_error));
  EXPECT_EQ(plain.sha256, want_plain.sha256);
  const Forms measured = forms_of(v, cj::canonical_measurement_json_str, cj::canonical_measurement_json_hash);
  const Forms want_measured = expected_forms(*expect.find("measurement"));
  EXPECT_EQ(comparable(measured.text_or_error), comparable(want_measured.text_or_error));
  EXPECT_EQ(measured.sha256, want_measured.sha256);
}

TEST(CanonicalJsonFixtures, TextsAndDigestsMatchPythonJsonAndHashlib) {
  const auto& cases = fx::fixtures().find("canonical")->as_array();
  // Stops on a truncated or misread fixture list, over which the loop would pass while checking
  // next to nothing.
  ASSERT_GT(cases.size(), 80u);
  for (const auto& c : cases) {
    // Failures are reported at lines inside expect_forms, so the trace is what tells which value
    // was being tested.
    SCOPED_TRACE(fx::show(*c.find("value")));
    expect_forms(fx::build(*c.find("value")), *c.find("expect"));
  }
}

// A digest is a string of 32 raw bytes, not 64 hex characters, hence the to_hex before it meets
// sha256_hex. The keys go in as b, a and must come out as a, b, with no spaces between tokens.
TEST(CanonicalJson, DigestsAreRawThirtyTwoBytes) {
  const Value v = Value::dict(value::Dict{{Value("b"), Value(1)}, {Value("a"), Value::list({Value(1.5), Value(), Value(true)})}});
  EXPECT_EQ(cj::canonical_json_str(v), R"({"a":[1.5,null,true],"b":1})");
  EXPECT_EQ(cj::canonical_json_bytes(v), cj::canonical_json_str(v));
  const std::string digest = cj::canonical_json_hash(v);
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_EQ(digest, cj::sha256_bytes(cj::canonical_json_bytes(v)));
  EXPECT_EQ(fx::to_hex(digest), core::platform::sha256_hex(R"({"a":[1.5,null,true],"b":1})"));
  EXPECT_EQ(cj::canonical_measurement_json_hash(v).size(), 32u);
  EXPECT_EQ(fx::to_hex(cj::sha256_bytes("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The keys are an integer, a bool, an enum member and None, and each must turn into a text key. On
// the value side a set becomes a sorted list, bytes become base64 and a tuple becomes a list.
TEST(CanonicalJson, ToJsonableIsValueInValueOut) {
  namespace m = vxl_shared::core::measurements;
  const Value v = Value::dict(value::Dict{
      {Value(10), Value::set(value::Set{Value(3), Value(1), Value(2)})},
      {Value(true), Value::bytes(std::string("\xff\xfe\x00", 3))},
      {m::to_value(m::MeasurementKind::GPI), m::to_value(m::MeasurementKind::LENGTH_IN)},
      {Value(), Value::tuple({Value(1.5)})}});
  const Value j = cj::to_jsonable(v);
  const value::Dict& d = j.as_dict();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(value::repr(*d.find("10")), "[1, 2, 3]");
  EXPECT_EQ(d.find("True")->as_text(), "//4A");
  EXPECT_EQ(d.find("MeasurementKind.GPI")->as_text(), "length_in");
  EXPECT_EQ(value::repr(*d.find("None")), "[1.5]");
  // The argument is unchanged and shared values pass through as they are.
  EXPECT_EQ(v.as_dict().size(), 4u);
  EXPECT_TRUE(v.as_dict().find(Value(10))->is_set());
}

// The elements are a text, an integer, a frozenset and a tuple, and the inner frozenset is filled
// in two orders as well. The output order must therefore be settled at both levels for the texts
// to agree.
TEST(CanonicalJson, EqualSetsGiveOneTextWhateverTheirInsertionOrder) {
  const Value a = Value::set(value::Set{Value("b"), Value(2), Value::frozenset(value::Set{Value(1), Value(2)}),
                                        Value::tuple({Value("x"), Value(1)})});
  const Value b = Value::set(value::Set{Value::tuple({Value("x"), Value(1)}), Value::frozenset(value::Set{Value(2), Value(1)}),
                                        Value(2), Value("b")});
  // The comparisons below mean something only for equal sets, so an inequality ends the test here.
  ASSERT_TRUE(a == b);
  EXPECT_EQ(cj::canonical_json_str(a), cj::canonical_json_str(b));
  EXPECT_EQ(cj::canonical_measurement_json_str(a), cj::canonical_measurement_json_str(b));
  EXPECT_EQ(value::repr(cj::to_jsonable(a)), value::repr(cj::to_jsonable(b)));
  EXPECT_EQ(value::repr(cj::canonicalize_measurement_fields(a)), value::repr(cj::canonicalize_measurement_fields(b)));
}

// The integer 1 and the text "1" are distinct dict keys but share one JSON key text, so merging
// them would silently lose an entry.
TEST(CanonicalJson, KeysOfOneTextAreRefusedNotMerged) {
  const Value one = Value::dict(value::Dict{{Value(1), Value("int")}, {Value("1"), Value("str")}});
  // The list deduces a single pointer type, so both functions must keep the same signature for
  // this loop to compile.
  for (auto* f : {&cj::to_jsonable, &cj::canonicalize_measurement_fields}) {
    try {
      (*f)(one);
      // Reached only when nothing was thrown. FAIL returns from the test, so the second function
      // is not tried after the first one merges.
      FAIL() << "merged";
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), "duplicate key text in mapping: '1'");
    }
  }
  // Text keys never collide: JSON-born data is unchanged.
  const Value text_keys = Value::dict(value::Dict{{Value("1"), Value(1)}, {Value("True"), Value(2)}});
  EXPECT_EQ(cj::canonical_measurement_json_str(text_keys), R"({"1":1,"True":2})");
}

TEST(CanonicalJson, NestingBeyondTheRecursionLimitIsRefused) {
  Value v = Value::set(value::Set{Value(1)});
  // Each pass wraps the previous value in one more tuple, giving 1200 levels above the set, where
  // Python's default recursion limit is 1000. The depth must end in a RecursionError instead of
  // exhausting the native stack.
  for (int i = 0; i < 1200; ++i) v = Value::tuple({v});
  EXPECT_THROW(cj::to_jsonable(v), core::utils::RecursionError);
  EXPECT_THROW(cj::canonicalize_measurement_fields(v), core::utils::RecursionError);
}

// The generator's contracts.
namespace vr = core::utils::validation;
using vxl_shared::core::enums::ComponentType;

// Nested below Spec::inner, so that dumping has to descend into a model held by a model. Both
// fields default to None, so an empty mapping validates.
struct Inner : vr::Model<Inner> {
  static constexpr std::string_view model_name = "Inner";
  std::optional<double> gpi;
  std::optional<std::string> note;
  static constexpr auto fields() {
    return std::tuple{vr::field("gpi", &Inner::gpi).default_none(), vr::field("note", &Inner::note).default_none()};
  }
};

// Mixes an enum, measurements, an aliased name, a uuid, a datetime, a nested model and a list in
// one dump. Every field has a default, so a case may name just the fields it is about.
struct Spec : vr::Model<Spec> {
  static constexpr std::string_view model_name = "Spec";
  ComponentType kind = ComponentType::SHAFT;
  std::optional<double> length_in;
  std::optional<double> weight_gr;
  std::optional<std::string> maker_name;
  std::optional<value::Uuid> uid;
  std::optional<value::DateTime> at;
  std::optional<Inner> inner;
  std::vector<std::string> tags;
  static constexpr auto fields() {
    return std::tuple{vr::field("kind", &Spec::kind).default_value(ComponentType::SHAFT),
                      vr::field("length_in", &Spec::length_in).default_none(),
                      vr::field("weight_gr", &Spec::weight_gr).default_value(std::optional<double>(12.5)),
                      vr::field("maker_name", &Spec::maker_name).with_alias("makerName").default_none(),
                      vr::field("uid", &Spec::uid).default_none(),
                      vr::field("at", &Spec::at).default_none(),
                      vr::field("inner", &Spec::inner).default_none(),
                      vr::field("tags", &Spec::tags).default_empty()};
  }
};

// Wraps the validated model as a shared Object, so the canonical functions receive a live model
// and not a ready-made dict. A validation error is not caught here and would fail the calling
// test.
Value contract(const json::Value& input) {
  return Value(std::shared_ptr<const value::Object>(std::make_shared<Spec>(Spec::model_validate(fx::build(input)))));
}

TEST(CanonicalJsonFixtures, ContractsDumpAsPydanticDoesOnEachPath) {
  const auto& cases = fx::fixtures().find("contracts")->as_array();
  ASSERT_GE(cases.size(), 8u);
  for (const auto& c : cases) {
    SCOPED_TRACE(fx::show(*c.find("input")));
    const json::Value& input = *c.find("input");
    Value v;
    // A case tagged "wrapped" carries the model's input as its second element. The model then sits
    // in a list inside a dict, beside a measurement copied out of it, so models must also be
    // handled below the top level.
    if (input.as_array().at(0).as_string() == "wrapped") {
      const Value spec = contract(input.as_array().at(1));
      v = Value::dict(value::Dict{{Value("items"), Value::list({spec})},
                                  {Value("length_in"), *spec.as_object().get_attribute("length_in")},
                                  {Value("n"), Value(1)}});
    } else {
      v = contract(input);
    }
    expect_forms(v, *c.find("expect"));
    // Both conversions return values, so they are serialised to be comparable with the recorded
    // text. This checks the intermediate step on its own, apart from the final texts tested above.
    EXPECT_EQ(cj::canonical_json_str(cj::to_jsonable(v)), c.find("to_jsonable")->as_string());
    EXPECT_EQ(cj::canonical_json_str(cj::canonicalize_measurement_fields(v)), c.find("fields")->as_string());
  }
}

// ---------------------------------------------------------------------------
// A seeded random corpus, compared with the generator's model over python3.11.
class Corpus {
 public:
  // A fixed seed makes a failing run repeatable with the same build.
  explicit Corpus(unsigned seed) : rng_(seed) {}

  // Returns a tagged description such as ["int", "5"], which both fx::build and the Python script
  // read. Past depth 3 the pick stays below 9, which cuts off the containers as well as datetime
  // and date, so containers nest at most four deep.
  json::Value value(int depth) {
    const int pick = depth > 3 ? below(9) : below(15);
    switch (pick) {
      case 0: return json::Array{"none"};
      case 1: return json::Array{"bool", below(2) == 1};
      case 2: return integer();
      case 3: return floating();
      case 4:
      case 5: return json::Array{"str", text()};
      case 6: return json::Array{"bytes", hex(below(7))};
      case 7: return enum_member();
      case 8: return json::Array{"uuid", hex(16)};
      case 9:
      case 10: return mapping(depth);
      case 11: return sequence(below(2) ? "list" : "tuple", depth);
      case 12: return set();
      // Years run over Python's own range of 1 to 9999, and days stop at 28 so that each month
      // accepts them. Microseconds are zero and the last entry is null in about two draws out of
      // three.
      case 13: return json::Array{"datetime", 1 + below(9999), 1 + below(12), 1 + below(28), below(24), below(60),
                                  below(60), below(3) ? 0 : below(1000000),
                                  below(3) ? json::Value() : json::Value((below(2) ? -1 : 1) * below(86400))};
      default: return json::Array{"date", 1 + below(9999), 1 + below(12), 1 + below(28)};
    }
  }

 private:
  // Uses the raw output modulo n, since the standard distributions may give different results in
  // different libraries. The slight bias is harmless here; n must be above zero.
  int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  json::Value enum_member() {
    static const char* kMembers[][2] = {{"ComponentType", "SHAFT"}, {"ComponentType", "NOCK_COLLAR"},
                                        {"MeasurementKind", "GPI"}, {"S", "shaft"}, {"M", "shaft"},
                                        {"I", "a"}, {"I", "b"}, {"P", "GPI"}};
    // The bound repeats the number of rows by hand, so an added row is not drawn until the bound
    // grows with it.
    const auto& m = kMembers[below(8)];
    return json::Array{"enum", std::string(m[0]), std::string(m[1])};
  }

  json::Value integer() {
    // One draw in four has up to 40 digits, far beyond 64 bits. The first digit is 1 to 9, which
    // rules out leading zeros and a negative zero, and the number travels as text so that no JSON
    // number reader can round it.
    if (below(4) == 0) {
      std::string digits = below(2) ? "-" : "";
      digits += std::to_string(1 + below(9));
      for (int i = below(40); i > 0; --i) digits += static_cast<char>('0' + below(10));
      return json::Array{"int", digits};
    }
    return json::Array{"int", std::to_string(below(2001) - 1000)};
  }

  json::Value floating() {
    static const char* kSpecial[] = {"7ff8000000000000", "7ff0000000000000", "fff0000000000000", "8000000000000000",
                                     "4341c37937e08000", "3ee4f8b588e368f1", "0000000000000001"};
    // Floats travel as the 16 hex digits of their bits, so no decimal conversion can alter them
    // between the two languages. One draw in five takes a fixed pattern from the table.
    if (below(5) == 0) return json::Array{"float", kSpecial[below(7)]};
    std::uint64_t bits = (static_cast<std::uint64_t>(rng_()) << 32) | rng_();
    if (below(2)) {  // an ordinary magnitude
      // Divides an integer from -1000000 to 999999 by a power of ten up to 10^7, for example
      // 123456 / 10^2 = 1234.56. Purely random bits would mostly give extremely large or small
      // numbers.
      const double d = static_cast<double>(static_cast<int>(rng_() % 2000000) - 1000000) / std::pow(10.0, below(8));
      bits = std::bit_cast<std::uint64_t>(d);
    }
    // An exponent of all ones marks an infinity or a NaN. The mask clears bit 52, the lowest
    // exponent bit, which makes the number finite, and it clears the sign bit too.
    if ((bits & 0x7ff0000000000000ull) == 0x7ff0000000000000ull) bits &= 0x7fefffffffffffffull;  // no NaN payloads
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
    return json::Array{"float", std::string(buf)};
  }

  std::string text() {
    static const char32_t kPool[] = {'a', 'Z', '0', ' ', '"', '\\', '/', '\n', '\t', 0x01, 0x1f, 0x7f, 0x80, 0xe9,
                                     0x3a3, 0x2028, 0xfeff, 0xffff, 0x1f600, 0x10ffff, 0x4e2d, '_', '.', '-'};
    std::string out;
    for (int i = below(8); i > 0; --i) core::utils::append_code_point(out, kPool[below(sizeof kPool / sizeof kPool[0])]);
    // Now and then a text ends in a lone surrogate, which Python refuses to encode as strict
    // UTF-8, so refusals get exercised too.
    if (below(40) == 0) core::utils::append_code_point(out, 0xdc80);
    return out;
  }

  // The argument counts bytes, not digits: 16 gives 32 digits, and 0 gives an empty string.
  std::string hex(int bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 2 * bytes; ++i) out += kDigits[below(16)];
    return out;
  }

  // Seven draws in ten are names. The rest are numbers and bools, so a mapping can mix keys that
  // Python cannot order, or keys that share a text, such as the integer 10 and the text "10".
  json::Value key() {
    static const char* kNames[] = {"gpi", "length_in", "weight_gr", "outer_diameter", "note", "name", "é", "b", "10", "9"};
    switch (below(10)) {
      case 0: return integer();
      case 1: return floating();
      case 2: return json::Array{"bool", below(2) == 1};
      default: return json::Array{"str", std::string(kNames[below(10)])};
    }
  }

  json::Value measurement() {
    static const char* kTexts[] = {"7.2", " 1_000.25 ", "-0.00004", "2.345", "abc", "1e3", "NaN"};
    switch (below(5)) {
      case 0: return json::Array{"str", std::string(kTexts[below(7)])};
      // Decimals draw from the first four texts only, while the str case draws from all seven, so
      // the order of the table matters.
      case 1: return json::Array{"decimal", std::string(kTexts[below(4)])};
      case 2: return json::Array{"int", std::to_string(below(100000) - 50000)};
      case 3: return json::Array{"none"};
      default: return floating();
    }
  }

  json::Value mapping(int depth) {
    json::Array pairs;
    // About one mapping in six mixes key types; the others have text keys only. Nothing keeps the
    // keys distinct, so a key may occur twice.
    const bool mixed = below(6) == 0;
    for (int i = below(5); i > 0; --i) {
      json::Value k = mixed ? key() : json::Value(json::Array{"str", std::string(i % 2 ? "gpi" : "note") + std::to_string(below(3))});
      if (!mixed && below(2)) k = json::Array{"str", std::string(below(2) ? "length_in" : "weight_gr")};
      // The tag is tested first because the second element is a text only for some tags; a bool
      // key holds a bool there.
      const bool is_measure = k.as_array().at(0).as_string() == "str" &&
                              vxl_shared::core::measurements::measurement_kind_for_field(k.as_array().at(1).as_string());
      // A key with a measurement kind gets a measurement three times in four and an arbitrary
      // value otherwise, so unsuitable values under measurement names are covered too.
      pairs.push_back(json::Array{k, is_measure && below(4) ? measurement() : value(depth + 1)});
    }
    return json::Array{"dict", pairs};
  }

  json::Value sequence(const char* kind, int depth) {
    json::Array items;
    // Passing depth + 1 is what makes value() fall back to leaves; without it nothing would bound
    // the nesting.
    for (int i = below(5); i > 0; --i) items.push_back(value(depth + 1));
    return json::Array{kind, items};
  }

  json::Value set() {
    json::Array items;
    // Elements are integers and texts only, since Python accepts no unhashable member such as a
    // list or a dict in a set.
    for (int i = below(5); i > 0; --i) items.push_back(below(2) ? integer() : json::Value(json::Array{"str", text()}));
    return json::Array{below(2) ? "set" : "frozenset", items};
  }

  std::mt19937 rng_;
};

TEST(CanonicalJsonLive, RandomCorpusMatchesPython) {
  const auto& python = vxl_test::find_python311();
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  Corpus corpus(20261226);
  json::Array descriptions;
  for (int i = 0; i < 400; ++i) descriptions.push_back(corpus.value(0));
  test_support::ScratchDir dir;
  const std::string input = dir.path("corpus.json");
  {
    // The enclosing block closes the stream, so the corpus is flushed to disk before the child
    // process opens it.
    std::ofstream out(input, std::ios::binary);
    out << json::dump_compact(descriptions);
  }
  const std::string generator = (std::filesystem::path(VXL_SOURCE_DIR) / "tools" / "gen_shared_values_fixtures.py").string();
  const auto r = vxl_test::run_process(python.program, {generator, "--canonical", input});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  const json::Value expected = json::parse(r.out);
  ASSERT_EQ(expected.as_array().size(), descriptions.size());
  // HasFailure stays true once an expectation has failed, so the loop ends after the first value
  // that disagrees and does not print hundreds of reports.
  for (std::size_t i = 0; i < descriptions.size() && !::testing::Test::HasFailure(); ++i) {
    SCOPED_TRACE(fx::show(descriptions[i]));
    expect_forms(fx::build(descriptions[i]), expected.as_array()[i]);
  }
}

// Regenerates the fixtures into a scratch directory and compares whole files, so a generator
// change without refreshed fixtures fails here.
TEST(CanonicalJsonLive, CommittedFixturesAreWhatTheGeneratorWrites) {
  const auto& python = vxl_test::find_python311();
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  test_support::ScratchDir dir;
  const std::string output = dir.path("shared_values.json");
  const std::string generator = (std::filesystem::path(VXL_SOURCE_DIR) / "tools" / "gen_shared_values_fixtures.py").string();
  const auto r = vxl_test::run_process(python.program, {generator, output});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  // Comparing inside EXPECT_TRUE keeps both complete files out of the failure message, which
  // EXPECT_EQ would print.
  EXPECT_TRUE(fx::read_file(output) == fx::read_file(fx::fixture_path()))
      << "the committed fixtures differ from what " << generator << " writes now";
}

}  // namespace
