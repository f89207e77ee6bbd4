// The recognizer's match statement and its patterns.

#include <algorithm>
#include <string>

#include "core/utils/pysource/parser_detail.hpp"

namespace core::utils::pysource::detail {

// "match" can also be an ordinary name, so the header is only tried: on a SyntaxError before the
// line end, p_ goes back to the word and false lets statement() read the line as a simple
// statement. Errors after the header reach the caller.
bool Parser::match_stmt() {
  const std::size_t save = p_;
  try {
    ++p_;  // match
    const Info first = star_named_expression();
    // A comma makes the subject a tuple, so "match *a, b:" and "match *a,:" pass, while a lone
    // "*a" is refused.
    if (accept_op(Op::comma)) {
      while (starts_expression()) {
        star_named_expression();
        if (!accept_op(Op::comma)) break;
      }
    } else if (first.kind == Info::starred) {
      fail();
    }
    expect_op(Op::colon);
    // The line end settles the question: "match[x]: int" has a colon too but goes on with a type,
    // so it is given back and read as an annotation.
    if (type() != TokenType::newline) fail();
    ++p_;
  } catch (const SyntaxError&) {
    p_ = save;
    return false;
  }
  if (type() != TokenType::indent) fail("expected an indented block");
  ++p_;
  DepthGuard guard(*this);
  if (!is_soft("case")) fail();
  while (is_soft("case")) {
    ++p_;
    patterns();
    if (is_kw(Keyword::k_if)) {
      ++p_;
      named_expression();
    }
    expect_op(Op::colon);
    block();
  }
  if (type() != TokenType::dedent) fail();
  ++p_;
  return true;
}

// Asked after a comma or an opening "[" to tell whether an element follows. Keywords other than
// None, True and False do not count, so in "case a, if b:" the "if" ends the pattern.
bool Parser::starts_pattern() const {
  const Token& t = tok();
  if (t.type == TokenType::number || t.type == TokenType::string) return true;
  if (t.type == TokenType::name) {
    return t.keyword == Keyword::none || t.keyword == Keyword::k_none || t.keyword == Keyword::k_true ||
           t.keyword == Keyword::k_false;
  }
  if (t.type == TokenType::op) {
    return t.op == Op::minus || t.op == Op::lpar || t.op == Op::lsqb || t.op == Op::lbrace || t.op == Op::star;
  }
  return false;
}

void Parser::patterns() {
  const bool star = maybe_star_pattern();
  if (accept_op(Op::comma)) {
    if (starts_pattern()) maybe_sequence_pattern();
  } else if (star) {
    // A star needs a sequence around it: "case *a:" fails here, "case *a,:" does not.
    fail();
  }
}

// Returns true for a star pattern ("*name" or the wildcard "*_").
bool Parser::maybe_star_pattern() {
  if (is_op(Op::star)) {
    ++p_;
    if (!is_name()) fail();
    const bool wildcard = text_of(tok()) == "_";
    ++p_;
    if (!wildcard && (is_op(Op::dot) || is_op(Op::lpar) || is_op(Op::equal))) fail();
    return true;
  }
  pattern();
  return false;
}

void Parser::maybe_sequence_pattern() {
  for (;;) {
    maybe_star_pattern();
    if (!accept_op(Op::comma)) break;
    if (!starts_pattern()) break;
  }
}

void Parser::pattern() {
  DepthGuard guard(*this);
  or_pattern();
  if (is_kw(Keyword::k_as)) {
    ++p_;
    capture_target();
  }
}

void Parser::capture_target() {
  if (!is_name() || text_of(tok()) == "_") fail("cannot use '_' as a target");
  ++p_;
  if (is_op(Op::dot) || is_op(Op::lpar) || is_op(Op::equal)) fail();
}

void Parser::or_pattern() {
  closed_pattern();
  while (accept_op(Op::vbar)) closed_pattern();
}

// Token::end is one past the token, so this reads its last character: "3j" is imaginary, "3" is
// not.
bool Parser::is_imaginary(const Token& t) const {
  const char last = text_[t.end - 1];
  return last == 'j' || last == 'J';
}

// signed_number, or a complex literal: real (+|-) imaginary.
void Parser::number_pattern() {
  accept_op(Op::minus);
  if (type() != TokenType::number) fail();
  const Token& first = tok();
  ++p_;
  if (is_op(Op::plus) || is_op(Op::minus)) {
    // The order of the parts is fixed: "1+2j" passes, "2j+1" is refused for its first part and
    // "1+2" for its second.
    if (is_imaginary(first)) fail("real number required in complex literal");
    if (type(1) != TokenType::number) fail();
    ++p_;
    if (!is_imaginary(tok())) fail("imaginary number required in complex literal");
    ++p_;
  }
}

void Parser::closed_pattern() {
  const Token& t = tok();
  if (t.type == TokenType::number || is_op(Op::minus)) {
    number_pattern();
    return;
  }
  if (t.type == TokenType::string) {
    strings();
    return;
  }
  if (t.type == TokenType::name) {
    if (t.keyword == Keyword::k_none || t.keyword == Keyword::k_true || t.keyword == Keyword::k_false) {
      ++p_;
      return;
    }
    if (t.keyword != Keyword::none) fail();
    const bool wildcard = text_of(t) == "_";
    ++p_;
    if (!(is_op(Op::dot) || is_op(Op::lpar) || is_op(Op::equal))) return;  // capture or wildcard
    if (wildcard) return;  // "_" is taken as the wildcard whatever follows
    while (accept_op(Op::dot)) expect_name();
    // The "name=" of a keyword argument is consumed by class_pattern_arguments() before it calls
    // pattern(), so a "=" met here is out of place.
    if (is_op(Op::equal)) fail();
    if (is_op(Op::lpar)) class_pattern_arguments();
    return;
  }
  if (is_op(Op::lpar)) {
    ++p_;
    if (accept_op(Op::rpar)) return;
    // "(a)" only groups, while "(a,)" is a sequence; a star needs the comma, so "(*a)" fails.
    const bool star = maybe_star_pattern();
    if (accept_op(Op::comma)) {
      if (starts_pattern()) maybe_sequence_pattern();
    } else if (star) {
      fail();
    }
    expect_op(Op::rpar);
    return;
  }
  if (is_op(Op::lsqb)) {
    ++p_;
    // The star result is not looked at, because brackets make a sequence by themselves: "[*a]"
    // needs no comma.
    if (starts_pattern()) maybe_sequence_pattern();
    expect_op(Op::rsqb);
    return;
  }
  if (is_op(Op::lbrace)) {
    mapping_pattern();
    return;
  }
  fail();
}

void Parser::mapping_pattern() {
  ++p_;  // {
  while (!is_op(Op::rbrace)) {
    // "**rest" leaves the loop after an optional comma, so the closing brace must come next and no
    // key can follow.
    if (accept_op(Op::doublestar)) {
      capture_target();
      accept_op(Op::comma);
      break;
    }
    // key: a literal or a dotted value name
    const Token& t = tok();
    if (t.type == TokenType::number || is_op(Op::minus)) {
      number_pattern();
    } else if (t.type == TokenType::string) {
      strings();
    } else if (t.type == TokenType::name &&
               (t.keyword == Keyword::k_none || t.keyword == Keyword::k_true || t.keyword == Keyword::k_false)) {
      ++p_;
    } else if (is_name() && is_op(Op::dot, 1)) {
      // The dot is required of a name used as key: "{a.b: x}" passes, "{a: x}" falls through to
      // fail().
      ++p_;
      while (accept_op(Op::dot)) expect_name();
    } else {
      fail();
    }
    expect_op(Op::colon);
    pattern();
    if (!accept_op(Op::comma)) break;
  }
  expect_op(Op::rbrace);
}

void Parser::class_pattern_arguments() {
  ++p_;  // (
  bool keywords = false;
  while (!is_op(Op::rpar)) {
    // A positional pattern may begin with a name as well, so the token after it decides: in "P(a,
    // k=b)" only "k" is a keyword.
    if (is_name() && is_op(Op::equal, 1)) {
      p_ += 2;
      pattern();
      keywords = true;
    } else {
      if (keywords) fail("positional patterns follow keyword patterns");
      pattern();
    }
    if (!accept_op(Op::comma)) break;
  }
  expect_op(Op::rpar);
}

}  // namespace core::utils::pysource::detail
