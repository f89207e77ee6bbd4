#pragma once

// The one reader of JSON text (RFC 8259) that the system's JSON readers are
// policies over: a tokenizer that reads each byte once, and a driver that
// walks the nesting with a stack of its own (no recursion), so reading takes
// time linear in the text's size and stack space independent of its depth.
//
// A policy is one class that says what the grammar leaves open and receives
// what is read, as events in document order:
//
//   static constexpr Numbers numbers;        // what a number may hold
//   static constexpr Surrogates surrogates;  // what a lone \uD800..\uDFFF is
//   static constexpr Depth depth;            // what max_depth counts
//   static constexpr std::size_t max_depth;    // (or a member, set per document)
//   [[noreturn]] void fail(Fault fault, Where where);  // throws; the message is the policy's
//   std::string& text();                     // where texts are decoded to (appended)
//   void null_value(); void boolean(bool); void number(std::string_view token, Where end);
//   void string_value(std::size_t from);     // the text is text().substr(from)
//   void begin_array(); void end_array();
//   void begin_object(); void name(std::size_t from); void end_object();
//
// and the options of `Options`, which a policy derives from and overrides
// where it wants another (see there), and where it wants it:
//
//   void string_read(std::size_t from, Where where);  // at each closing quote, before anything after it
//
// After name() the next value event is that member's value. A number's event
// gets its token as written ("NaN" and the infinities too), and where it
// ends (to place a range error). The reader never checks UTF-8: bytes
// outside escapes pass as they are; a policy that wants them checked does
// it in string_read(), which learns where the string's quote stood.
//
// Errors: the reader calls `fail` at the first fault, with where it lies, and
// never reads on; `fail` must throw. No state outside the call; a policy
// object serves one document at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/text.hpp"

