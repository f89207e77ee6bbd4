/*
 * Turns source text into a flat list of tokens in one forward pass, holding a single byte
 * position, a line counter, an indentation stack and a stack of open brackets. The run loop asks
 * next() for one token at a time until it gets the end marker, and next() hands over to number(),
 * string() or the name and operator code according to the first byte. Helpers read one byte too
 * far to see where a token ends, then give it back with backup(), so the position must sit just
 * past the token when make() records its end. Errors leave through fail(), which throws, so a
 * caller gets either the full list or nothing.
 */
#include "core/utils/pysource/tokenizer.hpp"

#include <array>
#include <cstdio>
#include <string>

#include "core/utils/pysource/errors.hpp"
#include "core/utils/pysource/unicode.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::utils::pysource {

namespace {

// Lies outside 0..255, the range nextc() returns for real bytes, so end of text cannot be confused
// with a byte of the input.
constexpr int kEof = -1;
constexpr int kTabSize = 8;
// Counts the base level in slot 0, so 99 nested indents fit and the next one is refused.
constexpr int kMaxIndent = 100;
constexpr int kMaxLevel = 200;
// Applies to digits without underscores: 4300 pass, 4301 fail.
constexpr std::size_t kMaxDecimalDigits = 4300;

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_xdigit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Every byte from 128 up is let through here, so a multi-byte UTF-8 character stays in one name;
// verify_identifier() later decides whether the characters are allowed.
bool is_ident_start(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 128;
}
bool is_ident_char(int c) { return is_ident_start(c) || is_digit(c); }

// Matches whole words, case-sensitively. Words such as match and case are not in the table and
// come out as plain names with Keyword::none.
Keyword keyword_of(std::string_view s) {
  static constexpr std::array<std::pair<std::string_view, Keyword>, 35> table{{
      {"False", Keyword::k_false},     {"None", Keyword::k_none},
      {"True", Keyword::k_true},       {"and", Keyword::k_and},
      {"as", Keyword::k_as},           {"assert", Keyword::k_assert},
      {"async", Keyword::k_async},     {"await", Keyword::k_await},
      {"break", Keyword::k_break},     {"class", Keyword::k_class},
      {"continue", Keyword::k_continue}, {"def", Keyword::k_def},
      {"del", Keyword::k_del},         {"elif", Keyword::k_elif},
      {"else", Keyword::k_else},       {"except", Keyword::k_except},
      {"finally", Keyword::k_finally}, {"for", Keyword::k_for},
      {"from", Keyword::k_from},       {"global", Keyword::k_global},
      {"if", Keyword::k_if},           {"import", Keyword::k_import},
      {"in", Keyword::k_in},           {"is", Keyword::k_is},
      {"lambda", Keyword::k_lambda},   {"nonlocal", Keyword::k_nonlocal},
      {"not", Keyword::k_not},         {"or", Keyword::k_or},
      {"pass", Keyword::k_pass},       {"raise", Keyword::k_raise},
      {"return", Keyword::k_return},   {"try", Keyword::k_try},
      {"while", Keyword::k_while},     {"with", Keyword::k_with},
      {"yield", Keyword::k_yield},
  }};
  // The shortest entry is "as" and the longest are "continue" and "nonlocal", so other lengths
  // skip the scan. A new keyword outside 2 to 8 characters needs these bounds changed too.
  if (s.size() < 2 || s.size() > 8) return Keyword::none;
  for (const auto& [k, v] : table) {
    if (k == s) return v;
  }
  return Keyword::none;
}

Op one_char(int c) {
  switch (c) {
    case '(': return Op::lpar;
    case ')': return Op::rpar;
    case '[': return Op::lsqb;
    case ']': return Op::rsqb;
    case '{': return Op::lbrace;
    case '}': return Op::rbrace;
    case ':': return Op::colon;
    case ',': return Op::comma;
    case ';': return Op::semi;
    case '+': return Op::plus;
    case '-': return Op::minus;
    case '*': return Op::star;
    case '/': return Op::slash;
    case '|': return Op::vbar;
    case '&': return Op::amper;
    case '<': return Op::less;
    case '>': return Op::greater;
    case '=': return Op::equal;
    case '.': return Op::dot;
    case '%': return Op::percent;
    case '~': return Op::tilde;
    case '^': return Op::circumflex;
    case '@': return Op::at;
    default: return Op::none;
  }
}

// Op::none means the pair is not an operator, and next() then gives the second byte back and tries
// the first alone. Either argument may be kEof, which matches nothing.
Op two_chars(int c1, int c2) {
  switch (c1) {
    case '!': return c2 == '=' ? Op::notequal : Op::none;
    case '%': return c2 == '=' ? Op::percentequal : Op::none;
    case '&': return c2 == '=' ? Op::amperequal : Op::none;
    case '*': return c2 == '*' ? Op::doublestar : c2 == '=' ? Op::starequal : Op::none;
    case '+': return c2 == '=' ? Op::plusequal : Op::none;
    case '-': return c2 == '=' ? Op::minequal : c2 == '>' ? Op::rarrow : Op::none;
    case '/': return c2 == '/' ? Op::doubleslash : c2 == '=' ? Op::slashequal : Op::none;
    case ':': return c2 == '=' ? Op::colonequal : Op::none;
    case '<':
      // "<>" is NOTEQUAL to the tokenizer; the parser refuses it (no Barry as FLUFL).
      return c2 == '<' ? Op::leftshift : c2 == '=' ? Op::lessequal : c2 == '>' ? Op::notequal : Op::none;
    case '=': return c2 == '=' ? Op::eqequal : Op::none;
    case '>': return c2 == '=' ? Op::greaterequal : c2 == '>' ? Op::rightshift : Op::none;
    case '@': return c2 == '=' ? Op::atequal : Op::none;
    case '^': return c2 == '=' ? Op::circumflexequal : Op::none;
    case '|': return c2 == '=' ? Op::vbarequal : Op::none;
    default: return Op::none;
  }
}

// next() asks this only after the first two bytes already form an operator, so a longer match
// wins: "**=" is one token, not "**" followed by "=".
Op three_chars(int c1, int c2, int c3) {
  if (c1 == '*' && c2 == '*' && c3 == '=') return Op::doublestarequal;
  if (c1 == '.' && c2 == '.' && c3 == '.') return Op::ellipsis;
  if (c1 == '/' && c2 == '/' && c3 == '=') return Op::doubleslashequal;
  if (c1 == '<' && c2 == '<' && c3 == '=') return Op::leftshiftequal;
  if (c1 == '>' && c2 == '>' && c3 == '=') return Op::rightshiftequal;
  return Op::none;
}

// Pads to at least four digits but does not cut longer values: 0xE9 gives "00E9" and 0x1F600 gives
// "1F600".
std::string hex4(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(cp));
  return buf;
}

