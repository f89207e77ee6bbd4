// The reader core under a policy that records what it is told: the events in
// document order, or the one fault with where it lies, for each of its
// knobs.
#include "core/utils/json_reader.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace jr = core::utils::json_reader;

// Thrown by fail, which must not return to the reader. It carries nothing because the fault has
// already been written to the policy's events.
struct Stop {};

// The template arguments become the static options that the reader takes from its policy, so one
// recorder serves for each combination of settings.
template <jr::Numbers N, jr::Surrogates S, jr::Depth D, std::size_t Max>
struct Recorder : jr::Options {
  static constexpr jr::Numbers numbers = N;
  static constexpr jr::Surrogates surrogates = S;
  // Depth::containers counts open containers, so with a limit of 2 "[[[]]]" fails at the third
  // bracket, offset 2. Depth::values counts what surrounds a value: the same text passes, and
  // "[[[1]]]" fails at the 1, offset 3.
  static constexpr jr::Depth depth = D;
  static constexpr std::size_t max_depth = Max;

  std::string events;
  // Decoded text of strings and names gathers here; the callbacks receive the offset at which
  // their own text begins.
  std::string buffer;

  [[noreturn]] void fail(jr::Fault fault, jr::Where where) {
    // The fault replaces the events recorded so far, so a failed reading yields the fault alone.
    events = "fault " + std::to_string(static_cast<int>(fault)) + " at " + std::to_string(where.at) + " read " +
             std::to_string(where.read) + " token " + std::to_string(where.token);
    throw Stop{};
  }
  std::string& text() { return buffer; }
  void add(std::string_view a, std::string_view b = {}, std::string_view c = {}, std::string_view d = {}) {
    // A space goes between events but not before the first, which the length check of the deep
    // nesting test relies on.
    if (!events.empty()) events.push_back(' ');
    events.append(a).append(b).append(c).append(d);
  }
  void null_value() { add("null"); }
  void boolean(bool b) { add(b ? "true" : "false"); }
  // The token is the number as spelled in the document, and end.at is the offset just past it: in
  // "[[1]]" the digit is at 2 and the event is n1@3.
  void number(std::string_view token, jr::Where end) {
    add("n", token, "@", std::to_string(end.at));
  }
  void string_value(std::size_t from) { add("s'", std::string_view(buffer).substr(from), "'"); }
  void begin_array() { add("["); }
  void end_array() { add("]"); }
  void begin_object() { add("{"); }
  void name(std::size_t from) { add("k'", std::string_view(buffer).substr(from), "'"); }
  void end_object() { add("}"); }
};

// Reads one document with a fresh policy. Stop can be dropped here because p.events already holds
// the description of the fault.
template <class P>
std::string run(const std::string& text) {
  P p;
  try {
    jr::read(text, p);
  } catch (const Stop&) {
  }
  return p.events;
}

using Python = Recorder<jr::Numbers::any, jr::Surrogates::refuse, jr::Depth::containers, 2>;
using Strict = Recorder<jr::Numbers::integers, jr::Surrogates::keep, jr::Depth::values, 2>;

// Must build the same text as Recorder::fail, since expected and recorded faults are compared as
// strings.
std::string fault(jr::Fault f, int at, int read, int token) {
  return "fault " + std::to_string(static_cast<int>(f)) + " at " + std::to_string(at) + " read " +
         std::to_string(read) + " token " + std::to_string(token);
}

