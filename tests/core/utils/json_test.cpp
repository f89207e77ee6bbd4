/*
 * JSON values are written in indented, compact and one-line form and parsed back, with Python's
 * json.dumps under sorted keys as the measure. A parameterised test sends awkward texts through
 * quote and the three forms, and a shared nested sample serves both the layout and the round-trip
 * tests. Malformed text must raise ValueError, while lone surrogates and duplicate keys are
 * accepted with a fixed result.
 */
#include "core/utils/json.hpp"

#include <gtest/gtest.h>

#include "core/utils/errors.hpp"

namespace json = core::utils::json;

namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  const char* quoted;
};

// The test framework finds this by argument-dependent lookup and prints the short name in place of
// the raw bytes of the case.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class JsonEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscape, SameEscapesInEveryForm) {
  const auto& c = GetParam();
  const std::string q = c.quoted;
  EXPECT_EQ(json::quote(c.text), q);
  json::Value doc(json::Object{{"k", json::Value(c.text)}});
  EXPECT_EQ(json::dump_compact(doc), "{\"k\":" + q + "}");
  EXPECT_EQ(json::dump_one_line(doc), "{\"k\": " + q + "}");
  EXPECT_EQ(json::dump_indented(doc), "{\n  \"k\": " + q + "\n}");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonEscape,
    ::testing::Values(
        EscapeCase{"e_acute", "\xC3\xA9", "\"\\u00e9\""},
        EscapeCase{"delete", "\x7F", "\"\\u007f\""},
        EscapeCase{"astral", "\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},
        EscapeCase{"lone_surrogate", "\xED\xA0\x80", "\"\\ud800\""},
        EscapeCase{"backslash_path", "C:\\Users\\a/b", "\"C:\\\\Users\\\\a/b\""},
        EscapeCase{"short_escapes", "\"\b\f\n\r\t\x01", "\"\\\"\\b\\f\\n\\r\\t\\u0001\""},
        EscapeCase{"printable_ascii", " ~", "\" ~\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys are out of order in both the outer and the inner object, so the expected texts also show
// that sorting reaches nested objects.
json::Value sample() {
  json::Object inner{{"z", json::Value(nullptr)}, {"a", json::Value(true)}};
  return json::Value(json::Object{
      {"b", json::Value(json::Array{json::Value(1), json::Value(std::move(inner))})},
      {"a", json::Value(json::Object{})},
      {"c", json::Value(json::Array{})},
      {"\xC3\xA9", json::Value("x")},
      {"Z", json::Value(-5)},
  });
}

TEST(JsonForms, MatchPythonDumps) {
  // json.dumps(d, indent=2 | separators=(',', ':') | default, sort_keys=True)
  EXPECT_EQ(json::dump_indented(sample()),
            "{\n  \"Z\": -5,\n  \"a\": {},\n  \"b\": [\n    1,\n    {\n      \"a\": true,\n"
            "      \"z\": null\n    }\n  ],\n  \"c\": [],\n  \"\\u00e9\": \"x\"\n}");
  EXPECT_EQ(json::dump_compact(sample()),
            "{\"Z\":-5,\"a\":{},\"b\":[1,{\"a\":true,\"z\":null}],\"c\":[],\"\\u00e9\":\"x\"}");
  EXPECT_EQ(json::dump_one_line(sample()),
            "{\"Z\": -5, \"a\": {}, \"b\": [1, {\"a\": true, \"z\": null}], \"c\": [], "
            "\"\\u00e9\": \"x\"}");
}

TEST(JsonParse, RoundTripsEveryForm) {
  for (const auto& text : {json::dump_indented(sample()), json::dump_compact(sample()),
                           json::dump_one_line(sample())}) {
    // The written texts have sorted keys and the sample was built unsorted, so equality must not
    // depend on the order of members.
    EXPECT_EQ(json::parse(text), sample());
  }
}

TEST(JsonParse, KeepsLoneSurrogatesAndJoinsPairs) {
  EXPECT_EQ(json::parse("\"\\ud800x\"").as_string(), "\xED\xA0\x80x");
  EXPECT_EQ(json::parse("\"\\ud83d\\ude00\"").as_string(), "\xF0\x9F\x98\x80");
  // A low surrogate followed by a high one is no pair, so the two stay separate and are written
  // back as they came.
  EXPECT_EQ(json::dump_compact(json::parse("\"\\udc00\\ud800\"")), "\"\\udc00\\ud800\"");
}

TEST(JsonParse, RefusesMalformedText) {
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "nul", "\"\x01\"", "1 2", "NaN", "01"}) {
    EXPECT_THROW(json::parse(bad), core::utils::ValueError) << bad;
  }
}

TEST(JsonParse, LastDuplicateKeyWins) {
  EXPECT_EQ(json::parse("{\"a\":1,\"a\":2}").find("a")->as_int(), 2);
}

}  // namespace
