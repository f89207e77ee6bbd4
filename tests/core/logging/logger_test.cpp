/*
 * Checks the layer above the logging facility: loggers named under vxl, masking of secrets,
 * operation ids and event lines. The masking is split among three functions. sanitize_text masks
 * the word that follows bearer in a text, sanitize_mapping replaces values by the name of their
 * key, also inside nested containers, but leaves other texts alone, and sanitize_context masks
 * bearer tokens in top-level texts only. The loggers are facility loggers, so their records rise
 * to the root, where the capture receives them.
 */
#include "core/logging/logger.hpp"

#include <gtest/gtest.h>

#include <set>

#include "support/log_capture.hpp"

namespace logger = core::logging::logger;
namespace facility = core::logging::facility;

TEST(GetLogger, NamesUnderVxl) {
  EXPECT_EQ(logger::get_logger().name(), "vxl");
  // An empty name means the same as no name: the vxl logger itself.
  EXPECT_EQ(&logger::get_logger(""), &logger::get_logger());
  EXPECT_EQ(logger::get_logger("core.database.workspace").name(), "vxl.core.database.workspace");
  // The prefix is added without looking at the name, so "vxl" does not lead back to the top
  // logger.
  EXPECT_EQ(logger::get_logger("vxl").name(), "vxl.vxl");
  EXPECT_EQ(logger::get_logger("core.database.workspace").parent(), &logger::get_logger());
  EXPECT_EQ(logger::get_logger().parent(), &facility::root());
  // No level and no handler of its own.
  EXPECT_EQ(logger::get_logger("core.fresh").level(), facility::NOTSET);
  EXPECT_TRUE(logger::get_logger("core.fresh").handlers().empty());

  // The loggers below have no level, so the root's INFO applies: the info passes and the debug
  // does not.
  vxl_test::ScopedLogCapture capture(facility::INFO);
  logger::get_logger("core.database.tools.ensure_master_schema").info("db.migrated");
  logger::get_logger("core.database.tools.ensure_master_schema").debug("not passed");
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].name, "vxl.core.database.tools.ensure_master_schema");
}

TEST(SanitizeText, BearerTokens) {
  // The texts are UTF-8 bytes. Some are split into two literals before "bearer" because a hex
  // escape takes in the hex digits after it, and the b and e would become part of it.
  struct Case {
    const char* in;
    const char* out;
  };
  // A match needs bearer in any case, not preceded by a letter, digit or underscore, then white
  // space, then a run of other characters. Only that run is replaced, punctuation included: "tok,"
  // loses its comma, while the word's spelling and the white space stay. The search goes on after
  // the replaced run, so in "bearer bearer tok" the second bearer is taken as the token and tok
  // remains.
  const Case cases[] = {
      {"Authorization: Bearer abc.def", "Authorization: Bearer ***REDACTED***"},
      {"bearer tok, more words", "bearer ***REDACTED*** more words"},
      {"bearer a and BEARER b", "bearer ***REDACTED*** and BEARER ***REDACTED***"},
      {"xbearer tok", "xbearer tok"},
      {"bearer:tok", "bearer:tok"},
      {"ends with bearer", "ends with bearer"},
      {"bearer   ", "bearer   "},
      {"bearer bearer tok", "bearer ***REDACTED*** tok"},
      {"_bearer tok", "_bearer tok"},
      {"-bearer tok", "-bearer ***REDACTED***"},
      {"\xC3\xA9" "bearer tok", "\xC3\xA9" "bearer tok"},         // é is a letter
      {"\xC2\xB2" "bearer tok", "\xC2\xB2" "bearer tok"},         // ² counts as a digit
      {"\xE2\x82\xAC" "bearer tok", "\xE2\x82\xAC" "bearer ***REDACTED***"},  // € is none
      {"bearer\xC2\xA0tok", "bearer\xC2\xA0***REDACTED***"},      // U+00A0 is white space
      {"bearer\x1Ftok", "bearer\x1F***REDACTED***"},              // so is U+001F
      {"bearer\xC2\x85tok x", "bearer\xC2\x85***REDACTED*** x"},  // and U+0085
      {"bearer \xE2\x80\x8Btok", "bearer ***REDACTED***"},        // U+200B is not
      {"bearer t\xED\xA0\x80k", "bearer ***REDACTED***"},         // a lone surrogate is part of it
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(logger::sanitize_text(c.in), c.out);
  }
}

