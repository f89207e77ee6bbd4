/*
 * Checks Python string literals and, for plain, raw and bytes ones, can also build their value.
 * check_string_token() has split_string_token() separate prefix and body, then picks a decoder by
 * the flags. A null output pointer means check only: the same errors are thrown but nothing is
 * stored. F-strings go to FStringChecker, which alternates between literal pieces, checked by the
 * same decoders, and replacement fields, whose expressions are handed to the caller's parse
 * function; their value is never built. Errors are thrown as SyntaxError.
 */
#include "core/utils/pysource/strings.hpp"

#include "core/utils/pysource/errors.hpp"
#include "core/utils/pysource/unicode.hpp"
#include "core/utils/text.hpp"

namespace core::utils::pysource {

namespace {

[[noreturn]] void fail(const std::string& message) { throw SyntaxError(message); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The next run of non-ASCII bytes, strictly decoded as UTF-8.
void copy_utf8_run(std::string_view s, std::size_t& i, std::string* out) {
  // Bytes of a multi-byte UTF-8 character all have the top bit set, so a run that ends at an ASCII
  // byte cannot cut a valid character in two. i is left just after the run.
  std::size_t j = i;
  while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0x80)) ++j;
  std::string_view run = s.substr(i, j - i);
  if (!is_valid_utf8(run)) fail("(unicode error) 'utf-8' codec can't decode a string literal");
  if (out) out->append(run);
  i = j;
}

// decode_unicode_with_escapes: the "unicode_escape" rules on UTF-8 source.
void decode_text(std::string_view s, std::string* out) {
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (static_cast<unsigned char>(c) & 0x80) {
      copy_utf8_run(s, i, out);
      continue;
    }
    if (c != '\\') {
      if (out) out->push_back(c);
      ++i;
      continue;
    }
    ++i;
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0x80)) {
      // A backslash at the end of a piece, or before a non-ASCII
      // character, stands for itself.
      if (out) out->push_back('\\');
      continue;
    }
    // From here i is past the escape letter. The cases that "continue" go on with the outer loop,
    // having written their own output or, for a backslash before a line end, none; the others meet
    // at the append below.
    const char e = s[i++];
    char32_t cp = 0;
    switch (e) {
      case '\n': continue;
      case '\\': cp = '\\'; break;
      case '\'': cp = '\''; break;
      case '"': cp = '"'; break;
      case 'a': cp = 7; break;
      case 'b': cp = 8; break;
      case 'f': cp = 12; break;
      case 'n': cp = 10; break;
      case 'r': cp = 13; break;
      case 't': cp = 9; break;
      case 'v': cp = 11; break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        cp = static_cast<char32_t>(e - '0');
        // Takes up to two more octal digits: "\101" runs through 1, 8 and 65, which is "A". In
        // text "\777" stays 511, unlike in bytes.
        for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) {
          cp = cp * 8 + static_cast<char32_t>(s[i++] - '0');
        }
        break;
      }
      case 'x':
      case 'u':
      case 'U': {
        const int digits = e == 'x' ? 2 : e == 'u' ? 4 : 8;
        for (int k = 0; k < digits; ++k) {
          // The digit count is exact, and the end of the input counts as a bad digit, so "\x4"
          // fails while "\x41" gives 4 * 16 + 1 = 65.
          const int v = i < s.size() ? hex_value(s[i]) : -1;
          if (v < 0) {
            fail(e == 'x' ? "(unicode error) truncated \\xXX escape"
                 : e == 'u' ? "(unicode error) truncated \\uXXXX escape"
                            : "(unicode error) truncated \\UXXXXXXXX escape");
          }
          cp = cp * 16 + static_cast<char32_t>(v);
          ++i;
        }
        // Only the eight-digit form can get this high; eight hex digits still fit in the 32 bits
        // of cp.
        if (cp > 0x10FFFF) fail("(unicode error) illegal Unicode character");
        break;
      }
      case 'N': {
        if (i >= s.size() || s[i] != '{') fail("(unicode error) malformed \\N character escape");
        const std::size_t close = s.find('}', i + 1);
        // Both a missing "}" and an empty name, as in "\N{}", are malformed.
        if (close == std::string_view::npos || close == i + 1) {
          fail("(unicode error) malformed \\N character escape");
        }
        const auto found = lookup_character_name(s.substr(i + 1, close - i - 1));
        if (!found) fail("(unicode error) unknown Unicode character name");
        cp = *found;
        i = close + 1;
        break;
      }
      default:
        // An invalid escape keeps its backslash (a deprecation warning only).
        if (out) {
          out->push_back('\\');
          out->push_back(e);
        }
        continue;
    }
    if (out) append_code_point(*out, cp);
  }
}

