/*
 * Feeds tables of inputs to request validation, path folding, profile masking and time printing,
 * and compares whole result strings. The validation tests go through message_of_validation, which
 * turns a refusal into its text and a pass into an empty string, so a row needs a single
 * comparison. The other tests call the free functions directly. The last test swaps providers in a
 * PreflightEnvironment and checks that the ones it left alone are still set.
 */
#include "core/install_preflight/request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace core::install_preflight {
namespace {

// An empty result means the request passed. Another exception type is not caught here, so it
// escapes and fails the test.
std::string message_of_validation(const PreflightRequest& request) {
  try {
    request.validate();
  } catch (const PreflightRequestError& e) {
    // Checked here so that the refusing rows of both tables also prove the reported type. EXPECT
    // rather than ASSERT lets the message still be returned.
    EXPECT_STREQ(e.type_name(), "PreflightRequestError");
    return e.message();
  }
  return "";
}

// Both texts are compared whole, so a change of wording in validation must be repeated here.
constexpr const char* kSessionMessage = "session_id must be 8-128 characters of [A-Za-z0-9._-].";
constexpr const char* kDestinationMessage = "destination must be an absolute path.";

TEST(PreflightRequestTest, SessionIdentifierForm) {
  // The lengths 7/8 and 128/129 pin both inclusive limits. The other refused texts, apart from the
  // empty one, are long enough: the accented row has 4+2+4 = 10 bytes and fails on its characters
  // alone. Its literal is split because "e" and "f" are hex digits and would join the escape
  // before them. The row ending in a newline has 9 characters and guards against a match that
  // stops before a final line end.
  const std::pair<std::string, bool> cases[] = {
      {std::string(8, 'a'), true},
      {std::string(128, 'Z'), true},
      {"Ab0._-xyz", true},
      {std::string(7, 'a'), false},
      {std::string(129, 'a'), false},
      {"abcd efgh", false},
      {"abcd+efgh", false},
      {"abcd\xc3\xa9""efgh", false},  // a letter outside ASCII
      {"abcdefgh\n", false},
      {"", false},
  };
  for (const auto& [session, ok] : cases) {
    // The destination is a valid one, so a refusal can come from the session alone.
    const PreflightRequest request{session, "D:\\Vexlo"};
    EXPECT_EQ(message_of_validation(request), ok ? "" : kSessionMessage) << session;
  }
}

TEST(PreflightRequestTest, DestinationMustBeAbsolute) {
  // Absolute means a drive followed by a separator, or a share; either slash will do. "D:Vexlo" is
  // relative to the current folder of drive D, and a path that starts with one separator still
  // depends on the current drive, so both are refused.
  const std::pair<const char*, bool> cases[] = {
      {"D:/Program Files/Vexlo", true}, {"\\\\server\\share\\Vexlo", true},
      {"D:\\", true},                   {"//server/share", true},
      {"Program Files\\Vexlo", false},  {"\\Program Files\\Vexlo", false},
      {"D:Vexlo", false},               {"", false},
      {"/opt/vexlo", false},            {"D:", false},
  };
  for (const auto& [destination, ok] : cases) {
    const PreflightRequest request{"abcdefgh", destination};
    EXPECT_EQ(message_of_validation(request), ok ? "" : kDestinationMessage) << destination;
  }
}

TEST(PreflightRequestTest, SessionIsReportedBeforeDestinationAndExpectedValuesAreFree) {
  // Both fields are wrong here, and the session text is the one reported, which fixes the order of
  // the checks.
  EXPECT_EQ(message_of_validation({"bad", ""}), kSessionMessage);
  // The third and fourth fields may be empty or hold arbitrary text; validation passes either way.
  EXPECT_EQ(message_of_validation({"abcdefgh", "D:\\x", "", ""}), "");
  EXPECT_EQ(message_of_validation({"abcdefgh", "D:\\x", " anything ", "ABC"}), "");
}

TEST(NormalDestinationTest, FoldsTheTextOnly) {
  // Slashes become backslashes, repeated separators and "." vanish, ".." removes the name before
  // it, and letter case stays. The root cannot be climbed: in "D:\..\..\x" both ".." find nothing
  // to remove, which gives "D:\x". For a share the root is server plus share, so ".." right after
  // it changes nothing. A separator that ends a bare share root is kept when given and not added
  // when absent.
  const std::pair<const char*, const char*> cases[] = {
      {"D:/Program Files//Vexlo/./", "D:\\Program Files\\Vexlo"},
      {"D:\\Apps\\Old\\..\\Vexlo\\", "D:\\Apps\\Vexlo"},
      {"D:\\", "D:\\"},
      {"D:/", "D:\\"},
      {"D:\\..\\..\\x", "D:\\x"},
      {"d:\\MiXeD\\Case", "d:\\MiXeD\\Case"},
      {"\\\\server\\share\\Vexlo\\", "\\\\server\\share\\Vexlo"},
      {"\\\\server\\share\\", "\\\\server\\share\\"},
      {"\\\\server\\share\\\\", "\\\\server\\share\\"},
      {"//server/share/a/../b", "\\\\server\\share\\b"},
      {"\\\\server\\share\\..", "\\\\server\\share\\"},
      {"\\\\?\\D:\\Vexlo\\.\\x", "\\\\?\\D:\\Vexlo\\x"},
      {"\\\\server\\share", "\\\\server\\share"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normal_destination(in), out) << in;
}

TEST(SanitizeLocationTest, Cases) {
  const std::string long_tail(600, 'x');
  // An absent text stays absent, which differs from an empty one. An absent profile means that
  // nothing is masked.
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> profile;
    std::optional<std::string> expected;
  };
  // The profile matches at the start of the text, ignoring letter case and slash direction, after
  // its own trailing separators are dropped. At most 512 characters remain; a longer text keeps
  // its last 509 behind "...". The marker and its separator take 14 characters, so 498 more make
  // exactly 512 and fit, while 505 make 519: the last 509 are "LE%\" and the 505 letters.
  const Case cases[] = {
      {std::nullopt, "D:\\Users\\Ann", std::nullopt},
      // the marker keeps the text's own separators after it
      {"d:/users/ann/AppData/x.db", "D:\\Users\\Ann\\", "%USERPROFILE%/AppData/x.db"},
      // no separator needed after the prefix
      {"D:\\Users\\anna\\x.db", "D:\\Users\\ann", "%USERPROFILE%a\\x.db"},
      {"D:\\Users\\Ann", "D:\\Users\\Ann", "%USERPROFILE%"},
      {"D:\\Users\\Ann", "D:/Users/Ann//", "%USERPROFILE%"},
      {"C:\\Users\\Ann\\x", "D:\\Users\\Ann", "C:\\Users\\Ann\\x"},
      {"X\\D:\\Users\\Ann", "D:\\Users\\Ann", "X\\D:\\Users\\Ann"},
      // a profile of separators only hides nothing
      {"\\\\x", "\\/", "\\\\x"},
      {"D:\\a", "", "D:\\a"},
      {"D:\\a", std::nullopt, "D:\\a"},
      // control characters become "?"; U+0080..U+009F stay
      {"a\tb\x7f" "c\n", std::nullopt, "a?b?c?"},
      {"a\xc2\x85" "b", std::nullopt, "a\xc2\x85" "b"},
      {std::string(512, 'y'), std::nullopt, std::string(512, 'y')},
      {std::string("z").append(512, 'y'), std::nullopt, std::string("...").append(509, 'y')},
      // the length counts after the marker
      {std::string("D:\\Users\\Ann\\").append(498, 'q'), "D:\\Users\\Ann",
       std::string("%USERPROFILE%\\").append(498, 'q')},
      {std::string("D:\\Users\\Ann\\").append(505, 'q'), "D:\\Users\\Ann",
       std::string("...LE%\\").append(505, 'q')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitize_location(c.text, c.profile), c.expected) << c.text.value_or("<none>");
  }
  // code points, not bytes
  const std::string e_acute = "\xc3\xa9";
  // 513 two-byte characters are one over the limit. Counting bytes would give 1026 and cut at
  // another place.
  std::string many;
  for (int i = 0; i < 513; ++i) many += e_acute;
  std::string kept = "...";
  for (int i = 0; i < 509; ++i) kept += e_acute;
  EXPECT_EQ(sanitize_location(many, std::nullopt), kept);
}

TEST(SanitizeDetailTest, Cases) {
  struct Case {
    std::optional<std::string> detail;
    std::optional<std::string> profile;
    std::optional<std::string> expected;
  };
  // Unlike a location, a detail has the profile replaced wherever it occurs, by exact text, left
  // to right without overlap: "aaaa" with "aa" gives two markers. Control characters become
  // spaces, and a text over 300 characters keeps its start, with no dots added.
  const Case cases[] = {
      {std::nullopt, "D:\\Users\\Ann", std::nullopt},
      {"", "D:\\Users\\Ann", ""},
      {"[WinError 5] Access is denied: 'D:\\Users\\Ann\\x' and D:\\Users\\Ann\\y", "D:\\Users\\Ann",
       "[WinError 5] Access is denied: '%USERPROFILE%\\x' and %USERPROFILE%\\y"},
      // exact: other case or "/" is not the profile
      {"d:\\users\\ann\\x D:/Users/Ann/x", "D:\\Users\\Ann", "d:\\users\\ann\\x D:/Users/Ann/x"},
      // the profile as given, trailing separator included
      {"D:\\Users\\Ann\\x D:\\Users\\Ann", "D:\\Users\\Ann\\", "%USERPROFILE%x D:\\Users\\Ann"},
      {"aaaa", "aa", "%USERPROFILE%%USERPROFILE%"},
      {"line\nbreak\tand\x7f", std::nullopt, "line break and "},
      {std::string(301, 'd'), std::nullopt, std::string(300, 'd')},
      {std::string(300, 'd'), std::nullopt, std::string(300, 'd')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_sanitize_detail(c.detail, c.profile), c.expected) << c.detail.value_or("<none>");
  }
}

TEST(IsoformatTest, MicrosecondsOnlyWhenNotZeroAndTheOffsetAsGiven) {
  EXPECT_EQ(isoformat({2026, 3, 4, 5, 6, 7, 0, 0}), "2026-03-04T05:06:07+00:00");
  EXPECT_EQ(isoformat({2026, 3, 4, 5, 6, 7, 42, 0}), "2026-03-04T05:06:07.000042+00:00");
  // 19800 seconds print as +05:30.
  EXPECT_EQ(isoformat({2026, 3, 4, 5, 6, 7, 0, 5 * 3600 + 30 * 60}), "2026-03-04T05:06:07+05:30");
  EXPECT_EQ(isoformat({2026, 3, 4, 5, 6, 7, 0, -3600}), "2026-03-04T05:06:07-01:00");
  // The sign is split off before the division into hours, minutes and seconds, so -1 gives
  // -00:00:01. The seconds of the offset appear just when they are not zero.
  EXPECT_EQ(isoformat({2026, 3, 4, 5, 6, 7, 0, -1}), "2026-03-04T05:06:07-00:00:01");
  // No offset at all prints no suffix, whereas an offset of 0 prints +00:00.
  EXPECT_EQ(isoformat({2026, 3, 4, 5, 6, 7, 0, std::nullopt}), "2026-03-04T05:06:07");
  const DateTime now = utc_now();
  EXPECT_EQ(now.utc_offset_seconds, 0);
  // The clock is real here, so the year has a lower bound instead of a fixed value.
  EXPECT_GE(now.year, 2024);
}

TEST(PreflightEnvironmentTest, ProvidersAreReplaceableValues) {
  PreflightEnvironment env = PreflightEnvironment::defaults();
  ASSERT_TRUE(env.now);
  env.now = [] { return DateTime{2000, 1, 2, 3, 4, 5, 6, std::nullopt}; };
  env.data_dir = [] { return std::string("/data"); };
  // The replaced clock gives 6 microseconds and no offset, so the text has six padded digits and
  // no suffix.
  EXPECT_EQ(isoformat(env.now()), "2000-01-02T03:04:05.000006");
  EXPECT_EQ(env.data_dir(), "/data");
  // These providers are tested for being set, not called.
  EXPECT_TRUE(env.resolve_identity && env.settings_source && env.snapshot_parent);
}

}  // namespace
}  // namespace core::install_preflight