TEST(NewOperationId, Version4Digits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = logger::new_operation_id();
    // 32 hex digits are a UUID without its dashes. ASSERT stops the test before the indexes below
    // are read from a shorter text.
    ASSERT_EQ(id.size(), 32u);
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    // The digit at index 12 is the UUID's version.
    EXPECT_EQ(id[12], '4');
    // The two top bits at index 16 are fixed to 10, which leaves the digits 8, 9, a and b.
    EXPECT_NE(std::string("89ab").find(id[16]), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
  const std::string with = logger::new_operation_id("sync");
  EXPECT_EQ(with.substr(0, 5), "sync.");
  // Five characters for "sync." and 32 for the id.
  EXPECT_EQ(with.size(), 37u);
  // Unlike in get_logger, an empty text is not the same as none here: the dot is still written,
  // giving 1 + 32 characters.
  const std::string empty = logger::new_operation_id("");
  EXPECT_EQ(empty[0], '.');
  EXPECT_EQ(empty.size(), 33u);
}

namespace {

using core::utils::value::Dict;
using core::utils::value::Set;
using core::utils::value::Value;

// Wraps a Dict as a Value, so that mappings can be nested inside the literals below.
Value dict(std::initializer_list<std::pair<Value, Value>> items) { return Value::dict(Dict(items)); }

}  // namespace

TEST(SanitizeMapping, KeysAfterFullLowerCasing) {
  // The odd spelling of TOKEN holds the Kelvin sign U+212A, whose lower case is a plain k.
  // Lower-casing ASCII letters alone would let that key's value through.
  const char* redacted[] = {"Password", "API_KEY", "apiKey", "Authorization", "TOKEN", "TO\xE2\x84\xAA" "EN",
                            "secret", "passwd", "license_key", "auth", "api_key"};
  // The whole key has to match: access_token only contains a listed name, and blanks around a key
  // are not trimmed.
  const char* kept[] = {"api-key", "x_api_key", "access_token", "auth_token", "bearer", " token", "token ",
                        "user", "tokens"};
  for (const char* key : redacted) {
    SCOPED_TRACE(key);
    // The second entry shows that neighbours keep their values and the order of entries is kept.
    const Dict out = logger::sanitize_mapping(Dict{{key, "v"}, {"user", "u"}});
    EXPECT_EQ(out.items()[0].first, Value(key));  // the key's own spelling
    EXPECT_EQ(out.items()[0].second, Value("***REDACTED***"));
    EXPECT_EQ(out.items()[1].second, Value("u"));
  }
  for (const char* key : kept) {
    SCOPED_TRACE(key);
    EXPECT_EQ(logger::sanitize_mapping(Dict{{key, "v"}}).items()[0].second, Value("v"));
  }
  // A key that is not text raises AttributeError, as calling lower() on a Python int would; an
  // argument that is not a mapping raises TypeError.
  EXPECT_THROW(logger::sanitize_mapping(Dict{{1, "v"}}), core::utils::AttributeError);
  EXPECT_THROW(logger::sanitize_mapping(Value::list({})), core::utils::TypeError);
}

TEST(SanitizeMapping, NestedMappingsAndContainers) {
  // A secret key's mapping is replaced whole; other mappings are redacted inside.
  const Dict out = logger::sanitize_mapping(Dict{
      {"auth", dict({{"user", "u"}})},
      {"db", dict({{"token", "t"}, {"n", 1}})},
      {"items", Value::list({dict({{"token", "t"}}), Value(5), Value::list({dict({{"Secret", "s"}})})})},
      {"pair", Value::tuple({dict({{"password", "p"}}), Value("keep bearer abc")})},
      {"set", Value::set(Set{Value(1), Value("bearer x")})},
      {"proxy", Value::mappingproxy(Dict{{"apikey", "k"}})},
  });
  // Lists and tuples are searched for mappings at any depth shown here, and the set is carried
  // over as it is. The texts with bearer stay unmasked, since only key names count in this
  // function.
  EXPECT_EQ(Value::dict(out),
            dict({{"auth", "***REDACTED***"},
                  {"db", dict({{"token", "***REDACTED***"}, {"n", 1}})},
                  {"items", Value::list({dict({{"token", "***REDACTED***"}}), Value(5),
                                         Value::list({dict({{"Secret", "***REDACTED***"}})})})},
                  {"pair", Value::tuple({dict({{"password", "***REDACTED***"}}), Value("keep bearer abc")})},
                  {"set", Value::set(Set{Value(1), Value("bearer x")})},
                  {"proxy", dict({{"apikey", "***REDACTED***"}})}}));
  // Lists and tuples keep their kind, while the mapping proxy comes back as a plain dict.
  EXPECT_TRUE(out.find("items")->is_list());
  EXPECT_TRUE(out.find("pair")->is_tuple());
  EXPECT_EQ(out.find("proxy")->kind(), core::utils::value::Kind::dict);
}

TEST(SanitizeMapping, RefusesNestingDeeperThanAThousandLevels) {
  // The outer Dict is level 1 and the loop adds the rest: nested(3, true) gives {"k": [[1]]}.
  const auto nested = [](int levels, bool lists) {
    Value v = Value(1);
    for (int i = 1; i < levels; ++i) v = lists ? Value::list({v}) : dict({{"k", v}});
    return Dict{{"k", v}};
  };
  // The limit is inclusive: 1000 levels pass and 1001 are refused. Lists count towards it just as
  // mappings do.
  EXPECT_NO_THROW(logger::sanitize_mapping(nested(1000, false)));
  EXPECT_THROW(logger::sanitize_mapping(nested(1001, false)), core::utils::ValueError);
  EXPECT_NO_THROW(logger::sanitize_mapping(nested(1000, true)));
  EXPECT_THROW(logger::sanitize_mapping(nested(1001, true)), core::utils::ValueError);
}

TEST(SanitizeContext, MasksTopLevelTextsOnly) {
  const Dict out = logger::sanitize_context(Dict{
      {"header", "Authorization: Bearer abc"},
      {"nested", dict({{"h", "Bearer abc"}})},
      {"n", 3},
  });
  // The nested text keeps its token because the masking does not go down into values, and the
  // number passes unchanged.
  EXPECT_EQ(Value::dict(out), dict({{"header", "Authorization: Bearer ***REDACTED***"},
                                    {"nested", dict({{"h", "Bearer abc"}})},
                                    {"n", 3}}));
}

TEST(FormatEvent, SortedPairsOfPythonTexts) {
  // Without fields there is no trailing blank.
  EXPECT_EQ(logger::format_event("db.schema.inspected"), "db.schema.inspected");
  // Fields are sorted by key, not kept in the order given, and a text value is written as it is,
  // blanks included.
  EXPECT_EQ(logger::format_event("e", Dict{{"b", 2}, {"a", "x y"}}), "e a=x y b=2");
  // The order goes by character code, so capital B comes before small a.
  EXPECT_EQ(logger::format_event("e", Dict{{"a", 2}, {"B", 1}}), "e B=1 a=2");
  EXPECT_EQ(logger::format_event("", Dict{{"a", 1}}), " a=1");
  EXPECT_EQ(logger::format_event("e", Dict{{"a", Value()}, {"b", true}}), "e a=None b=True");
  // A text on its own is printed without quotes, but inside a list or dict it takes Python's repr,
  // as in ['a', 1]. 1e16 is where Python's float output changes to an exponent.
  EXPECT_EQ(logger::format_event("e", Dict{{"f", 1e16}, {"g", 0.5}, {"m", dict({{"k", "v"}})},
                                           {"l", Value::list({Value("a"), Value(1)})}}),
            "e f=1e+16 g=0.5 l=['a', 1] m={'k': 'v'}");
  // A key that is not text raises TypeError here, where sanitize_mapping raises AttributeError.
  EXPECT_THROW(logger::format_event("e", Dict{{1, 2}}), core::utils::TypeError);
}