namespace core::utils::json_reader {

enum class Fault : std::uint8_t {
  extra_data,              // something follows the document
  expecting_value,         // no value where one must stand (also "-" without digits)
  expecting_comma,         // neither "," nor the closing bracket after a value
  expecting_name,          // no '"' where a member name must stand
  expecting_colon,         // no ":" after a member name
  unterminated_string,     // the text ends inside a string
  control_character,       // a byte below 0x20 inside a string
  invalid_escape,          // a backslash before a character that is no escape
  invalid_unicode_escape,  // "\u" without four hexadecimal digits
  lone_surrogate,          // (Surrogates::refuse) a surrogate escape without its pair
  non_integer,             // (Numbers::integers) a fraction or an exponent
  fraction_digits,         // "." without digits after it
  exponent_digits,         // "e" without digits after it (and its sign)
  integer_range,           // an integer part longer than max_integer_length; or raised by a policy
  too_deep,                // more nesting than max_depth allows
  leading_zero,            // (leading_zeros == false) a digit after a leading 0
};

// Where the reader stands when a fault is found: at a value, a member's
// name, its colon or what follows an item (the place of a fault inside a
// string, number or word is the value's or the name's it belongs to).
enum class Place : std::uint8_t {
  document,      // the document's value, or what follows it
  first_item,    // just after '['
  item,          // after an array's ','
  after_item,    // after an array's item: ',' or ']'
  first_name,    // just after '{'
  name,          // after an object's ','
  colon,         // after a member's name
  member_value,  // after ':'
  after_member,  // after a member's value: ',' or '}'
};

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Where a fault lies. `at`: the offending byte (or the end of the text);
// `read`: how far the reader had read when it stopped, past `at` when it had
// taken the offending byte already (a bad escape character or hex digit);
// `token`: the first byte of the token that holds the fault (a number's
// sign, a word's first letter), else `at`. The rest place it finer for a
// policy whose texts need it: `stop`, the first byte that does not fit the
// token (a word's first wrong letter, the byte after "-", the end of the
// text; for a lone surrogate, the last hex digit of the escape left alone,
// or the first byte of the "\u" missing after a high half), else `at`; `quote`,
// the opening quote of the string that holds the fault; `escape`, the
// backslash of the \u escape being read, or of the last one read in that
// string (npos for both outside strings, and `escape` before any).
struct Where {
  std::size_t at = 0;
  std::size_t read = 0;
  std::size_t token = 0;
  std::size_t stop = 0;
  std::size_t quote = npos;
  std::size_t escape = npos;
  Place place = Place::document;
};

// The options that most policies leave as they are.
struct Options {
  static constexpr bool constants = false;              // NaN, Infinity and -Infinity are numbers
  static constexpr bool leading_zeros = true;           // false: a digit after a leading 0 is leading_zero
  static constexpr std::size_t max_integer_length = 0;  // bytes of sign and integer part; 0: any
};

enum class Numbers : std::uint8_t {
  integers,  // a '.', 'e' or 'E' after the integer part is non_integer
  any,       // JSON's numbers: integer part, fraction, exponent
  python,    // as `any`, but a '.' or an exponent without digits ends the
             // number before it (Python's scanner backs off), so "1." is 1
             // and then a '.'
};

enum class Surrogates : std::uint8_t {
  keep,    // a lone surrogate escape stays one code point (WTF-8); a high one pairs with a low one after it
  refuse,  // a lone surrogate escape is lone_surrogate
};

enum class Depth : std::uint8_t {
  values,      // too_deep where a value stands inside more than max_depth containers
  containers,  // too_deep where a container would be the (max_depth + 1)th open one
};

// The texts of the faults, as the system's readers word them (Python's
// json module's, with a few of their own). A policy takes the ones it wants.
constexpr const char* message(Fault fault) {
  switch (fault) {
    case Fault::extra_data: return "Extra data";
    case Fault::expecting_value: return "Expecting value";
    case Fault::expecting_comma: return "Expecting ',' delimiter";
    case Fault::expecting_name: return "Expecting property name enclosed in double quotes";
    case Fault::expecting_colon: return "Expecting ':' delimiter";
    case Fault::unterminated_string: return "Unterminated string";
    case Fault::control_character: return "Invalid control character";
    case Fault::invalid_escape: return "Invalid \\escape";
    case Fault::invalid_unicode_escape: return "Invalid \\uXXXX escape";
    case Fault::lone_surrogate: return "Lone surrogate escape";
    case Fault::non_integer: return "Non-integer numbers are not supported";
    case Fault::fraction_digits: return "Expecting digits after the decimal point";
    case Fault::exponent_digits: return "Expecting exponent digits";
    case Fault::integer_range: return "Integer out of range";
    case Fault::too_deep: return "Nesting too deep";
    case Fault::leading_zero: return "Leading zero";
  }
  return "Invalid JSON";
}

namespace detail {

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <class Policy>
class Reader {
 public:
  Reader(std::string_view text, Policy& policy) : text_(text), p_(policy) {}