TEST(JsonReader, EventsAndFaults) {
  using F = jr::Fault;
  struct Case {
    std::string text;
    std::string python;  // Numbers::any, Surrogates::refuse, two open containers at most
    // Numbers::integers stops at the first sign of a fraction or exponent: "1." is refused as a
    // non-integer at offset 1, before the missing digits after the point can matter.
    std::string strict;  // Numbers::integers, Surrogates::keep, values inside two containers at most
  };
  const std::vector<Case> cases = {
      {R"( {"a": [1, -0, true], "a": {}, "b": null} )",
       "{ k'a' [ n1@9 n-0@13 true ] k'a' { } k'b' null }", "{ k'a' [ n1@9 n-0@13 true ] k'a' { } k'b' null }"},
      {R"("\u00e9\ud83d\ude00\/")", "s'\xC3\xA9\xF0\x9F\x98\x80/'", "s'\xC3\xA9\xF0\x9F\x98\x80/'"},
      {"1.5e+3", "n1.5e+3@6", fault(F::non_integer, 1, 1, 1)},
      {"1.", fault(F::fraction_digits, 2, 2, 2), fault(F::non_integer, 1, 1, 1)},
      {"1e-", fault(F::exponent_digits, 3, 3, 3), fault(F::non_integer, 1, 1, 1)},
      {"[1, -x]", fault(F::expecting_value, 5, 5, 4), fault(F::expecting_value, 5, 5, 4)},
      {R"("\ud800")", fault(F::lone_surrogate, 7, 7, 7), "s'\xED\xA0\x80'"},
      {R"("\ud800\u0041")", fault(F::lone_surrogate, 13, 13, 13), "s'\xED\xA0\x80" "A'"},
      {R"("\udc00")", fault(F::lone_surrogate, 7, 7, 7), "s'\xED\xB0\x80'"},
      {R"("\q")", fault(F::invalid_escape, 2, 3, 2), fault(F::invalid_escape, 2, 3, 2)},
      {R"("\u12G4")", fault(F::invalid_unicode_escape, 5, 6, 5), fault(F::invalid_unicode_escape, 5, 6, 5)},
      {R"("\u12")", fault(F::invalid_unicode_escape, 3, 3, 3), fault(F::invalid_unicode_escape, 3, 3, 3)},
      {"\"a\x01\"", fault(F::control_character, 2, 2, 2), fault(F::control_character, 2, 2, 2)},
      {"\"ab", fault(F::unterminated_string, 3, 3, 3), fault(F::unterminated_string, 3, 3, 3)},
      {"1 2", fault(F::extra_data, 2, 2, 2), fault(F::extra_data, 2, 2, 2)},
      {"[1 2]", fault(F::expecting_comma, 3, 3, 3), fault(F::expecting_comma, 3, 3, 3)},
      {"[1,]", fault(F::expecting_value, 3, 3, 3), fault(F::expecting_value, 3, 3, 3)},
      {"{1:2}", fault(F::expecting_name, 1, 1, 1), fault(F::expecting_name, 1, 1, 1)},
      {R"({"a" 1})", fault(F::expecting_colon, 5, 5, 5), fault(F::expecting_colon, 5, 5, 5)},
      {"", fault(F::expecting_value, 0, 0, 0), fault(F::expecting_value, 0, 0, 0)},
      {"nul", fault(F::expecting_value, 0, 0, 0), fault(F::expecting_value, 0, 0, 0)},
      // Depth: two open containers, or values inside at most two.
      {"[[1]]", "[ [ n1@3 ] ]", "[ [ n1@3 ] ]"},
      {"[[[]]]", fault(F::too_deep, 2, 2, 2), "[ [ [ ] ] ]"},
      {"[[[1]]]", fault(F::too_deep, 2, 2, 2), fault(F::too_deep, 3, 3, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run<Python>(c.text), c.python);
    EXPECT_EQ(run<Strict>(c.text), c.strict);
  }
}

// The stack is the reader's own: nesting far beyond any recursion the
// process's stack would allow reads to its end.
TEST(JsonReader, DeepNestingWithoutRecursion) {
  using Deep = Recorder<jr::Numbers::any, jr::Surrogates::refuse, jr::Depth::containers, 1000000>;
  // Half the policy's limit of 1000000, so the depth check does not end the reading early.
  const std::size_t n = 500000;
  Deep p;
  jr::read(std::string(n, '[') + std::string(n, ']'), p);
  // There are n opening and n closing events of one character, joined by 2n - 1 spaces: 2n + 2n -
  // 1 = 4n - 1, here 1999999.
  EXPECT_EQ(p.events.size(), 4 * n - 1);
}

// The options a policy may add, and the finer places of a fault. Each
// reading gives its events, or only its fault, as "fault <kind> at <at> stop <stop>
// quote <quote> escape <escape> place <place>" (-1 for npos).
template <jr::Numbers N, jr::Surrogates S>
struct Wider : Recorder<N, S, jr::Depth::values, 2> {
  // NaN, Infinity and -Infinity are then reported through number like other tokens.
  static constexpr bool constants = true;
  static constexpr bool leading_zeros = false;
  // The sign and the fraction do not count: "12345.5" passes with five integer digits, while
  // "-123456" fails at offset 6, its sixth digit.
  static constexpr std::size_t max_integer_length = 5;

  // Hides the fail of Recorder. The reader is handed the policy under its own type, so this one is
  // called without being virtual.
  [[noreturn]] void fail(jr::Fault fault, jr::Where where) {
    // npos is the largest std::size_t and would print as a long number, so it is written as -1.
    auto n = [](std::size_t v) { return v == jr::npos ? std::string("-1") : std::to_string(v); };
    this->events = "fault " + std::to_string(static_cast<int>(fault)) + " at " + n(where.at) + " stop " + n(where.stop) +
                   " quote " + n(where.quote) + " escape " + n(where.escape) + " place " +
                   std::to_string(static_cast<int>(where.place));
    throw Stop{};
  }
  // The strings as they are closed, with where their quote stood.
  void string_read(std::size_t from, jr::Where where) {
    // Comes before the name or string_value event for the same text: {"a":1} gives q1'a' and then
    // k'a'. The this-> is required because the base class depends on the template parameters.
    this->add("q" + std::to_string(where.quote) + "'", std::string_view(this->buffer).substr(from), "'");
  }
};

// The counterpart of Wider::fail; both must keep the same wording and order of fields.
std::string wide(jr::Fault f, long at, long stop, long quote, long escape, jr::Place place) {
  return "fault " + std::to_string(static_cast<int>(f)) + " at " + std::to_string(at) + " stop " + std::to_string(stop) +
         " quote " + std::to_string(quote) + " escape " + std::to_string(escape) + " place " +
         std::to_string(static_cast<int>(place));
}

TEST(JsonReader, OptionsAndFinerPlaces) {
  using F = jr::Fault;
  using P = jr::Place;
  using Backing = Wider<jr::Numbers::python, jr::Surrogates::keep>;
  using Refusing = Wider<jr::Numbers::any, jr::Surrogates::refuse>;
  struct Case {
    std::string text;
    // Numbers::python ends a number before a part that lacks digits. In "[1.]" the number is just
    // 1, and the point at offset 2 then stands where a comma should.
    std::string backing;   // Numbers::python, Surrogates::keep
    std::string refusing;  // Numbers::any, Surrogates::refuse
  };
  // at and stop separate the place of a fault from the character that revealed it: in "[1, nux]"
  // the word starts at 4 and its wrong letter is at 6. With "-Inf" the stop is 4, the end of the
  // text.
  const std::vector<Case> cases = {
      // Words and constants: the wrong letter is the stop, the word's start the place of the fault.
      {"[NaN, -Infinity, Infinity]", "[ nNaN@4 n-Infinity@15 nInfinity@25 ]", "[ nNaN@4 n-Infinity@15 nInfinity@25 ]"},
      {"[1, nux]", wide(F::expecting_value, 4, 6, -1, -1, P::item), wide(F::expecting_value, 4, 6, -1, -1, P::item)},
      {"-Inf", wide(F::expecting_value, 0, 4, -1, -1, P::document), wide(F::expecting_value, 0, 4, -1, -1, P::document)},
      {"-x", wide(F::expecting_value, 1, 1, -1, -1, P::document), wide(F::expecting_value, 1, 1, -1, -1, P::document)},
      // Python's numbers back off a part without digits; JSON's refuse it.
      {"[1.]", wide(F::expecting_comma, 2, 2, -1, -1, P::after_item), wide(F::fraction_digits, 3, 3, -1, -1, P::first_item)},
      {"1e+x", wide(F::extra_data, 1, 1, -1, -1, P::document), wide(F::exponent_digits, 3, 3, -1, -1, P::document)},
      {"[1.5e3]", "[ n1.5e3@6 ]", "[ n1.5e3@6 ]"},
      {"01", wide(F::leading_zero, 1, 1, -1, -1, P::document), wide(F::leading_zero, 1, 1, -1, -1, P::document)},
      {"-123456", wide(F::integer_range, 6, 6, -1, -1, P::document), wide(F::integer_range, 6, 6, -1, -1, P::document)},
      {"12345.5", "n12345.5@7", "n12345.5@7"},
      // Places around members and items.
      {"{", wide(F::expecting_name, 1, 1, -1, -1, P::first_name), wide(F::expecting_name, 1, 1, -1, -1, P::first_name)},
      {R"({"a":1,})", wide(F::expecting_name, 7, 7, -1, -1, P::name), wide(F::expecting_name, 7, 7, -1, -1, P::name)},
      {R"({"a":1})", "{ q1'a' k'a' n1@6 }", "{ q1'a' k'a' n1@6 }"},
      {"[", wide(F::expecting_value, 1, 1, -1, -1, P::first_item), wide(F::expecting_value, 1, 1, -1, -1, P::first_item)},
      {"[[[1]]]", wide(F::too_deep, 3, 3, -1, -1, P::first_item), wide(F::too_deep, 3, 3, -1, -1, P::first_item)},
      // Strings: the opening quote, and the last \u escape read.
      {R"(["ab)", wide(F::unterminated_string, 4, 4, 1, -1, P::first_item),
       wide(F::unterminated_string, 4, 4, 1, -1, P::first_item)},
      {R"("\u0041)", wide(F::unterminated_string, 7, 7, 0, 1, P::document),
       wide(F::unterminated_string, 7, 7, 0, 1, P::document)},
      {R"("\ud800\udc00)", wide(F::unterminated_string, 13, 13, 0, 7, P::document),
       wide(F::unterminated_string, 13, 13, 0, 7, P::document)},
      {R"("\ud800\u12G4")", wide(F::invalid_unicode_escape, 11, 11, 0, 7, P::document),
       wide(F::invalid_unicode_escape, 11, 11, 0, 7, P::document)},
      {R"("\u12)", wide(F::invalid_unicode_escape, 3, 5, 0, 1, P::document),
       wide(F::invalid_unicode_escape, 3, 5, 0, 1, P::document)},
      // A lone surrogate: the last digit of the escape left alone, or the missing "\u".
      {R"("\udc00")", "q0'\xED\xB0\x80' s'\xED\xB0\x80'", wide(F::lone_surrogate, 7, 6, 0, 1, P::document)},
      {R"("\ud800\u0041")", "q0'\xED\xA0\x80" "A' s'\xED\xA0\x80" "A'", wide(F::lone_surrogate, 13, 12, 0, 7, P::document)},
      {R"("\ud800x")", "q0'\xED\xA0\x80x' s'\xED\xA0\x80x'", wide(F::lone_surrogate, 7, 7, 0, 1, P::document)},
      {R"("\ud800\x")", wide(F::invalid_escape, 8, 8, 0, 1, P::document), wide(F::lone_surrogate, 7, 8, 0, 1, P::document)},
      {R"("\ud800)", wide(F::unterminated_string, 7, 7, 0, 1, P::document), wide(F::lone_surrogate, 7, 7, 0, 1, P::document)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run<Backing>(c.text), c.backing);
    EXPECT_EQ(run<Refusing>(c.text), c.refusing);
  }
}

// A policy may set its depth per document.
TEST(JsonReader, DepthSetPerDocument) {
  struct PerDocument : Recorder<jr::Numbers::any, jr::Surrogates::keep, jr::Depth::containers, 0> {
    // A plain member hides the static max_depth of 0 inherited from Recorder, so the limit can be
    // changed on the object before reading.
    std::size_t max_depth = 3;
  };
  PerDocument p;
  // Three arrays are open at the deepest point, which a limit of 3 still allows and the limit of 2
  // below does not.
  EXPECT_NO_THROW(jr::read("[[[]]]", p));
  PerDocument q;
  q.max_depth = 2;
  EXPECT_THROW(jr::read("[[[]]]", q), Stop);
}

}  // namespace