void decode_raw_text(std::string_view s, std::string* out) {
  if (!is_valid_utf8(s)) fail("(unicode error) 'utf-8' codec can't decode a string literal");
  if (out) out->append(s);
}

void decode_bytes(std::string_view s, bool raw, std::string* out) {
  // The ASCII rule holds for raw bytes too, so it is checked before the two kinds part.
  for (unsigned char c : s) {
    if (c >= 0x80) fail("bytes can only contain ASCII literal characters");
  }
  if (raw) {
    if (out) out->append(s);
    return;
  }
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i++];
    // A backslash that ends the input has nothing to escape and is kept as it is.
    if (c != '\\' || i >= s.size()) {
      if (out) out->push_back(c);
      continue;
    }
    const char e = s[i++];
    int v = 0;
    switch (e) {
      case '\n': continue;
      case '\\': v = '\\'; break;
      case '\'': v = '\''; break;
      case '"': v = '"'; break;
      case 'a': v = 7; break;
      case 'b': v = 8; break;
      case 'f': v = 12; break;
      case 'n': v = 10; break;
      case 'r': v = 13; break;
      case 't': v = 9; break;
      case 'v': v = 11; break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        v = e - '0';
        for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
        // Three octal digits can exceed a byte: "\777" is 511 and is cut to 255.
        v &= 0xFF;
        break;
      }
      case 'x': {
        // Both digits are looked up before i moves, each with its own bounds check, so a literal
        // that ends early gives -1 and fails.
        const int h1 = i < s.size() ? hex_value(s[i]) : -1;
        const int h2 = i + 1 < s.size() ? hex_value(s[i + 1]) : -1;
        if (h1 < 0 || h2 < 0) fail("(value error) invalid \\x escape");
        v = h1 * 16 + h2;
        i += 2;
        break;
      }
      default:
        if (out) {
          out->push_back('\\');
          out->push_back(e);
        }
        continue;
    }
    if (out) out->push_back(static_cast<char>(v));
  }
}

// The f-string grammar of 3.11 (fstring_find_literal / fstring_find_expr).
class FStringChecker {
 public:
  FStringChecker(std::string_view body, bool raw, const std::function<void(const std::string&)>& parse)
      : s_(body), raw_(raw), parse_(parse) {}

  void run() {
    std::size_t pos = 0;
    parse_level(pos, 0);
  }

 private:
  std::string_view s_;
  bool raw_;
  // Held by reference, so the function must outlive the checker; check_string_token() uses the
  // checker as a temporary within one statement.
  const std::function<void(const std::string&)>& parse_;

  // Level 0 is the whole body; deeper levels are format specs, entered from find_expr(). A spec
  // ends on its field's "}", which is left in place for find_expr() to consume.
  void parse_level(std::size_t& pos, int recurse_lvl) {
    for (;;) {
      const int result = find_literal(pos, recurse_lvl);
      if (result == 1) continue;
      if (pos >= s_.size() || s_[pos] == '}') break;
      find_expr(pos, recurse_lvl);
    }
    if (recurse_lvl == 0 && pos + 1 < s_.size()) fail("f-string: unexpected end of string");
    if (recurse_lvl != 0 && (pos >= s_.size() || s_[pos] != '}')) fail("f-string: expecting '}'");
  }

