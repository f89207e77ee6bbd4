/*
 * Compares py_repr and py_repr_list with literal Python results, covering the choice of quotes,
 * the escapes by code point size and bytes that do not decode.
 */
#include "core/utils/repr.hpp"

#include <gtest/gtest.h>

namespace {

using core::utils::py_repr;

struct ReprCase {
  // A std::string with an explicit length, because one case begins with a NUL byte that would end
  // a C string.
  std::string text;
  const char* expected;  // Python 3.11's repr()
};

TEST(PyRepr, MatchesPython) {
  const ReprCase cases[] = {
      {"abc", "'abc'"},
      {"it's", "\"it's\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"both '\"", "'both \\'\"'"},
      {"tab\there", "'tab\\there'"},
      {"nl\n\r", "'nl\\n\\r'"},
      {"bs\\", "'bs\\\\'"},
      {std::string("\x00\x7f", 2) + "\xC2\x80\xC2\xA0", "'\\x00\\x7f\\x80\\xa0'"},
      {"\xE2\x80\x8B", "'\\u200b'"},
      {"\xED\xA0\x80", "'\\ud800'"},
      {"\xF0\x9F\x98\x80", "'\xF0\x9F\x98\x80'"},
      {"\xF3\xA0\x80\x81", "'\\U000e0001'"},
      {"\xC3\xA9", "'\xC3\xA9'"},
      {"\xE2\x80\xA8", "'\\u2028'"},
      {"", "''"},
      {"\xFF", "'\\udcff'"},  // an undecodable byte, as surrogateescape shows it
  };
  for (const auto& c : cases) EXPECT_EQ(py_repr(c.text), c.expected) << c.text;
}

TEST(PyRepr, Lists) {
  EXPECT_EQ(core::utils::py_repr_list({}), "[]");
  EXPECT_EQ(core::utils::py_repr_list({"a", "b"}), "['a', 'b']");
  // The quotes are chosen for each element, so an apostrophe switches that element to double
  // quotes.
  EXPECT_EQ(core::utils::py_repr_list({"it's"}), "[\"it's\"]");
}

}  // namespace
