// The recognizer's statements: blocks, simple statements, imports, definitions and
// control flow.

#include <algorithm>
#include <string>

#include "core/utils/pysource/parser_detail.hpp"
#include "core/utils/pysource/unicode.hpp"

namespace core::utils::pysource::detail {

// Chooses by the first token. The compound statements consume their own blocks and return;
// whatever is left, including a "match" line that match_stmt() gave back, goes to simple_stmts().
// The top flag travels down to expression_statement(), where it decides whether declarations are
// recorded.
void Parser::statement(bool top) {
  if (type() == TokenType::indent) fail("unexpected indent");
  if (type() == TokenType::dedent) fail("unexpected unindent");
  if (type() == TokenType::name) {
    switch (tok().keyword) {
      case Keyword::k_def: function_def(); return;
      case Keyword::k_if: if_stmt(); return;
      case Keyword::k_class: class_def(); return;
      case Keyword::k_with: with_stmt(); return;
      case Keyword::k_for: for_stmt(); return;
      case Keyword::k_try: try_stmt(); return;
      case Keyword::k_while: while_stmt(); return;
      case Keyword::k_async:
        // Only "async" is skipped here, because function_def(), with_stmt() and for_stmt() each
        // step over their own keyword.
        ++p_;
        if (is_kw(Keyword::k_def)) {
          function_def();
        } else if (is_kw(Keyword::k_with)) {
          with_stmt();
        } else if (is_kw(Keyword::k_for)) {
          for_stmt();
        } else {
          fail();
        }
        return;
      case Keyword::none:
        if (is_soft("match") && match_stmt()) return;
        break;
      default:
        break;
    }
  } else if (is_op(Op::at)) {
    decorated();
    return;
  }
  simple_stmts(top);
}

void Parser::simple_stmts(bool top) {
  for (;;) {
    simple_stmt(top);
    if (accept_op(Op::semi)) {
      // A semicolon may end the line: "a; b;" stops here instead of looking for a third statement.
      if (type() == TokenType::newline) break;
      continue;
    }
    if (type() != TokenType::newline) fail();
    break;
  }
  // Both ways out of the loop leave p_ on the NEWLINE token, so one step suffices.
  ++p_;  // NEWLINE
}

// Takes either an indented suite or simple statements on the same line, as in "if x: pass". Both
// pass false on, so assignments inside a block are not recorded as declarations.
void Parser::block() {
  DepthGuard guard(*this);
  // Counts blocks_ up for as long as the block is being read; the destructor takes it down again
  // even when a SyntaxError leaves the function.
  struct BlockLevel {
    int& n;
    explicit BlockLevel(int& level) : n(++level) {}
    ~BlockLevel() { --n; }
  } level(blocks_);
  if (type() == TokenType::newline) {
    ++p_;
    if (type() != TokenType::indent) fail("expected an indented block");
    ++p_;
    do {
      statement(false);
    } while (type() != TokenType::dedent && type() != TokenType::endmarker);
    // The loop also stops at the end marker, to avoid reading past the tokens, but only a dedent
    // closes the block.
    if (type() != TokenType::dedent) fail();
    ++p_;
    return;
  }
  simple_stmts(false);
}

// Each branch stops after what its statement can hold and leaves p_ there. simple_stmts() then
// demands ";" or NEWLINE, which is what refuses leftovers such as "pass x".
void Parser::simple_stmt(bool top) {
  if (type() == TokenType::name) {
    switch (tok().keyword) {
      case Keyword::k_return:
        ++p_;
        if (!at_simple_end()) star_expressions();
        return;
      case Keyword::k_import:
        ++p_;
        dotted_as_names();
        return;
      case Keyword::k_from:
        import_from();
        return;
      case Keyword::k_raise:
        ++p_;
        if (!at_simple_end()) {
          expression();
          if (is_kw(Keyword::k_from)) {
            ++p_;
            expression();
          }
        }
        return;
      case Keyword::k_pass:
      case Keyword::k_break:
      case Keyword::k_continue:
        ++p_;
        return;
      case Keyword::k_del:
        ++p_;
        del_targets();
        // del_targets() reads primaries only, so "del a + b" stops at the "+" and is refused here.
        if (!at_simple_end()) fail();
        return;
      case Keyword::k_yield:
        yield_expr();
        return;
      case Keyword::k_assert:
        ++p_;
        expression();
        if (accept_op(Op::comma)) expression();
        return;
      case Keyword::k_global:
      case Keyword::k_nonlocal:
        ++p_;
        expect_name();
        while (accept_op(Op::comma)) expect_name();
        return;
      default:
        break;
    }
  }
  expression_statement(top);
}

bool Parser::is_augassign(const Token& t) {
  if (t.type != TokenType::op) return false;
  switch (t.op) {
    case Op::plusequal: case Op::minequal: case Op::starequal: case Op::atequal:
    case Op::slashequal: case Op::percentequal: case Op::amperequal: case Op::vbarequal:
    case Op::circumflexequal: case Op::leftshiftequal: case Op::rightshiftequal:
    case Op::doublestarequal: case Op::doubleslashequal:
      return true;
    default:
      return false;
  }
}

void Parser::annotated_rhs() {
  if (is_kw(Keyword::k_yield)) {
    yield_expr();
  } else {
    star_expressions();
  }
}

// Reads the left side as an expression first, since only the token after it tells an annotation,
// an augmented assignment, a plain assignment and a bare expression apart. The flags in Info then
// say whether what was read may stand as that kind of target.
void Parser::expression_statement(bool top) {
  const Info first = star_expressions();
  if (is_op(Op::colon)) {
    if (!first.single) fail("illegal target for annotation");
    ++p_;
    expression();
    Declaration d;
    d.annotated = true;
    if (accept_op(Op::equal)) {
      d.has_value = true;
      // The value is kept as a half-open range of token indexes: if "x: int = 1" starts at token
      // 0, value_begin is 4 and value_end is 5.
      d.value_begin = static_cast<std::uint32_t>(p_);
      annotated_rhs();
      d.value_end = static_cast<std::uint32_t>(p_);
    }
    // An annotation on something else, such as "a.b: int", is checked all the same but leaves no
    // declaration.
    if (top && decls_ && first.kind == Info::name) record(d, first);
    return;
  }
  if (is_augassign(tok())) {
    if (!first.single) fail("illegal expression for augmented assignment");
    ++p_;
    annotated_rhs();
    return;
  }
  if (!is_op(Op::equal)) return;  // an expression statement
  int targets = 0;
  Info value = first;
  std::uint32_t value_begin = 0;
  while (is_op(Op::equal)) {
    // Finding another "=" shows that the previous piece was a target, so it is checked only now.
    // In "a = b = 1" the turns check "a" and then "b", and "1" is never tested as a target.
    if (!value.star_target) fail("cannot assign to expression");
    ++targets;
    ++p_;
    value_begin = static_cast<std::uint32_t>(p_);
    if (is_kw(Keyword::k_yield)) {
      yield_expr();
      // Replaces the Info of the target before it, so that a further "=" is judged on the yield
      // and not on that target.
      value = Info::make_other();
    } else {
      value = star_expressions();
    }
  }
  // A chain such as "a = b = 1" has two targets and is not recorded, not even for its first name.
  if (top && decls_ && targets == 1 && first.kind == Info::name) {
    Declaration d;
    d.has_value = true;
    d.value_begin = value_begin;
    d.value_end = static_cast<std::uint32_t>(p_);
    record(d, first);
  }
}

// Moves d into the list, so the caller must not use it afterwards. The name is stored in NFKC
// form, the form in which Python compares identifiers, so two spellings of one identifier give the
// same string.
void Parser::record(Declaration& d, const Info& target) {
  const Token& t = toks_[target.name_token];
  d.name = nfkc(text_of(t));
  d.line = t.line;
  decls_->push_back(std::move(d));
}

void Parser::dotted_name() {
  expect_name();
  while (is_op(Op::dot)) {
    ++p_;
    expect_name();
  }
}

void Parser::dotted_as_names() {
  for (;;) {
    dotted_name();
    if (is_kw(Keyword::k_as)) {
      ++p_;
      expect_name();
    }
    if (!accept_op(Op::comma)) break;
  }
}

void Parser::import_from() {
  ++p_;  // from
  bool dots = false;
  // Three dots in a row arrive as one ellipsis token, so "from ...a import b" needs both tests.
  while (is_op(Op::dot) || is_op(Op::ellipsis)) {
    dots = true;
    ++p_;
  }
  if (!is_kw(Keyword::k_import)) {
    dotted_name();
  } else if (!dots) {
    // Dots alone may stand for the module, as in "from . import x", but "from import x" names
    // nothing.
    fail();
  }
  expect_kw(Keyword::k_import);
  if (accept_op(Op::star)) return;
  const bool paren = accept_op(Op::lpar);
  for (;;) {
    expect_name();
    if (is_kw(Keyword::k_as)) {
      ++p_;
      expect_name();
    }
    if (!is_op(Op::comma)) break;
    ++p_;
    // Inside parentheses a trailing comma is fine: "(a, b,)" leaves the loop with p_ on the ")"
    // expected below.
    if (paren && is_op(Op::rpar)) break;
    if (!paren && !is_name()) fail("trailing comma not allowed without surrounding parentheses");
  }
  if (paren) expect_op(Op::rpar);
}

void Parser::del_targets() {
  for (;;) {
    const Info t = primary();
    if (!t.del) fail("cannot delete expression");
    if (!accept_op(Op::comma)) break;
    if (at_simple_end()) break;
  }
}

// Each decorator takes a line of its own. Of the async statements only "async def" may follow,
// hence the look at the second token before "async" is skipped.
void Parser::decorated() {
  while (is_op(Op::at)) {
    ++p_;
    named_expression();
    if (type() != TokenType::newline) fail();
    ++p_;
  }
  if (is_kw(Keyword::k_class)) {
    class_def();
  } else if (is_kw(Keyword::k_def)) {
    function_def();
  } else if (is_kw(Keyword::k_async) && is_kw(Keyword::k_def, 1)) {
    ++p_;
    function_def();
  } else {
    fail();
  }
}

void Parser::class_def() {
  ++p_;
  expect_name();
  if (is_op(Op::lpar)) call_arguments(false);
  expect_op(Op::colon);
  block();
}

void Parser::function_def() {
  ++p_;  // def
  expect_name();
  expect_op(Op::lpar);
  parameters(false);
  expect_op(Op::rpar);
  if (accept_op(Op::rarrow)) expression();
  expect_op(Op::colon);
  block();
}

// Parameters of a function (up to ")") or of a lambda (up to ":").
// Returns the depth of the arguments node.
std::uint32_t Parser::parameters(bool lambda) {
  const Op terminator = lambda ? Op::colon : Op::rpar;
  std::uint32_t depth = 1;
  // An annotation or default lies two levels below the arguments node's parent count: with none
  // the result is 2, while an expression of depth 3 raises depth to 5 and the result to 6.
  const auto note = [&depth](const Info& e) { depth = std::max(depth, e.depth + 2); };
  bool seen_default = false, seen_slash = false, seen_star = false, bare_star = false, seen_kwds = false;
  int count = 0, after_star = 0;
  while (!is_op(terminator)) {
    if (is_op(Op::slash)) {
      // "/" must come after at least one plain parameter and before any star, and only once.
      if (seen_slash || seen_star || seen_kwds || count == 0) fail();
      seen_slash = true;
      ++p_;
    } else if (is_op(Op::star)) {
      if (seen_star || seen_kwds) fail();
      seen_star = true;
      ++p_;
      if (is_op(Op::comma)) {
        bare_star = true;
      } else {
        expect_name();
        // In a lambda the colon is the terminator, so annotations are read for functions only.
        // This one may itself be starred, as in "*args: *Ts".
        if (!lambda && accept_op(Op::colon)) note(star_expression());
      }
    } else if (is_op(Op::doublestar)) {
      if (seen_kwds) fail();
      seen_kwds = true;
      ++p_;
      expect_name();
      if (!lambda && accept_op(Op::colon)) note(expression());
    } else {
      if (seen_kwds) fail("arguments cannot follow var-keyword argument");
      expect_name();
      if (!lambda && accept_op(Op::colon)) note(expression());
      if (accept_op(Op::equal)) {
        note(expression());
        // The order of defaults matters only before the star: "a=1, b" is refused, "*, a=1, b" is
        // not.
        if (!seen_star) seen_default = true;
      } else if (!seen_star && seen_default) {
        fail("non-default argument follows default argument");
      }
      if (seen_star) ++after_star;
      ++count;
    }
    if (accept_op(Op::comma)) continue;
    if (!is_op(terminator)) fail();
  }
  // "*, a" passes, but in "*, **k" nothing was counted after the star, so it fails.
  if (bare_star && after_star == 0) fail("named arguments must follow bare *");
  return depth + 1;
}

void Parser::if_stmt() {
  ++p_;
  named_expression();
  expect_op(Op::colon);
  block();
  while (is_kw(Keyword::k_elif)) {
    ++p_;
    named_expression();
    expect_op(Op::colon);
    block();
  }
  else_block();
}

void Parser::else_block() {
  if (is_kw(Keyword::k_else)) {
    ++p_;
    expect_op(Op::colon);
    block();
  }
}

void Parser::while_stmt() {
  ++p_;
  named_expression();
  expect_op(Op::colon);
  block();
  else_block();
}

void Parser::for_stmt() {
  ++p_;  // for
  star_targets_until_in();
  expect_kw(Keyword::k_in);
  star_expressions();
  expect_op(Op::colon);
  block();
  else_block();
}

// star_targets where a plain expression would run into "in".
void Parser::star_targets_until_in() {
  for (;;) {
    // Targets are read as primaries, which end before "in"; a full expression would take "x in y"
    // as a comparison.
    if (!star_target().star_target) fail("cannot assign to expression");
    if (!accept_op(Op::comma)) break;
    // Allows the one-element form "for a, in b".
    if (is_kw(Keyword::k_in)) break;
  }
}

Info Parser::star_target() {
  if (is_op(Op::star)) {
    ++p_;
    if (is_op(Op::star)) fail();
    const Info inner = star_target();
    return Info::make_starred(inner);
  }
  return primary();
}

void Parser::with_item() {
  expression();
  if (is_kw(Keyword::k_as)) {
    ++p_;
    if (!star_target().star_target) fail("cannot assign to expression");
    // Refuses a target that goes on, as in "as a + b". The ")" is allowed for the parenthesized
    // list in with_stmt().
    if (!(is_op(Op::comma) || is_op(Op::rpar) || is_op(Op::colon))) fail();
  }
}

void Parser::with_stmt() {
  ++p_;  // with
  bool done = false;
  if (is_op(Op::lpar)) {
    // A "(" may enclose the whole item list or just begin the first expression. The list is tried
    // first, and only "):" confirms it; "with (a) as b:" fails at the "as", goes back to the "("
    // and is read as plain items.
    const std::size_t save = p_;
    try {
      ++p_;
      for (;;) {
        with_item();
        if (!accept_op(Op::comma)) break;
        if (is_op(Op::rpar)) break;
      }
      expect_op(Op::rpar);
      expect_op(Op::colon);
      done = true;
    } catch (const SyntaxError&) {
      p_ = save;
    }
  }
  if (!done) {
    for (;;) {
      with_item();
      if (!accept_op(Op::comma)) break;
    }
    expect_op(Op::colon);
  }
  block();
}

void Parser::try_stmt() {
  ++p_;
  expect_op(Op::colon);
  block();
  if (is_kw(Keyword::k_finally)) {
    finally_block();
    return;
  }
  if (!is_kw(Keyword::k_except)) fail("expected 'except' or 'finally' block");
  // The first handler fixes the kind for the whole statement; later ones are compared with it.
  const bool star = is_op(Op::star, 1);
  while (is_kw(Keyword::k_except)) {
    if (star != is_op(Op::star, 1)) {
      if (star) break;  // a plain handler after except* ends the statement (and fails next)
      fail("cannot have both 'except' and 'except*' on the same 'try'");
    }
    ++p_;
    if (star) {
      ++p_;
      expression();
      if (is_kw(Keyword::k_as)) {
        ++p_;
        expect_name();
      }
    } else if (!is_op(Op::colon)) {
      expression();
      if (is_kw(Keyword::k_as)) {
        ++p_;
        expect_name();
      }
    }
    expect_op(Op::colon);
    block();
  }
  // Reached only after at least one handler, since a "finally" right after the body has returned
  // above; "try" with "else" alone is therefore refused.
  else_block();
  if (is_kw(Keyword::k_finally)) finally_block();
}

void Parser::finally_block() {
  ++p_;
  expect_op(Op::colon);
  block();
}

}  // namespace core::utils::pysource::detail
