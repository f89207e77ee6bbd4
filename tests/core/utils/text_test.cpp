/*
 * Checks the text helpers on fixed inputs: counting and slicing by code point, conversion to and
 * from UTF-16, decoding of malformed bytes, splitting and replacing. Lone surrogates are kept as
 * three-byte sequences by the conversions, yet is_valid_utf8 refuses them.
 */
#include "core/utils/text.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace core::utils;

TEST(Text, CountsAndSlicesCodePoints) {
  const std::string s = "a\xC3\xA9\xF0\x9F\x98\x80\xED\xA0\x80z";  // a é 😀 <lone D800> z
  EXPECT_EQ(code_point_length(s), 5u);
  EXPECT_EQ(first_code_points(s, 2), "a\xC3\xA9");
  EXPECT_EQ(last_code_points(s, 2), "\xED\xA0\x80z");
  // Asking for more code points than there are gives the whole text.
  EXPECT_EQ(last_code_points(s, 10), s);
  EXPECT_EQ(first_code_points(s, 0), "");
}

TEST(Text, Utf16RoundTripsLoneSurrogates) {
  // D83D and DE00 form a pair and become U+1F600 in four bytes. The other surrogates have no
  // partner and take three bytes each.
  const std::u16string wide = {u'a', 0xD800, u'b', 0xDC00, 0xD83D, 0xDE00, 0xDBFF};
  const std::string narrow = from_utf16(wide);
  EXPECT_EQ(narrow, "a\xED\xA0\x80" "b\xED\xB0\x80\xF0\x9F\x98\x80\xED\xAF\xBF");
  EXPECT_EQ(to_utf16(narrow), wide);
}

TEST(Text, InvalidBytesDecodeAsEscapedSurrogates) {
  // Each undecodable byte becomes DC00 plus its value, so the truncated E2 82 gives two code
  // points, not one.
  const std::u32string cps = to_code_points("\xFF\xC3(\xE2\x82");
  EXPECT_EQ(cps, (std::u32string{0xDCFF, 0xDCC3, U'(', 0xDCE2, 0xDC82}));
  EXPECT_FALSE(is_valid_utf8("\xFF"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC0\x80"));  // overlong
  EXPECT_TRUE(is_valid_utf8("plain \xC3\xA9 \xF0\x9F\x98\x80"));
}

// As Python's str.split with a separator: empty pieces are kept.
TEST(Text, SplitKeepsEmptyPieces) {
  using Pieces = std::vector<std::string_view>;
  const std::vector<std::pair<std::string_view, Pieces>> cases = {
      {"", {""}}, {"a", {"a"}}, {"a.b.c", {"a", "b", "c"}}, {".a.", {"", "a", ""}}, {"..", {"", "", ""}},
  };
  for (const auto& [text, pieces] : cases) EXPECT_EQ(split(text, '.'), pieces) << text;
}

TEST(Text, ReplaceAll) {
  EXPECT_EQ(replace_all("C:\\Users\\bob\\x C:\\Users\\bob", "C:\\Users\\bob", "%USERPROFILE%"),
            "%USERPROFILE%\\x %USERPROFILE%");
  // The scan resumes after a replaced match: the first two letters become b, and the single a left
  // over does not match.
  EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
}

}  // namespace
