// Identifier characters, NFKC and character names of Python 3.11 (Unicode 14.0).

#include "core/utils/pysource/unicode.hpp"

#include <gtest/gtest.h>

namespace {

using namespace core::utils::pysource;

TEST(PySourceUnicode, IdentifierCharacters) {
  EXPECT_TRUE(is_identifier_start(U'a'));
  EXPECT_TRUE(is_identifier_start(U'_'));
  EXPECT_FALSE(is_identifier_start(U'1'));
  EXPECT_TRUE(is_identifier_continue(U'1'));
  EXPECT_TRUE(is_identifier_start(U'\u00e9'));
  EXPECT_FALSE(is_identifier_start(U'\u0301'));   // combining acute
  EXPECT_TRUE(is_identifier_continue(U'\u0301'));
  EXPECT_TRUE(is_identifier_start(U'\u2118'));    // Other_ID_Start
  EXPECT_FALSE(is_identifier_start(U'\u20ac'));   // euro sign
  EXPECT_FALSE(is_identifier_continue(U'\u00a0'));
  EXPECT_FALSE(is_identifier_start(U'\U00031350'));  // CJK extension H: Unicode 15.0, not 14.0
}

TEST(PySourceUnicode, Nfkc) {
  EXPECT_EQ(nfkc("revision"), "revision");
  EXPECT_EQ(nfkc("\xef\xbd\x92" "evision"), "revision");       // full-width r
  EXPECT_EQ(nfkc("\xef\xac\x81x"), "fix");                        // fi ligature
  EXPECT_EQ(nfkc("e\xcc\x81"), "\xc3\xa9");                       // e + acute composes
  EXPECT_EQ(nfkc("\xe1\x84\x80\xe1\x85\xa1"), "\xea\xb0\x80");   // Hangul jamo compose
  EXPECT_EQ(nfkc("\xe2\x84\x8c"), "H");                           // black-letter H
  EXPECT_EQ(nfkc("\xe1\xba\x9b\xcc\xa3"), "\xe1\xb9\xa9");        // long s with dot above + dot below
}

TEST(PySourceUnicode, CharacterNames) {
  EXPECT_EQ(lookup_character_name("EM DASH"), U'\u2014');
  EXPECT_EQ(lookup_character_name("em dash"), U'\u2014');
  EXPECT_EQ(lookup_character_name("SPACE"), U' ');
  EXPECT_EQ(lookup_character_name("HANGUL SYLLABLE GAG"), U'\uac01');
  EXPECT_EQ(lookup_character_name("hangul syllable gag"), std::nullopt);
  EXPECT_EQ(lookup_character_name("CJK UNIFIED IDEOGRAPH-4E00"), U'\u4e00');
  EXPECT_EQ(lookup_character_name("CJK UNIFIED IDEOGRAPH-4e00"), std::nullopt);
  EXPECT_EQ(lookup_character_name("CJK COMPATIBILITY IDEOGRAPH-F900"), U'\uf900');
  EXPECT_EQ(lookup_character_name("NO SUCH CHARACTER"), std::nullopt);
  EXPECT_EQ(lookup_character_name(""), std::nullopt);
  EXPECT_EQ(lookup_character_name("EM"), std::nullopt);
  // Name aliases count too (as in unicodedata.lookup), named sequences do not.
  EXPECT_EQ(lookup_character_name("LINE FEED"), U'\n');
  EXPECT_EQ(lookup_character_name("lf"), U'\n');
  EXPECT_EQ(lookup_character_name("LATIN CAPITAL LETTER GHA"), U'\u01a2');
  EXPECT_EQ(lookup_character_name("LATIN CAPITAL LETTER A WITH MACRON AND GRAVE"), std::nullopt);
}

}  // namespace