// Holds the state of one pass over one text. It keeps a view, not a copy, so the text must outlive
// run().
class Tokenizer {
 public:
  // Slot 0 of both stacks is column 0 and is never popped; the other slots are written before they
  // are read.
  explicit Tokenizer(std::string_view text) : s_(text) { indstack_[0] = altindstack_[0] = 0; }

  std::vector<Token> run() {
    std::vector<Token> out;
    out.reserve(s_.size() / 4 + 16);
    // The end marker is itself stored, so the returned list is never empty.
    for (;;) {
      Token t = next();
      out.push_back(t);
      if (t.type == TokenType::endmarker) break;
    }
    return out;
  }

 private:
  std::string_view s_;
  std::size_t cur_ = 0;
  // Offset of the first byte of the current token. For prefixed strings this is the prefix, not
  // the quote.
  std::size_t start_ = 0;
  std::uint32_t line_ = 1;
  // True when the next byte read begins a line, which makes next() measure indentation before
  // looking for a token.
  bool atbol_ = true;
  bool cont_line_ = false;
  int indent_ = 0;
  // Indent or dedent tokens still owed to the caller: positive for indents, negative for dedents.
  // next() pays out one per call.
  int pendin_ = 0;
  int indstack_[kMaxIndent];
  // Same levels as indstack_, but measured with a tab counting as one column. Comparing both
  // reveals indentation whose meaning depends on the tab width.
  int altindstack_[kMaxIndent];
  int level_ = 0;
  // Opening brackets not yet closed, innermost at level_ - 1. While level_ is above 0, line ends
  // and indentation produce no tokens.
  char parenstack_[kMaxLevel];