  void document() {
    // Open containers, innermost last: true for an object.
    std::vector<bool> open;
    skip_blanks();
    for (;;) {
      // A value stands here; place_ says which.
      if constexpr (Policy::depth == Depth::values) {
        if (open.size() > p_.max_depth) fail(Fault::too_deep);
      }
      if (pos_ >= text_.size()) fail(Fault::expecting_value);
      const char c = text_[pos_];
      bool want_name = false;
      if (c == '[' || c == '{') {
        if constexpr (Policy::depth == Depth::containers) {
          if (open.size() + 1 > p_.max_depth) fail(Fault::too_deep);
        }
        ++pos_;
        const bool object = c == '{';
        if (object) {
          p_.begin_object();
        } else {
          p_.begin_array();
        }
        open.push_back(object);
        place_ = object ? Place::first_name : Place::first_item;
        skip_blanks();
        if (!take(object ? '}' : ']')) {
          if (!object) continue;
          want_name = true;
        } else {
          close(open);
        }
      } else {
        scalar(c);
      }
      // After a value (or at a member name).
      for (;;) {
        if (!want_name) {
          if (open.empty()) {
            place_ = Place::document;
            skip_blanks();
            if (pos_ != text_.size()) fail(Fault::extra_data);
            return;
          }
          place_ = open.back() ? Place::after_member : Place::after_item;
          skip_blanks();
          if (take(',')) {
            skip_blanks();
            if (!open.back()) {
              place_ = Place::item;
              break;  // the next item
            }
            place_ = Place::name;
          } else if (take(open.back() ? '}' : ']')) {
            close(open);
            continue;
          } else {
            fail(Fault::expecting_comma);
          }
        }
        want_name = false;
        if (pos_ >= text_.size() || text_[pos_] != '"') fail(Fault::expecting_name);
        const std::size_t from = p_.text().size();
        string(from);
        place_ = Place::colon;
        skip_blanks();
        if (!take(':')) fail(Fault::expecting_colon);
        place_ = Place::member_value;
        skip_blanks();
        p_.name(from);
        break;  // the member's value
      }
    }
  }

 private:
  [[noreturn]] void fail(Fault fault) const { fail(fault, pos_, pos_, pos_); }
  [[noreturn]] void fail(Fault fault, std::size_t at, std::size_t token) const { fail(fault, at, token, at); }
  [[noreturn]] void fail(Fault fault, std::size_t at, std::size_t token, std::size_t stop) const {
    p_.fail(fault, Where{at, pos_, token, stop, quote_, escape_, place_});
    __builtin_unreachable();
  }

  void skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }

  bool take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The word at the reading position, whose first letter is known to fit;
  // expecting_value at its start otherwise, `stop` at its first wrong letter.
  void word(std::string_view w) {
    std::size_t k = 1;
    while (k < w.size() && pos_ + k < text_.size() && text_[pos_ + k] == w[k]) ++k;
    if (k < w.size()) fail(Fault::expecting_value, pos_, pos_, pos_ + k);
    pos_ += w.size();
  }

  void close(std::vector<bool>& open) {
    if (open.back()) {
      p_.end_object();
    } else {
      p_.end_array();
    }
    open.pop_back();
  }

  void scalar(char c) {
    if (c == '"') {
      const std::size_t from = p_.text().size();
      string(from);
      p_.string_value(from);
    } else if (c == 'n') {
      word("null");
      p_.null_value();
    } else if (c == 't') {
      word("true");
      p_.boolean(true);
    } else if (c == 'f') {
      word("false");
      p_.boolean(false);
    } else if (Policy::constants && (c == 'N' || c == 'I' || text_.substr(pos_, 2) == "-I")) {
      const std::size_t start = pos_;
      word(c == 'N' ? "NaN" : c == 'I' ? "Infinity" : "-Infinity");
      p_.number(text_.substr(start, pos_ - start), Where{pos_, pos_, start, pos_, npos, npos, place_});
    } else if (c == '-' || is_digit(c)) {
      number();
    } else {
      fail(Fault::expecting_value);
    }
  }

  bool digits() {
    const std::size_t from = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    return pos_ > from;
  }