  // Returns 1 when it stopped after a doubled brace.
  int find_literal(std::size_t& pos, int recurse_lvl) {
    std::size_t i = pos;
    const std::size_t start = i;
    int result = 0;
    std::size_t stop;
    while (i < s_.size()) {
      char ch = s_[i++];
      // Steps over the escaped character. For "\N{...}" the braces belong to the character name
      // and must not open a field; in a raw string the backslash means nothing, so there they do.
      if (!raw_ && ch == '\\' && i < s_.size()) {
        ch = s_[i++];
        if (ch == 'N') {
          if (i < s_.size() && s_[i++] == '{') {
            while (i < s_.size() && s_[i++] != '}') {
            }
          }
          continue;
        }
      }
      if (ch == '{' || ch == '}') {
        // Doubled braces count only at level 0; inside a format spec a brace ends the piece at
        // once.
        if (recurse_lvl == 0) {
          if (i < s_.size() && s_[i] == ch) {
            // The piece keeps the first brace and pos skips the second: for "a{{b" the piece is
            // "a{" and the next one starts at "b".
            stop = i;
            pos = i + 1;
            result = 1;
            decode_piece(start, stop);
            return result;
          }
          if (ch == '}') fail("f-string: single '}' is not allowed");
        }
        // Puts the brace back so that parse_level() can see which one it was.
        --i;
        break;
      }
    }
    pos = i;
    decode_piece(start, i);
    return result;
  }

  void decode_piece(std::size_t b, std::size_t e) {
    if (b == e) return;
    if (raw_) {
      decode_raw_text(s_.substr(b, e - b), nullptr);
    } else {
      decode_text(s_.substr(b, e - b), nullptr);
    }
  }

  void find_expr(std::size_t& pos, int recurse_lvl) {
    // A field may hold one more level in its spec: "{a:{b}}" passes, while in "{a:{b:{c}}}" the
    // field for c is met at level 2 and refused.
    if (recurse_lvl >= 2) fail("f-string: expressions nested too deeply");
    ++pos;  // the '{'
    const std::size_t expr_start = pos;
    char quote_char = 0;
    int string_type = 0;
    int nested_depth = 0;
    // The size goes with the limit tested before each push; change both together.
    char parenstack[200];
    for (; pos < s_.size(); ++pos) {
      const char ch = s_[pos];
      if (ch == '\\') fail("f-string expression part cannot include a backslash");
      // Within a nested string only its closing quote matters, so brackets, "#" and ":" pass
      // unread. Backslashes were refused above, so a quote here cannot be an escaped one.
      if (quote_char) {
        if (ch == quote_char) {
          if (string_type == 3) {
            if (pos + 2 < s_.size() && s_[pos + 1] == ch && s_[pos + 2] == ch) {
              pos += 2;
              string_type = 0;
              quote_char = 0;
              continue;
            }
          } else {
            string_type = 0;
            quote_char = 0;
            continue;
          }
        }
        continue;
      }
      if (ch == '\'' || ch == '"') {
        // Without a third quote, an empty string opens here as a single-quoted one and closes on
        // the next turn.
        if (pos + 2 < s_.size() && s_[pos + 1] == ch && s_[pos + 2] == ch) {
          string_type = 3;
          pos += 2;
        } else {
          string_type = 1;
        }
        quote_char = ch;
      } else if (ch == '[' || ch == '{' || ch == '(') {
        if (nested_depth >= 200) fail("f-string: too many nested parenthesis");
        parenstack[nested_depth++] = ch;
      } else if (ch == '#') {
        // This branch must come before the one for closing brackets: at depth 0 a "}" ends the
        // expression, deeper down it closes a "{". Likewise the ":" in "{d[1:2]}" belongs to the
        // slice.
        fail("f-string expression part cannot include '#'");
      } else if (nested_depth == 0 && (ch == '!' || ch == ':' || ch == '}' || ch == '=' || ch == '>' || ch == '<')) {
        if (pos + 1 < s_.size()) {
          const char next = s_[pos + 1];
          // Two-character comparisons are stepped over whole, so "{a!=b}" is one expression and
          // not "a" with a conversion.
          if ((ch == '!' && next == '=') || (ch == '=' && next == '=') || (ch == '<' && next == '=') ||
              (ch == '>' && next == '=')) {
            ++pos;
            continue;
          }
        }
        if (ch == '>' || ch == '<') continue;
        break;
      } else if (ch == ']' || ch == '}' || ch == ')') {
        if (!nested_depth) fail(std::string("f-string: unmatched '") + ch + "'");
        const char opening = parenstack[--nested_depth];
        if (!((opening == '(' && ch == ')') || (opening == '[' && ch == ']') || (opening == '{' && ch == '}'))) {
          fail("f-string: closing parenthesis does not match opening parenthesis");
        }
      }
    }
    const std::size_t expr_end = pos;
    if (quote_char) fail("f-string: unterminated string");
    if (nested_depth) fail("f-string: unmatched bracket");
    if (pos >= s_.size()) fail("f-string: expecting '}'");

    // compile the expression
    std::size_t k = expr_start;
    while (k < expr_end && (s_[k] == ' ' || s_[k] == '\t' || s_[k] == '\n' || s_[k] == '\f')) ++k;
    if (k == expr_end) {
      if (s_[expr_end] == '!' || s_[expr_end] == ':' || s_[expr_end] == '=') {
        fail(std::string("f-string: expression required before '") + s_[expr_end] + "'");
      }
      fail("f-string: empty expression not allowed");
    }
    // The parentheses let the expression start with blanks or span lines, since Python ignores
    // indentation and line ends inside them: "{ x }" is parsed as "( x )". Nothing is returned, so
    // the callback can reject it only by throwing.
    std::string expr = "(";
    expr.append(s_.substr(expr_start, expr_end - expr_start));
    expr.push_back(')');
    parse_(expr);

    // The "{x = }" form: blanks after the "=" are skipped, and a conversion or a format spec may
    // still follow.
    if (s_[pos] == '=') {
      ++pos;
      while (pos < s_.size() && (s_[pos] == ' ' || s_[pos] == '\t' || s_[pos] == '\n' || s_[pos] == '\r' ||
                                 s_[pos] == '\f' || s_[pos] == '\v')) {
        ++pos;
      }
      if (pos >= s_.size()) fail("f-string: expecting '}'");
    }
    if (s_[pos] == '!') {
      ++pos;
      if (pos >= s_.size()) fail("f-string: expecting '}'");
      const char conversion = s_[pos++];
      if (!(conversion == 's' || conversion == 'r' || conversion == 'a')) {
        fail("f-string: invalid conversion character: expected 's', 'r', or 'a'");
      }
    }
    if (pos >= s_.size()) fail("f-string: expecting '}'");
    if (s_[pos] == ':') {
      ++pos;
      if (pos >= s_.size()) fail("f-string: expecting '}'");
      // For "{x:>{w}}" the nested call takes ">" as literal text and "{w}" as a field, then
      // returns with pos on the outer "}".
      parse_level(pos, recurse_lvl + 1);
    }
    if (pos >= s_.size() || s_[pos] != '}') fail("f-string: expecting '}'");
    ++pos;
  }
};

}  // namespace