  [[noreturn]] void fail(const std::string& message) {
    throw SyntaxError(message + " (line " + std::to_string(line_) + ")");
  }

  int nextc() {
    if (cur_ >= s_.size()) {
      cur_ = s_.size() + 1;  // so that a backup after EOF is harmless
      return kEof;
    }
    // The cast keeps bytes above 127 positive; as a signed char, 0xFF would become -1 and look
    // like kEof.
    const unsigned char c = static_cast<unsigned char>(s_[cur_++]);
    if (c == '\n') ++line_;
    return c;
  }
  // Must be given the byte that was just read, because that value decides whether the line counter
  // is undone. Several bytes can be returned in a row if passed in reverse order.
  void backup(int c) {
    if (c == kEof) {
      cur_ = s_.size();
      return;
    }
    --cur_;
    if (c == '\n') --line_;
  }

  // Stamps the current line, so callers whose token has already moved past a line end, as in
  // string() and the newline case, correct it afterwards. Offsets are narrowed to 32 bits.
  Token make(TokenType type, std::size_t b, std::size_t e) {
    Token t;
    t.type = type;
    t.begin = static_cast<std::uint32_t>(b);
    t.end = static_cast<std::uint32_t>(e);
    t.line = line_;
    return t;
  }

  // A backslash has been read: it must end the line, and more must follow.
  int continuation_line() {
    int c = nextc();
    if (c != '\n') fail("unexpected character after line continuation character");
    c = nextc();
    if (c == kEof) fail("unexpected EOF while parsing");
    // Only a peek: the first byte of the joined line stays unread, and the caller reads it again.
    backup(c);
    return c;
  }

  // Restores both position and line whatever the outcome, since a failed match may have stepped
  // over a line end or past the end of the text.
  bool lookahead(std::string_view test) {
    std::size_t save = cur_;
    std::uint32_t save_line = line_;
    bool ok = true;
    for (char ch : test) {
      if (nextc() != static_cast<unsigned char>(ch)) {
        ok = false;
        break;
      }
    }
    cur_ = save;
    line_ = save_line;
    return ok;
  }

  // After a number: a name character may follow only as the start of one of
  // the keywords that can follow a number (a deprecation warning in 3.11).
  void verify_end_of_number(int c, const char* kind) {
    bool r = false;
    if (c == 'a') {
      r = lookahead("nd");
    } else if (c == 'e') {
      r = lookahead("lse");
    } else if (c == 'f') {
      r = lookahead("or");
    } else if (c == 'i') {
      int c2 = nextc();
      r = (c2 == 'f' || c2 == 'n' || c2 == 's');
      backup(c2);
    } else if (c == 'o') {
      r = lookahead("r");
    } else if (c == 'n') {
      r = lookahead("ot");
    }
    if (r) return;
    if (c != kEof && is_ident_char(c)) fail(std::string("invalid ") + kind + " literal");
  }

  // Assumes one digit has been consumed and returns the first byte that does not belong, still
  // unreturned. An underscore must stand between digits: "1_000" passes, while "1__0" and "1_"
  // fail.
  int decimal_tail() {
    int c;
    for (;;) {
      do {
        c = nextc();
      } while (is_digit(c));
      if (c != '_') break;
      c = nextc();
      if (!is_digit(c)) fail("invalid decimal literal");
    }
    return c;
  }