  void number() {
    const std::size_t start = pos_;
    take('-');
    if (take('0')) {
      if constexpr (!Policy::leading_zeros) {
        if (pos_ < text_.size() && is_digit(text_[pos_])) fail(Fault::leading_zero);
      }
    } else if (!digits()) {
      fail(Fault::expecting_value, pos_, start);
    }
    if constexpr (Policy::max_integer_length > 0) {
      constexpr std::size_t max = Policy::max_integer_length;
      if (pos_ - start > max) fail(Fault::integer_range, start + max + 1, start);
    }
    if constexpr (Policy::numbers == Numbers::integers) {
      if (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) {
        fail(Fault::non_integer);
      }
    } else if constexpr (Policy::numbers == Numbers::any) {
      if (take('.') && !digits()) fail(Fault::fraction_digits);
      if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (!take('+')) take('-');
        if (!digits()) fail(Fault::exponent_digits);
      }
    } else {
      // A part without its digits is not read: the number ends before it.
      if (pos_ + 1 < text_.size() && text_[pos_] == '.' && is_digit(text_[pos_ + 1])) {
        ++pos_;
        digits();
      }
      if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        const std::size_t mark = pos_;
        ++pos_;
        if (!take('+')) take('-');
        if (!digits()) pos_ = mark;
      }
    }
    p_.number(text_.substr(start, pos_ - start), Where{pos_, pos_, start, pos_, npos, npos, place_});
  }

  unsigned hex4() {
    if (pos_ + 4 > text_.size()) fail(Fault::invalid_unicode_escape, pos_, pos_, text_.size());
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = text_[pos_++];
      v <<= 4;
      if (h >= '0' && h <= '9') {
        v |= static_cast<unsigned>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        v |= static_cast<unsigned>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        v |= static_cast<unsigned>(h - 'A' + 10);
      } else {
        fail(Fault::invalid_unicode_escape, pos_ - 1, pos_ - 1);
      }
    }
    return v;
  }

  // The code point of the escape after "\u" (and of its low half).
  char32_t unicode_escape() {
    escape_ = pos_ - 2;
    char32_t cp = hex4();
    if constexpr (Policy::surrogates == Surrogates::keep) {
      if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
        const std::size_t save = pos_;
        escape_ = pos_;
        pos_ += 2;
        const unsigned low = hex4();
        if (low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else {
          pos_ = save;
          escape_ = save - 6;
        }
      }
    } else {
      if (cp >= 0xDC00 && cp <= 0xDFFF) fail(Fault::lone_surrogate, pos_, pos_, pos_ - 1);
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (!literal("\\u")) {
          std::size_t stop = pos_;
          if (stop < text_.size() && text_[stop] == '\\') ++stop;
          fail(Fault::lone_surrogate, pos_, pos_, stop);
        }
        escape_ = pos_ - 2;
        const unsigned low = hex4();
        if (low < 0xDC00 || low > 0xDFFF) fail(Fault::lone_surrogate, pos_, pos_, pos_ - 1);
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
    }
    return cp;
  }

  // Decodes the string at the reading position onto the policy's text,
  // which held `from` bytes before it.
  void string(std::size_t from) {
    std::string& out = p_.text();
    quote_ = pos_;
    escape_ = npos;
    ++pos_;  // the opening quote
    for (;;) {
      const std::size_t start = pos_;
      while (pos_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++pos_;
      }
      out.append(text_.data() + start, pos_ - start);
      if (pos_ >= text_.size()) fail(Fault::unterminated_string);
      const char c = text_[pos_];
      if (c == '"') {
        if constexpr (requires { p_.string_read(from, Where{}); }) {
          p_.string_read(from, Where{pos_, pos_, quote_, pos_, quote_, escape_, place_});
        }
        ++pos_;
        quote_ = npos;
        escape_ = npos;
        return;
      }
      if (c != '\\') fail(Fault::control_character);
      ++pos_;
      if (pos_ >= text_.size()) fail(Fault::unterminated_string);
      switch (text_[pos_++]) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': append_code_point(out, unicode_escape()); break;
        default: fail(Fault::invalid_escape, pos_ - 1, pos_ - 1);
      }
    }
  }

  std::string_view text_;
  Policy& p_;
  std::size_t pos_ = 0;
  Place place_ = Place::document;
  std::size_t quote_ = npos;
  std::size_t escape_ = npos;
};

}  // namespace detail

// Reads the whole of `text` as one JSON document into `policy`.
template <class Policy>
void read(std::string_view text, Policy& policy) {
  detail::Reader<Policy>(text, policy).document();
}

}  // namespace core::utils::json_reader
