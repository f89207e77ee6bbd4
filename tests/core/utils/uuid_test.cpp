/*
 * Checks UUID parsing, formatting, version and ordering against what Python's uuid module gives.
 * Accepted texts are parsed and printed again, which shows that different spellings end in one
 * canonical form. Refused input must throw ValueError with Python's wording.
 */
#include "core/utils/uuid.hpp"

#include <gtest/gtest.h>

#include "core/utils/errors.hpp"

namespace {

namespace uuid = core::utils::uuid;

TEST(UuidText, ParsesAsPythonsUuidDoes) {
  struct Case {
    const char* text;
    const char* expected;  // str(uuid.UUID(text)) in Python 3.11, or nullptr for ValueError
    // Rows that fail the length check can leave this out. Rows with 32 characters that do not form
    // a number name their own message.
    const char* error = "badly formed hexadecimal UUID string";
  };
  // Prefix, braces and hyphens are dropped before the 32 characters are counted, and the rest is
  // read as int() reads base 16. So "0x" plus 30 digits passes and is padded with two zeros, while
  // a leading minus is removed as a hyphen and leaves 31 characters, which is too short.
  const Case cases[] = {
      {"12345678-1234-5678-1234-567812345678", "12345678-1234-5678-1234-567812345678"},
      {"{12345678-1234-5678-1234-567812345678}", "12345678-1234-5678-1234-567812345678"},
      {"urn:uuid:12345678123456781234567812345678", "12345678-1234-5678-1234-567812345678"},
      {"12345678123456781234567812345678", "12345678-1234-5678-1234-567812345678"},
      {"ABCDEF00-1234-5678-1234-567812345678", "abcdef00-1234-5678-1234-567812345678"},
      {"0x345678123456781234567812345678", "00345678-1234-5678-1234-567812345678"},
      {" 2345678123456781234567812345678", "02345678-1234-5678-1234-567812345678"},
      {"+2345678123456781234567812345678", "02345678-1234-5678-1234-567812345678"},
      {"1234567_123456781234567812345678", "01234567-1234-5678-1234-567812345678"},
      {"{{12345678123456781234567812345678}}", "12345678-1234-5678-1234-567812345678"},
      {"-2345678123456781234567812345678", nullptr},
      {"1234567812345678123456781234567", nullptr},
      {"123456781234567812345678123456789", nullptr},
      {"1234567g123456781234567812345678", nullptr, "invalid literal for int() with base 16: '1234567g123456781234567812345678'"},
      {"_2345678123456781234567812345678", nullptr, "invalid literal for int() with base 16: '_2345678123456781234567812345678'"},
      {"1234567__23456781234567812345678", nullptr, "invalid literal for int() with base 16: '1234567__23456781234567812345678'"},
      {"123456781234567812345678 2345678", nullptr, "invalid literal for int() with base 16: '123456781234567812345678 2345678'"},
      {"", nullptr},
      // 32 code points, not bytes; blanks and digits as str.isspace and int() know them.
      {"\xE3\x80\x80""2345678123456781234567812345678", "02345678-1234-5678-1234-567812345678"},
      {"\xD9\xA3""2345678123456781234567812345678", "32345678-1234-5678-1234-567812345678"},
      {"\xC3\xA9""2345678123456781234567812345678", nullptr,
       "invalid literal for int() with base 16: '\xC3\xA9""2345678123456781234567812345678'"},
      {"zz", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.expected) {
      EXPECT_EQ(uuid::to_string(uuid::parse(c.text)), c.expected);
    } else {
      try {
        uuid::parse(c.text);
        // Reached when parse returns instead of throwing; without it an accepted bad text would
        // pass silently.
        ADD_FAILURE() << "accepted";
      } catch (const core::utils::ValueError& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
    }
  }
}

TEST(UuidText, BytesReprAndVersion) {
  // The explicit length makes the text exactly 16 bytes, the size from_bytes demands.
  const auto u = uuid::from_bytes(std::string("\x01\x23\x45\x67\x89\xab\x4d\xef\x81\x23\x45\x67\x89\xab\xcd\xef", 16));
  EXPECT_EQ(uuid::repr(u), "UUID('01234567-89ab-4def-8123-456789abcdef')");
  // The version is the high half of the seventh byte, 4D. It counts because the ninth byte, 81,
  // starts with the bits 10 of the standard variant.
  EXPECT_EQ(uuid::version(u), 4);
  // All-zero bytes lack those variant bits, so there is no version and the answer is 0.
  EXPECT_EQ(uuid::version(uuid::Uuid{}), 0);
  try {
    uuid::from_bytes("12");
    FAIL();
  } catch (const core::utils::ValueError& e) {
    EXPECT_STREQ(e.what(), "bytes is not a 16-char string");
  }
  EXPECT_LT(uuid::parse("00000000-0000-0000-0000-000000000001"), uuid::parse("00000000-0000-0000-0000-000000000002"));
}

}  // namespace