  void verify_identifier(std::size_t b, std::size_t e) {
    std::string_view id = s_.substr(b, e - b);
    // Decoded strictly as UTF-8; then XID_Start or "_" first and XID_Continue after.
    if (!is_valid_utf8(id)) fail("(unicode error) 'utf-8' codec can't decode an identifier");
    std::size_t i = 0;
    bool first = true;
    while (i < id.size()) {
      const char32_t cp = next_code_point(id, i);
      const bool ok = first ? (cp == '_' || is_identifier_start(cp)) : is_identifier_continue(cp);
      if (!ok) {
        // A printable character is shown in the message; an unprintable one is given by code point
        // alone, as it would not be visible.
        if (is_printable(cp)) {
          std::string ch;
          append_code_point(ch, cp);
          fail("invalid character '" + ch + "' (U+" + hex4(cp) + ")");
        }
        fail("invalid non-printable character U+" + hex4(cp));
      }
      first = false;
    }
  }

  // The first digit is passed in and start_ points at it. Plain integers fall through to the
  // shared ending, while fractions, exponents and imaginary numbers return through their own
  // helpers.
  Token number(int c) {
    std::size_t b = start_;
    bool decimal_int = false;
    if (c == '0') {
      c = nextc();
      if (c == 'x' || c == 'X') {
        c = nextc();
        // Each round takes one optional underscore and then at least one digit, so "0x_1f" passes
        // while "0x", "0x1_" and "0x__1" fail. The octal and binary loops work the same way.
        do {
          if (c == '_') c = nextc();
          if (!is_xdigit(c)) fail("invalid hexadecimal literal");
          do {
            c = nextc();
          } while (is_xdigit(c));
        } while (c == '_');
        verify_end_of_number(c, "hexadecimal");
      } else if (c == 'o' || c == 'O') {
        c = nextc();
        do {
          if (c == '_') c = nextc();
          if (c < '0' || c >= '8') {
            if (is_digit(c)) fail(std::string("invalid digit '") + static_cast<char>(c) + "' in octal literal");
            fail("invalid octal literal");
          }
          do {
            c = nextc();
          } while ('0' <= c && c < '8');
        } while (c == '_');
        // A digit that is too large ends the loop above; catching it here gives a precise message.
        // For "0o18" it names '8'.
        if (is_digit(c)) fail(std::string("invalid digit '") + static_cast<char>(c) + "' in octal literal");
        verify_end_of_number(c, "octal");
      } else if (c == 'b' || c == 'B') {
        c = nextc();
        do {
          if (c == '_') c = nextc();
          if (c != '0' && c != '1') {
            if (is_digit(c)) fail(std::string("invalid digit '") + static_cast<char>(c) + "' in binary literal");
            fail("invalid binary literal");
          }
          do {
            c = nextc();
          } while (c == '0' || c == '1');
        } while (c == '_');
        if (is_digit(c)) fail(std::string("invalid digit '") + static_cast<char>(c) + "' in binary literal");
        verify_end_of_number(c, "binary");
      } else {
        bool nonzero = false;
        // Runs over zeros and single underscores, so "0", "00" and "0_0" are valid integers.
        for (;;) {
          if (c == '_') {
            c = nextc();
            if (!is_digit(c)) fail("invalid decimal literal");
          }
          if (c != '0') break;
          c = nextc();
        }
        if (is_digit(c)) {
          // Not an error yet: "007" is refused, but "007.5", "007e1" and "007j" are valid, so the
          // suffix has to be seen first.
          nonzero = true;
          c = decimal_tail();
        }
        if (c == '.') {
          c = nextc();
          return fraction(c, b);
        } else if (c == 'e' || c == 'E') {
          return exponent(c, b);
        } else if (c == 'j' || c == 'J') {
          return imaginary(b);
        } else if (nonzero) {
          fail("leading zeros in decimal integer literals are not permitted; use an 0o prefix for octal integers");
        }
        verify_end_of_number(c, "decimal");
      }
    } else {
      c = decimal_tail();
      if (c == '.') {
        c = nextc();
        return fraction(c, b);
      }
      if (c == 'e' || c == 'E') return exponent(c, b);
      if (c == 'j' || c == 'J') return imaginary(b);
      verify_end_of_number(c, "decimal");
      // Set only for integers with a nonzero first digit. Floats and imaginary numbers have
      // returned by now, so the digit limit does not touch them, and hex, octal and binary
      // literals are exempt too.
      decimal_int = true;
    }
    backup(c);
    if (decimal_int) {
      std::size_t digits = 0;
      // Underscores are not counted, so "1_000" has 4 digits. The terminator must already be given
      // back, or it would be counted.
      for (std::size_t i = b; i < cur_; ++i) digits += (s_[i] != '_');
      if (digits > kMaxDecimalDigits) {
        fail("Exceeds the limit (4300 digits) for integer string conversion: value has " +
             std::to_string(digits) + " digits");
      }
    }
    return make(TokenType::number, b, cur_);
  }

