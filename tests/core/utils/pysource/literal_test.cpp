// Literal values as ast.literal_eval of Python 3.11 reads them.

#include "core/utils/pysource/literal.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/utils/pysource/errors.hpp"
#include "core/utils/pysource/parser.hpp"
#include "core/utils/repr.hpp"

namespace {

using core::utils::pysource::evaluate_literal;
using core::utils::pysource::Literal;
using core::utils::pysource::NonLiteralError;
using core::utils::pysource::parse_module;

// Evaluates Python literal expressions and compares each value with an expected display string.
// eval() wraps an expression in a one-line module, parses it, evaluates the first declaration and
// passes the result to show(), which calls itself through show_items() for nested containers; a
// NonLiteralError becomes the text "non-literal", so that refusals fit in the same table. Two
// further tests work on parsed modules directly: one for equality between values, one for which
// statements count as declarations.
std::string show(const Literal& v);

// With pairs set, items is a flat list of key, value, key, value, so the loop steps by two and the
// size must be even: the items 1, 'a' show as 0x1: 'a'.
std::string show_items(const std::vector<Literal>& items, const char* open, const char* close, bool pairs) {
  std::string s = open;
  for (std::size_t i = 0; i < items.size(); i += pairs ? 2 : 1) {
    if (i) s += ", ";
    s += show(items[i]);
    if (pairs) s.append(": ").append(show(items[i + 1]));
  }
  return s + close;
}

// Seventeen significant digits tell any two finite doubles apart. Whole values print without a
// point, 1e3 as 1000, which is why show() puts "float" in front.
std::string number(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

// A Python-like display of a value, with the type where repr would hide it.
std::string show(const Literal& v) {
  std::string s;
  switch (v.kind) {
    case Literal::Kind::none: s = "None"; break;
    case Literal::Kind::boolean: s = v.boolean ? "True" : "False"; break;
    case Literal::Kind::integer:
      // The sign is held apart from the hex digits of the magnitude, so -1 shows as -0x1.
      if (v.negative) s.push_back('-');
      s.append("0x").append(v.integer_hex);
      break;
    case Literal::Kind::floating: s.append("float ").append(number(v.real)); break;
    case Literal::Kind::complex: s.append("complex ").append(number(v.real)).append(" ").append(number(v.imag)); break;
    case Literal::Kind::text: s = core::utils::py_repr(v.text); break;
    // Text and bytes share the same field; only the kind, shown here by the b prefix, tells them
    // apart.
    case Literal::Kind::bytes: s.append("b").append(core::utils::py_repr(v.text)); break;
    case Literal::Kind::ellipsis: s = "Ellipsis"; break;
    // A tuple of one item keeps its comma, as in (0x1,), since (0x1) would read as a plain integer
    // in brackets.
    case Literal::Kind::tuple: s = show_items(v.items, "(", v.items.size() == 1 ? ",)" : ")", false); break;
    case Literal::Kind::list: s = show_items(v.items, "[", "]", false); break;
    // An empty set is written set() because {} stands for the empty dict.
    case Literal::Kind::set: s = v.items.empty() ? std::string("set()") : show_items(v.items, "{", "}", false); break;
    case Literal::Kind::dict: s = show_items(v.items, "{", "}", true); break;
  }
  return s;
}

// Only NonLiteralError is turned into text. An expression that does not parse throws past this
// function and fails the test, so every entry in the table must be valid Python syntax.
std::string eval(const std::string& expr) {
  const auto module = parse_module("x = " + expr + "\n");
  try {
    return show(evaluate_literal(module, module.declarations.at(0)));
  } catch (const NonLiteralError&) {
    return "non-literal";
  }
}

TEST(PySourceLiteral, Values) {
  // Integers are expected in hex, so 1_000 becomes 0x3e8. In sets and dicts 1, 1.0 and True are
  // equal: a set keeps the first of them, and a dict keeps the first key with the last value, so
  // {1: 'a', 1.0: 'b', True: 'c', 0x1: 'd'} gives {0x1: 'd'}. The full-width spelling of set is
  // normalized and works like the plain name, while the full-width None is an ordinary name and
  // not the keyword, hence non-literal.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'a' \"b\"", "'ab'"},
      {"b'x' B'\\x41'", "b'xA'"},
      {"u'x'", "'x'"},
      {"r'\\d' '\\d'", "'\\\\d\\\\d'"},
      {"'\\x41\\u00e9\\U0001F600\\N{EM DASH}\\N{latin small letter a}'", "'A\xc3\xa9\xf0\x9f\x98\x80\xe2\x80\x94" "a'"},
      {"'\\101\\0\\n\\t\\\\\\''", "\"A\\x00\\n\\t\\\\'\""},
      {"'a\\\nb'", "'ab'"},
      {"'\\N{HANGUL SYLLABLE GAG}\\N{CJK UNIFIED IDEOGRAPH-4E00}'", "'\xea\xb0\x81\xe4\xb8\x80'"},
      {"\"\"\"tri\nple\"\"\"", "'tri\\nple'"},
      {"'caf\xc3\xa9'", "'caf\xc3\xa9'"},
      {"1_000", "0x3e8"},
      {"0x_FF", "0xff"},
      {"0o17", "0xf"},
      {"0b101", "0x5"},
      {"0", "0x0"},
      {"-0", "0x0"},
      {"1.5", "float 1.5"},
      {"1e3", "float 1000"},
      {".5", "float 0.5"},
      // "0e..." is a float, not a base prefix.
      {"0e0", "float 0"},
      {"0E5", "float 0"},
      {"0e-1", "float 0"},
      {"0e+1", "float 0"},
      {"0e99", "float 0"},
      {"0_0e1_0", "float 0"},
      {"00e1", "float 0"},
      {"0e1j", "complex 0 0"},
      // Found by the fuzzer: "0e" once read the digit table out of bounds.
      {"(\"x\", 0e-3++++++++++++++++++++ -0+2j)", "non-literal"},
      {"0X1f", "0x1f"},
      {"0B1", "0x1"},
      {"0O7", "0x7"},
      {"2j", "complex 0 2"},
      {"-1", "-0x1"},
      {"+1", "0x1"},
      {"- (1)", "-0x1"},
      {"(-1)", "-0x1"},
      {"--1", "non-literal"},
      {"1+2j", "complex 1 2"},
      {"-1.5-2j", "complex -1.5 -2"},
      {"(1) + (2j)", "complex 1 2"},
      {"1+2", "non-literal"},
      {"2j+1", "non-literal"},
      {"1+2j+3j", "non-literal"},
      {"1+-2j", "non-literal"},
      {"-(1+2j)", "non-literal"},
      {"True", "True"},
      {"None", "None"},
      {"...", "Ellipsis"},
      {"(1,)", "(0x1,)"},
      {"()", "()"},
      {"1, 'a'", "(0x1, 'a')"},
      {"1,", "(0x1,)"},
      {"[1, [2, ()]]", "[0x1, [0x2, ()]]"},
      {"{1, 1, 2, 1.0, True}", "{0x1, 0x2}"},
      {"{1: 'a', 1.0: 'b', True: 'c', 0x1: 'd'}", "{0x1: 'd'}"},
      {"{16: 'a', 0x10: 'b', 16.0: 'c', 0o20: 'd'}", "{0x10: 'd'}"},
      {"{(1, 2): [3], 'k': {'n': None}}", "{(0x1, 0x2): [0x3], 'k': {'n': None}}"},
      {"set()", "set()"},
      {"(set)()", "set()"},
      {"\xef\xbd\x93\xef\xbd\x85\xef\xbd\x94()", "set()"},
      {"set(())", "non-literal"},
      {"set()()", "non-literal"},
      {"-set()", "non-literal"},
      {"{}", "{}"},
      {"{**a}", "non-literal"},
      {"{[1]}", "non-literal"},
      {"{(1, [2])}", "non-literal"},
      {"{[1]: 2}", "non-literal"},
      {"{{}: 2}", "non-literal"},
      {"{set(): 2}", "non-literal"},
      {"f'x'", "non-literal"},
      {"'a' f'b'", "non-literal"},
      {"x", "non-literal"},
      {"\xef\xbc\xae\xef\xbd\x8f\xef\xbd\x8e\xef\xbd\x85", "non-literal"},
      {"-True", "non-literal"},
      {"+'a'", "non-literal"},
      {"(yield)", "non-literal"},
      {"[x for x in y]", "non-literal"},
      {"1 if 1 else 2", "non-literal"},
      {"lambda: 1", "non-literal"},
      {"'a'[0]", "non-literal"},
      {"(1, 2)[0]", "non-literal"},
      {"not 1", "non-literal"},
      {"1 < 2", "non-literal"},
      {"~1", "non-literal"},
      {"2**3", "non-literal"},
      {"(*a,)", "non-literal"},
      {"[*()]", "non-literal"},
      {"(x := 1)", "non-literal"},
      {"'a' + 'b'", "non-literal"},
      {"a.b", "non-literal"},
  };
  for (const auto& [expr, expected] : cases) EXPECT_EQ(eval(expr), expected) << expr;
}

TEST(PySourceLiteral, Equality) {
  const auto module = parse_module("a = (1, 'x', b'x', None)\nb = (1.0, 'x', b'x', None)\nc = [1.0, 'x', b'x', None]\n"
                                   "d = 'x'\ne = b'x'\nf = 2**0\n");
  const auto a = evaluate_literal(module, module.declarations[0]);
  const auto b = evaluate_literal(module, module.declarations[1]);
  const auto c = evaluate_literal(module, module.declarations[2]);
  // Numbers compare by value inside containers, so the integer 1 equals the float 1.0.
  EXPECT_TRUE(a == b);
  // The items are equal here too; a tuple and a list still differ by kind.
  EXPECT_FALSE(a == c);
  // Text and bytes with the same characters are not equal, as in Python.
  EXPECT_FALSE(evaluate_literal(module, module.declarations[3]) == evaluate_literal(module, module.declarations[4]));
  EXPECT_THROW(evaluate_literal(module, module.declarations[5]), NonLiteralError);
}

TEST(PySourceLiteral, Declarations) {
  // Only a module-level statement with a single plain name as its target is expected to count,
  // whether in brackets, annotated or without a value. The import, the chained, attribute, tuple
  // and augmented assignments, and everything nested under if, def or class must stay out.
  const auto module = parse_module(
      "import x\nrevision = 'r'; (down_revision) = None\nlabels: tuple = ()\nbare: int\na = b = 1\na.b = 2\n"
      "c, = 3,\nd += 1\nif x:\n    inner = 1\ndef f():\n    local = 1\nclass K:\n    attr = 1\n");
  std::vector<std::string> names;
  // The suffix records whether a value was given, so "bare: int" appears as "bare:" and the list
  // checks source order as well.
  for (const auto& d : module.declarations) names.push_back(d.name + (d.has_value ? "=" : ":"));
  EXPECT_EQ(names, std::vector<std::string>({"revision=", "down_revision=", "labels=", "bare:"}));
}

}  // namespace
