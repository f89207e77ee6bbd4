// The recognizer's expressions, from star_expressions down to atoms, with the
// depths of the trees that ast.parse would build for them.

#include <algorithm>
#include <string>

#include "core/utils/pysource/parser_detail.hpp"
#include "core/utils/pysource/strings.hpp"

namespace core::utils::pysource::detail {

// Checks Python expressions by recursive descent over the token list, building no tree. A method
// starts with p_ on the construct's first token and leaves it just past the last, or throws
// SyntaxError. Control falls from the loosest binding level to atom(), and brackets, call
// arguments and subscripts climb back up to expression(). What returns is an Info: the depth
// ast.parse's tree would have, and whether the text could stand as a target. An operator replaces
// its operand's Info with make_other, which clears the target flags, while a level that finds no
// operator hands the Info on untouched.
Info Parser::star_expressions() {
  Info first = star_expression();
  if (!is_op(Op::comma)) return first;
  Sequence seq;
  seq.add(first);
  while (accept_op(Op::comma)) {
    if (!starts_expression()) break;
    seq.add(star_expression());
  }
  return seq.finish(Info::tuple);
}

// The operand of a star is a bitwise_or, so in `*a or b` the `or` is left unread for the caller to
// refuse.
Info Parser::star_expression() {
  if (accept_op(Op::star)) return Info::make_starred(bitwise_or());
  return expression();
}

Info Parser::star_named_expression() {
  if (accept_op(Op::star)) return Info::make_starred(bitwise_or());
  return named_expression();
}

// Two tokens of lookahead tell `n := 5` from a plain name. The 1 in the max is the depth of the
// target name, so `n := 5` has depth 2.
Info Parser::named_expression() {
  if (is_name() && is_op(Op::colonequal, 1)) {
    p_ += 2;
    const Info value = expression();
    return Info::make_other(1 + std::max<std::uint32_t>(1, value.depth));
  }
  Info e = expression();
  // Reached when the text before `:=` is not a bare name, as in `a.b := 1`.
  if (is_op(Op::colonequal)) fail("cannot use assignment expressions with expression");
  return e;
}

// Lambdas and conditional expressions chain without recursion:
// `a if b else c if d else e`, `lambda: lambda: x`.
Info Parser::expression() {
  // Counts one level of real recursion, which brackets cause; the links of a chain stay inside the
  // loop below and cost none.
  DepthGuard guard(*this);
  // For `a if b else c if d else e`, the first link sets above to 1 and deepest to 2, the second
  // sets them to 2 and 3, and the final e gives 2 + 1, so the depth is 3.
  std::uint32_t above = 0;  // nodes above the operand being read
  std::uint32_t deepest = 0;
  std::uint32_t lambdas = 0;
  for (;;) {
    if (is_kw(Keyword::k_lambda)) {
      ++lambdas;
      ++p_;
      const std::uint32_t arguments = parameters(true);
      expect_op(Op::colon);
      ++above;
      deepest = std::max(deepest, above + arguments);
      continue;
    }
    Info e = disjunction();
    if (is_kw(Keyword::k_if)) {
      ++p_;
      // The test is a disjunction, so a lambda or a conditional can stand here only in brackets.
      const Info test = disjunction();
      expect_kw(Keyword::k_else);
      ++above;
      deepest = std::max({deepest, above + e.depth, above + test.depth});
      continue;
    }
    // Without a lambda or conditional the Info goes back whole, since the caller may still need
    // its target flags.
    if (above == 0) return check_depth(e);
    check_rule_stack(lambdas);
    return check_depth(Info::make_other(std::max(deepest, above + e.depth)));
  }
}

// CPython's parser stops at 6000 nested rule calls; a chain of lambdas or
// of "**" takes two per link (about 30 more lie below a module's first
// expression), and runs out before the tree depth does.
void Parser::check_rule_stack(std::uint32_t links) const {
  // 2984 links give 5999 and pass; 2985 give 6001 and throw.
  if (2 * links + 31 > 6000) throw SyntaxError("too complex: parser stack overflow");
}

// Returns its argument unchanged so that it can wrap a return value. Each enclosing block takes
// two levels off the limit: outside any block an expression may be 2992 deep, inside one block
// 2990.
Info Parser::check_depth(Info e) const {
  if (e.depth + static_cast<std::uint32_t>(blocks_) * 2 + 2 > kMaxTreeDepth) {
    throw SyntaxError("maximum recursion depth exceeded during ast construction");
  }
  return e;
}

// A run of `or` forms one node over all its operands, so `a or b or c` has depth 2, not 3.
// conjunction() does the same for `and`.
Info Parser::disjunction() {
  Info e = conjunction();
  if (!is_kw(Keyword::k_or)) return e;
  std::uint32_t d = e.depth;
  while (is_kw(Keyword::k_or)) {
    ++p_;
    d = std::max(d, conjunction().depth);
  }
  return Info::make_other(d + 1);
}

Info Parser::conjunction() {
  Info e = inversion();
  if (!is_kw(Keyword::k_and)) return e;
  std::uint32_t d = e.depth;
  while (is_kw(Keyword::k_and)) {
    ++p_;
    d = std::max(d, inversion().depth);
  }
  return Info::make_other(d + 1);
}

// Counts the `not` tokens in a loop rather than recursing, so a long run uses no stack. `not not
// a` gives 2 + 1 = 3.
Info Parser::inversion() {
  if (is_kw(Keyword::k_not)) {
    std::uint32_t n = 0;
    while (is_kw(Keyword::k_not)) {
      ++p_;
      ++n;
    }
    return Info::make_other(n + comparison().depth);
  }
  return comparison();
}

// Consumes a comparison operator and returns true, or returns false with p_ unmoved.
bool Parser::compare_op() {
  const Token& t = tok();
  if (t.type == TokenType::op) {
    switch (t.op) {
      case Op::eqequal: case Op::notequal: case Op::less: case Op::lessequal:
      case Op::greater: case Op::greaterequal:
        ++p_;
        return true;
      default:
        return false;
    }
  }
  if (t.type != TokenType::name) return false;
  if (t.keyword == Keyword::k_in) {
    ++p_;
    return true;
  }
  // `not` counts as an operator only with `in` right after it.
  if (t.keyword == Keyword::k_not && is_kw(Keyword::k_in, 1)) {
    p_ += 2;
    return true;
  }
  if (t.keyword == Keyword::k_is) {
    ++p_;
    if (is_kw(Keyword::k_not)) ++p_;
    return true;
  }
  return false;
}

// A chain such as `a < b < c` is a single node of depth 2. The loop condition itself consumes the
// operator, so the body starts at an operand.
Info Parser::comparison() {
  Info e = bitwise_or();
  if (!compare_op()) return e;
  std::uint32_t d = e.depth;
  do {
    d = std::max(d, bitwise_or().depth);
  } while (compare_op());
  return Info::make_other(d + 1);
}

// A higher number binds tighter, and 0 means no binary operator. `**` is absent because power()
// reads it below the unary signs.
int Parser::binary_precedence(const Token& t) {
  if (t.type != TokenType::op) return 0;
  switch (t.op) {
    case Op::vbar: return 1;
    case Op::circumflex: return 2;
    case Op::amper: return 3;
    case Op::leftshift: case Op::rightshift: return 4;
    case Op::plus: case Op::minus: return 5;
    case Op::star: case Op::slash: case Op::doubleslash: case Op::percent: case Op::at: return 6;
    default: return 0;
  }
}

Info Parser::bitwise_or() { return binary(1); }

// Precedence climbing: the recursion is at most one call per level.
Info Parser::binary(int min_prec) {
  Info e = factor();
  for (;;) {
    const int prec = binary_precedence(tok());
    if (prec < min_prec || prec == 0) return e;
    ++p_;
    // Asking for one level more makes operators of equal rank group to the left. In `a - b - c`
    // the inner call stops at the second minus (5 < 6), so `a - b` becomes the left operand and
    // the depth is 3.
    const Info right = binary(prec + 1);
    e = Info::make_other(1 + std::max(e.depth, right.depth));
  }
}

std::uint32_t Parser::unary_ops() {
  std::uint32_t n = 0;
  while (is_op(Op::plus) || is_op(Op::minus) || is_op(Op::tilde)) {
    ++p_;
    ++n;
  }
  return n;
}

// Signs are read before the power, so `-a ** b` negates the whole power, with depth 3. With no
// sign the Info passes through and a name stays a target.
Info Parser::factor() {
  const std::uint32_t n = unary_ops();
  Info e = power();
  return n ? Info::make_other(n + e.depth) : e;
}

// Takes one `await` at most: in `await await x` the second reaches atom(), which refuses it.
Info Parser::await_primary() {
  if (is_kw(Keyword::k_await)) {
    ++p_;
    return Info::make_other(1 + primary().depth);
  }
  return primary();
}

// power: await_primary ['**' factor], read as a loop (right-associative).
Info Parser::power() {
  Info e = await_primary();
  if (!is_op(Op::doublestar)) return e;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;  // (unary ops before, operand depth)
  while (accept_op(Op::doublestar)) {
    const std::uint32_t n = unary_ops();
    chain.emplace_back(n, await_primary().depth);
  }
  // Folds from the right, as the last operand lies deepest. For `a ** -b ** c` the chain is (1,1),
  // (0,1): d starts at 1, becomes 1 + 1 + 1 = 3, and the result is 4.
  std::uint32_t d = chain.back().first + chain.back().second;
  for (std::size_t i = chain.size() - 1; i-- > 0;) d = chain[i].first + 1 + std::max(chain[i].second, d);
  check_rule_stack(static_cast<std::uint32_t>(chain.size()));
  return Info::make_other(1 + std::max(e.depth, d));
}

Info Parser::primary() {
  Info e = atom();
  for (;;) {
    if (is_op(Op::dot)) {
      ++p_;
      expect_name();
      // Target facts depend on the last trailer alone: `f().x` can be assigned although `f()`
      // cannot.
      e = Info::make_trailer(Info::attribute, e.depth + 1);
    } else if (is_op(Op::lpar)) {
      const std::uint32_t args = call_arguments(true);
      e = Info::make_other(1 + std::max(e.depth, args));
    } else if (is_op(Op::lsqb)) {
      const std::uint32_t index = slices();
      e = Info::make_trailer(Info::subscript, 1 + std::max(e.depth, index));
    } else {
      return e;
    }
  }
}

bool Parser::at_comprehension() const {
  return is_kw(Keyword::k_for) || (is_kw(Keyword::k_async) && is_kw(Keyword::k_for, 1));
}

// Returns the depth of the deepest comprehension node.
std::uint32_t Parser::for_if_clauses() {
  std::uint32_t depth = 1;
  while (at_comprehension()) {
    if (is_kw(Keyword::k_async)) ++p_;
    ++p_;  // for
    star_targets_until_in();
    expect_kw(Keyword::k_in);
    // Reading a disjunction, not a full expression, leaves a following `if` to the loop below as a
    // filter. The 1 added is the comprehension node itself.
    depth = std::max(depth, disjunction().depth + 1);
    while (is_kw(Keyword::k_if)) {
      ++p_;
      depth = std::max(depth, disjunction().depth + 1);
    }
  }
  return depth;
}

// The element has already been read when `for` comes into view, so it is passed in. The closing
// bracket is left to the caller. `x for x in y` gives 1 + max(1, 2) = 3.
Info Parser::comprehension(const Info& element) {
  const std::uint32_t clauses = for_if_clauses();
  return Info::make_other(1 + std::max(element.depth, clauses));
}

// Returns the depth of the deepest argument.
std::uint32_t Parser::call_arguments(bool allow_genexp) {
  DepthGuard guard(*this);
  ++p_;  // (
  // These flags keep the argument order: `f(k=1, *a)` passes, but `f(**k, *a)` and `f(k=1, a)`
  // throw.
  bool keywords = false, double_star = false, first = true;
  std::uint32_t depth = 0;
  while (!is_op(Op::rpar)) {
    if (accept_op(Op::star)) {
      if (double_star) fail("iterable argument unpacking follows keyword argument unpacking");
      depth = std::max(depth, expression().depth + 1);
    } else if (accept_op(Op::doublestar)) {
      depth = std::max(depth, expression().depth + 1);
      double_star = true;
    } else if (is_name() && is_op(Op::equal, 1)) {
      p_ += 2;
      depth = std::max(depth, expression().depth + 1);
      keywords = true;
    } else {
      if (keywords || double_star) fail("positional argument follows keyword argument");
      const Info e = named_expression();
      depth = std::max(depth, e.depth);
      // A bare generator must be the sole argument. After it only `)` is accepted, so `f(x for x
      // in y, 1)` fails, and in a later position the `for` stays unread and fails at the closing
      // check.
      if (first && allow_genexp && at_comprehension()) {
        depth = comprehension(e).depth;
        expect_op(Op::rpar);
        return depth;
      }
    }
    first = false;
    if (!accept_op(Op::comma)) break;
  }
  expect_op(Op::rpar);
  return depth;
}

// Returns the depth of the index.
std::uint32_t Parser::slices() {
  DepthGuard guard(*this);
  ++p_;  // [
  std::uint32_t depth = 0;
  int items = 0;
  for (;;) {
    ++items;
    if (accept_op(Op::star)) {
      depth = std::max(depth, expression().depth + 1);
    } else {
      bool slice = false;
      std::uint32_t d = 0;
      if (is_op(Op::colon)) {
        slice = true;
      } else if (is_name() && is_op(Op::colonequal, 1)) {
        // slice stays false here, so a colon after an unbracketed `n := 1` is refused.
        d = named_expression().depth;
      } else {
        d = expression().depth;
        if (is_op(Op::colonequal)) fail();
        slice = is_op(Op::colon);
      }
      if (slice) {
        ++p_;  // :
        // Each bound may be missing, so the next token decides whether there is one to read.
        if (!(is_op(Op::colon) || is_op(Op::comma) || is_op(Op::rsqb))) d = std::max(d, expression().depth);
        if (accept_op(Op::colon)) {
          if (!(is_op(Op::comma) || is_op(Op::rsqb))) d = std::max(d, expression().depth);
        }
        // Adds the slice node: `1:2` has depth 2 and a bare `:` has depth 1.
        ++d;
      }
      depth = std::max(depth, d);
    }
    if (!accept_op(Op::comma)) break;
    // Counts the comma for the moment, so that `a[x,]` leaves the loop with 2 and is a tuple. If
    // another item follows, the count is taken back and the next round adds it.
    ++items;
    if (is_op(Op::rsqb)) break;
    --items;
  }
  expect_op(Op::rsqb);
  return items > 1 ? depth + 1 : depth;
}

// `yield from` takes exactly one expression, while a plain `yield` may take a tuple or nothing;
// with nothing its depth is 1.
std::uint32_t Parser::yield_expr() {
  ++p_;  // yield
  if (is_kw(Keyword::k_from)) {
    ++p_;
    return expression().depth + 1;
  }
  if (starts_expression()) return star_expressions().depth + 1;
  return 1;
}

// Consumes the whole run of adjacent literals, since Python joins them into one value; bytes and
// text therefore cannot mix anywhere in the run.
void Parser::strings() {
  bool bytes = false, text = false;
  while (type() == TokenType::string) {
    const std::string_view raw = text_of(tok());
    const StringToken st = split_string_token(raw);
    (st.bytes ? bytes : text) = true;
    check_string_token(raw, nullptr, [this](const std::string& expr) { check_fstring_expression(expr); });
    ++p_;
  }
  if (bytes && text) fail("cannot mix bytes and nonbytes literals");
}

void Parser::check_fstring_expression(const std::string& expr) {
  // Stops at half the usual bound, because a field starts a further tokenizer and parser on the
  // same call stack.
  if (depth_ > kMaxDepth / 2) throw SyntaxError("f-string: expressions nested too deeply");
  // The nested parser keeps only a view of this string and a reference to the tokens, so both must
  // be locals that outlive it.
  const std::string text = expr + "\n";
  const std::vector<Token> tokens = tokenize(text);
  Parser sub(text, tokens, nullptr);
  // Carries the nesting count over; starting from 0 would let f-strings within f-strings escape
  // the bound.
  sub.depth_ = depth_ + 1;
  sub.fstring_expression();
}

Info Parser::atom() {
  const Token& t = tok();
  switch (t.type) {
    case TokenType::name:
      switch (t.keyword) {
        case Keyword::none: {
          const auto index = static_cast<std::uint32_t>(p_);
          ++p_;
          return Info::make_name(index);
        }
        case Keyword::k_true:
        case Keyword::k_false:
        case Keyword::k_none:
          ++p_;
          return Info::make_other();
        default:
          // Keywords handled at higher levels end here when misplaced, such as the `not` in `- not
          // x`.
          fail();
      }
    case TokenType::number:
      ++p_;
      return Info::make_other();
    case TokenType::string:
      strings();
      return Info::make_other();
    case TokenType::op:
      switch (t.op) {
        case Op::ellipsis:
          ++p_;
          return Info::make_other();
        case Op::lpar:
          return paren_atom();
        case Op::lsqb:
          return list_atom();
        case Op::lbrace:
          return brace_atom();
        default:
          fail();
      }
    default:
      fail();
  }
}

Info Parser::paren_atom() {
  DepthGuard guard(*this);
  ++p_;  // (
  // An empty Sequence keeps its flags true, so `()` counts as a valid assignment and del target,
  // with depth 1.
  if (accept_op(Op::rpar)) return Sequence().finish(Info::tuple);
  if (is_kw(Keyword::k_yield)) {
    const std::uint32_t d = yield_expr();
    expect_op(Op::rpar);
    return Info::make_other(d);
  }
  const Info first = star_named_expression();
  if (first.kind != Info::starred && at_comprehension()) {
    const Info e = comprehension(first);
    expect_op(Op::rpar);
    return e;
  }
  if (accept_op(Op::rpar)) {
    if (first.kind == Info::starred) fail("cannot use starred expression here");
    // Parentheses add no node, so the inner Info is returned as it is and `(a)` is still a name.
    return first;
  }
  if (!is_op(Op::comma)) fail();
  Sequence seq;
  seq.add(first);
  while (accept_op(Op::comma)) {
    if (is_op(Op::rpar)) break;
    seq.add(star_named_expression());
  }
  expect_op(Op::rpar);
  return seq.finish(Info::tuple);
}

Info Parser::list_atom() {
  DepthGuard guard(*this);
  ++p_;  // [
  if (accept_op(Op::rsqb)) return Sequence().finish(Info::list);
  const Info first = star_named_expression();
  if (first.kind != Info::starred && at_comprehension()) {
    const Info e = comprehension(first);
    expect_op(Op::rsqb);
    return e;
  }
  // Unlike parentheses, brackets form a node around a single element: `[a]` has depth 2, and
  // `[*a]` is allowed where `(*a)` is not.
  Sequence seq;
  seq.add(first);
  while (accept_op(Op::comma)) {
    if (is_op(Op::rsqb)) break;
    seq.add(star_named_expression());
  }
  expect_op(Op::rsqb);
  return seq.finish(Info::list);
}

Info Parser::brace_atom() {
  DepthGuard guard(*this);
  ++p_;  // {
  if (accept_op(Op::rbrace)) return Info::make_other();
  // The first entry settles whether this is a dict or a set, and later entries must agree: `{1: 2,
  // 3}` fails for want of a colon, `{1, 2: 3}` at the closing brace.
  bool dict;
  std::uint32_t depth = 0;
  if (accept_op(Op::doublestar)) {
    // An unpacked mapping hangs directly under the dict node, so it gets no extra level, whereas a
    // starred set element below has a node of its own.
    depth = bitwise_or().depth;
    dict = true;
  } else if (accept_op(Op::star)) {
    depth = bitwise_or().depth + 1;
    dict = false;
  } else if (is_name() && is_op(Op::colonequal, 1)) {
    const Info e = named_expression();
    depth = e.depth;
    dict = false;
    if (at_comprehension()) {
      const Info c = comprehension(e);
      expect_op(Op::rbrace);
      return c;
    }
  } else {
    const Info key = expression();
    depth = key.depth;
    if (accept_op(Op::colon)) {
      depth = std::max(depth, expression().depth);
      dict = true;
      if (at_comprehension()) {
        // Key and value are merged into one element that carries the greater of their depths.
        const Info c = comprehension(Info::make_other(depth));
        expect_op(Op::rbrace);
        return c;
      }
    } else {
      if (is_op(Op::colonequal)) fail();
      dict = false;
      if (at_comprehension()) {
        const Info c = comprehension(key);
        expect_op(Op::rbrace);
        return c;
      }
    }
  }
  while (accept_op(Op::comma)) {
    if (is_op(Op::rbrace)) break;
    if (dict) {
      if (accept_op(Op::doublestar)) {
        depth = std::max(depth, bitwise_or().depth);
      } else {
        depth = std::max(depth, expression().depth);
        expect_op(Op::colon);
        depth = std::max(depth, expression().depth);
      }
    } else {
      depth = std::max(depth, star_named_expression().depth);
    }
  }
  expect_op(Op::rbrace);
  // The 1 is the display's own node, so `{1: 2}` has depth 2. The result is never a target.
  return Info::make_other(depth + 1);
}

}  // namespace core::utils::pysource::detail