  // Receives the byte after the dot, and digits are optional there, so "1." and "1.e5" are
  // numbers. next() also enters here for ".5", with b at the dot.
  Token fraction(int c, std::size_t b) {
    if (is_digit(c)) c = decimal_tail();
    if (c == 'e' || c == 'E') return exponent(c, b);
    if (c == 'j' || c == 'J') return imaginary(b);
    verify_end_of_number(c, "decimal");
    backup(c);
    return make(TokenType::number, b, cur_);
  }

  // Receives the 'e' already read. In "1else" no digit follows, so the 'l' is returned, "lse" is
  // recognised as a keyword's tail, and the 'e' is returned too, leaving the number "1". "1e"
  // followed by a blank fails instead.
  Token exponent(int e, std::size_t b) {
    int c = nextc();
    if (c == '+' || c == '-') {
      // Once a sign is read the exponent is committed: "1e+" without a digit is an error, with no
      // falling back to a keyword.
      c = nextc();
      if (!is_digit(c)) fail("invalid decimal literal");
    } else if (!is_digit(c)) {
      backup(c);
      verify_end_of_number(e, "decimal");
      backup(e);
      return make(TokenType::number, b, cur_);
    }
    c = decimal_tail();
    if (c == 'j' || c == 'J') return imaginary(b);
    verify_end_of_number(c, "decimal");
    backup(c);
    return make(TokenType::number, b, cur_);
  }

  Token imaginary(std::size_t b) {
    int c = nextc();
    verify_end_of_number(c, "imaginary");
    backup(c);
    return make(TokenType::number, b, cur_);
  }

  // Called with the opening quote consumed. Two quotes followed by something else are an empty
  // string, so end_quote_size starts at 1 and the loop is skipped; three quotes open a
  // triple-quoted string.
  Token string(int quote) {
    const std::uint32_t first_line = line_;
    int quote_size = 1;
    int end_quote_size = 0;
    int c = nextc();
    if (c == quote) {
      c = nextc();
      if (c == quote) {
        quote_size = 3;
      } else {
        end_quote_size = 1;
      }
    }
    if (c != quote) backup(c);
    while (end_quote_size != quote_size) {
      c = nextc();
      if (c == kEof || (quote_size == 1 && c == '\n')) {
        // Reading may have advanced many lines, so the counter is set back to make the error point
        // at the opening quote.
        line_ = first_line;
        if (quote_size == 3) fail("unterminated triple-quoted string literal");
        fail("unterminated string literal");
      }
      if (c == quote) {
        // Counts consecutive quotes, and any other byte resets the count, so a triple-quoted
        // string may contain one or two quotes in a row.
        ++end_quote_size;
      } else {
        end_quote_size = 0;
        // The byte after a backslash is skipped unseen, so an escaped quote does not close the
        // string and an escaped line end may appear in a single-quoted one. This holds for raw
        // strings too.
        if (c == '\\') nextc();
      }
    }
    Token t = make(TokenType::string, start_, cur_);
    t.line = first_line;
    return t;
  }