StringToken split_string_token(std::string_view token) {
  StringToken t;
  std::size_t i = 0;
  // Prefix letters may come in either case and order. One that sets no flag, such as "u", is
  // passed over.
  while (i < token.size() && token[i] != '\'' && token[i] != '"') {
    const char c = token[i++];
    if (c == 'b' || c == 'B') t.bytes = true;
    if (c == 'r' || c == 'R') t.raw = true;
    if (c == 'f' || c == 'F') t.formatted = true;
  }
  std::string_view rest = token.substr(i);
  const char q = rest.empty() ? '\'' : rest[0];
  // A triple-quoted token has at least six quote characters. An empty "''" is shorter and takes
  // the branch below, which yields an empty body.
  if (rest.size() >= 6 && rest[1] == q && rest[2] == q) {
    t.body = rest.substr(3, rest.size() - 6);
  } else if (rest.size() >= 2) {
    t.body = rest.substr(1, rest.size() - 2);
  }
  return t;
}

void check_string_token(std::string_view token, std::string* value,
                        const std::function<void(const std::string&)>& parse_expression) {
  const StringToken t = split_string_token(token);
  // The order of the tests matters, because "rf" and "rb" set two flags: raw is only a variant of
  // the first two kinds. For an f-string, value is left untouched.
  if (t.formatted) {
    FStringChecker(t.body, t.raw, parse_expression).run();
    return;
  }
  if (t.bytes) {
    decode_bytes(t.body, t.raw, value);
  } else if (t.raw) {
    decode_raw_text(t.body, value);
  } else {
    decode_text(t.body, value);
  }
}

}  // namespace core::utils::pysource