  // Works in a fixed order: measure indentation at a line start, pay out owed indents or dedents,
  // skip blanks and comments, then match names, line ends, dots, numbers, strings and operators.
  // Blank lines and line ends inside brackets jump back to the top without producing a token.
  Token next() {
    int c;
    bool blankline;
  nextline:
    blankline = false;
    if (atbol_) {
      int col = 0, altcol = 0, cont_line_col = 0;
      atbol_ = false;
      for (;;) {
        c = nextc();
        if (c == ' ') {
          ++col;
          ++altcol;
        } else if (c == '\t') {
          // Moves to the next multiple of 8: column 3 becomes 8, and 8 becomes 16. One tab thus
          // gives col 8 and altcol 1, while eight spaces give 8 and 8, a mismatch reported as
          // inconsistent.
          col = (col / kTabSize + 1) * kTabSize;
          altcol = altcol + 1;
        } else if (c == '\014') {
          col = altcol = 0;
        } else if (c == '\\') {
          // Keeps the first nonzero column at which a backslash appeared, so the line's
          // indentation is what preceded that backslash. With two blanks, a backslash and then
          // four blanks, col reaches 6 but 2 is used.
          cont_line_col = cont_line_col ? cont_line_col : col;
          c = continuation_line();
        } else {
          break;
        }
      }
      backup(c);
      // Lines with nothing but blanks or a comment must not change the indentation, however far
      // they are indented.
      if (c == '#' || c == '\n') blankline = true;
      if (!blankline && level_ == 0) {
        col = cont_line_col ? cont_line_col : col;
        altcol = cont_line_col ? cont_line_col : altcol;
        if (col == indstack_[indent_]) {
          if (altcol != altindstack_[indent_]) fail("inconsistent use of tabs and spaces in indentation");
        } else if (col > indstack_[indent_]) {
          if (indent_ + 1 >= kMaxIndent) fail("too many levels of indentation");
          if (altcol <= altindstack_[indent_]) fail("inconsistent use of tabs and spaces in indentation");
          ++pendin_;
          indstack_[++indent_] = col;
          altindstack_[indent_] = altcol;
        } else {
          // One dedent is owed per level popped. With levels 0, 4 and 8, column 4 pops one and
          // column 0 pops two, while column 6 pops one and then fails because it matches no level.
          while (indent_ > 0 && col < indstack_[indent_]) {
            --pendin_;
            --indent_;
          }
          if (col != indstack_[indent_]) fail("unindent does not match any outer indentation level");
          if (altcol != altindstack_[indent_]) fail("inconsistent use of tabs and spaces in indentation");
        }
      }
    }

    start_ = cur_;
    // Comes before any further reading, so these zero-width tokens precede the first token of the
    // line. At end of text this is also how open blocks are closed before the end marker.
    if (pendin_ != 0) {
      if (pendin_ < 0) {
        ++pendin_;
        return make(TokenType::dedent, cur_, cur_);
      }
      --pendin_;
      return make(TokenType::indent, cur_, cur_);
    }

  again:
    do {
      c = nextc();
    } while (c == ' ' || c == '\t' || c == '\014');
    // The loop above has read one byte beyond the blanks, so the token starts one back.
    start_ = cur_ - 1;

    if (c == '#') {
      while (c != kEof && c != '\n') c = nextc();
    }

    if (c == kEof) {
      if (level_) fail(std::string("'") + parenstack_[level_ - 1] + "' was never closed");
      return make(TokenType::endmarker, s_.size(), s_.size());
    }

    if (is_ident_start(c)) {
      bool saw_b = false, saw_r = false, saw_u = false, saw_f = false;
      for (;;) {
        // Accepts b, u, r and f in either case, each at most once, with r combining only with b or
        // f, in either order. If no quote follows, the letters read so far are simply the start of
        // a name: in "bar" the loop stops at 'a' and the name loop goes on from there.
        if (!(saw_b || saw_u || saw_f) && (c == 'b' || c == 'B')) {
          saw_b = true;
        } else if (!(saw_b || saw_u || saw_r || saw_f) && (c == 'u' || c == 'U')) {
          saw_u = true;
        } else if (!(saw_r || saw_u) && (c == 'r' || c == 'R')) {
          saw_r = true;
        } else if (!(saw_f || saw_b || saw_u) && (c == 'f' || c == 'F')) {
          saw_f = true;
        } else {
          break;
        }
        c = nextc();
        if (c == '"' || c == '\'') return string(c);
      }
      bool nonascii = false;
      while (c != kEof && is_ident_char(c)) {
        if (c >= 128) nonascii = true;
        c = nextc();
      }
      backup(c);
      if (nonascii) verify_identifier(start_, cur_);
      Token t = make(TokenType::name, start_, cur_);
      // Keywords are pure ASCII, so a name with other bytes cannot be one and skips the lookup.
      if (!nonascii) t.keyword = keyword_of(s_.substr(start_, cur_ - start_));
      return t;
    }

    if (c == '\n') {
      atbol_ = true;
      if (blankline || level_ > 0) goto nextline;
      cont_line_ = false;
      // The line end itself is left out of the span. After a trailing comment, start_ is still at
      // the '#', so the token covers the comment text.
      Token t = make(TokenType::newline, start_, cur_ - 1);
      // nextc() has already counted this line end, so the token belongs to the line before.
      t.line = line_ - 1;
      return t;
    }

    // Handled ahead of the operator tables because two_chars() has no pair starting with a dot,
    // and because ".5" is a number.
    if (c == '.') {
      c = nextc();
      if (is_digit(c)) {
        return fraction(c, start_);
      } else if (c == '.') {
        c = nextc();
        if (c == '.') {
          Token t = make(TokenType::op, start_, cur_);
          t.op = Op::ellipsis;
          return t;
        }
        // Two dots without a third are not an operator, so both later bytes go back, last one
        // first, and a single dot is returned.
        backup(c);
        backup('.');
      } else {
        backup(c);
      }
      Token t = make(TokenType::op, start_, cur_);
      t.op = Op::dot;
      return t;
    }

    if (is_digit(c)) return number(c);

    if (c == '"' || c == '\'') return string(c);

    if (c == '\\') {
      continuation_line();
      cont_line_ = true;
      // Goes on within the same logical line: no newline token is made, and the next line's
      // leading blanks are skipped instead of being measured as indentation.
      goto again;
    }

    {
      int c2 = nextc();
      Op two = two_chars(c, c2);
      if (two != Op::none) {
        // Tests the bytes, not the operator, since two_chars() gives the same Op::notequal for
        // "!=".
        if (c == '<' && c2 == '>') fail("invalid syntax: '<>'");
        int c3 = nextc();
        Op three = three_chars(c, c2, c3);
        if (three != Op::none) {
          two = three;
        } else {
          backup(c3);
        }
        Token t = make(TokenType::op, start_, cur_);
        t.op = two;
        return t;
      }
      backup(c2);
    }

    switch (c) {
      case '(':
      case '[':
      case '{':
        if (level_ >= kMaxLevel) fail("too many nested parentheses");
        // Checked against kMaxLevel just above, so 200 open brackets fit and the 201st is refused
        // before it could be written past the array.
        parenstack_[level_++] = static_cast<char>(c);
        break;
      case ')':
      case ']':
      case '}': {
        if (!level_) fail(std::string("unmatched '") + static_cast<char>(c) + "'");
        const char opening = parenstack_[--level_];
        // The bracket is popped first and then compared, so "(]" fails with a message that names
        // both characters.
        if (!((opening == '(' && c == ')') || (opening == '[' && c == ']') || (opening == '{' && c == '}'))) {
          fail(std::string("closing parenthesis '") + static_cast<char>(c) +
               "' does not match opening parenthesis '" + opening + "'");
        }
        break;
      }
      default:
        break;
    }

    const Op op = one_char(c);
    if (op == Op::none) {
      // Bytes from 128 up were taken as names earlier, so c is ASCII here and can be printed as
      // one character in the other message.
      if (c < 0x20 || c == 0x7F) fail("invalid non-printable character U+" + hex4(static_cast<char32_t>(c)));
      fail(std::string("invalid character '") + static_cast<char>(c) + "'");
    }
    Token t = make(TokenType::op, start_, cur_);
    t.op = op;
    return t;
  }
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) { return Tokenizer(text).run(); }

}  // namespace core::utils::pysource
