#include "core/utils/pysource/parser.hpp"

#include <algorithm>
#include <string>

#include "core/utils/pysource/errors.hpp"
#include "core/utils/pysource/strings.hpp"
#include "core/utils/pysource/unicode.hpp"

namespace core::utils::pysource {

namespace {

// What the target rules need to know of a parsed expression.
struct Info {
  enum Kind : std::uint8_t { other, name, attribute, subscript, starred, tuple, list };
  Kind kind = other;
  bool star_target = false;  // valid star_target
  bool twsa = false;         // valid target_with_star_atom
  bool del = false;          // valid del_target
  bool single = false;       // valid single_target
  std::uint32_t name_token = 0;
  // The depth of the tree that ast.parse would build for the expression.
  std::uint32_t depth = 1;

  static Info make_other(std::uint32_t depth = 1) {
    Info i;
    i.depth = depth;
    return i;
  }
  static Info make_name(std::uint32_t token) {
    Info i;
    i.kind = name;
    i.star_target = i.twsa = i.del = i.single = true;
    i.name_token = token;
    return i;
  }
  static Info make_trailer(Kind k, std::uint32_t depth) {
    Info i;
    i.kind = k;
    i.depth = depth;
    i.star_target = i.twsa = i.del = i.single = true;
    return i;
  }
  static Info make_starred(const Info& inner) {
    Info i;
    i.kind = starred;
    i.star_target = inner.twsa;
    i.depth = inner.depth + 1;
    return i;
  }
};

// Collects the target facts of the elements of a tuple or list display.
struct Sequence {
  bool star_targets = true;
  bool dels = true;
  std::uint32_t depth = 0;
  void add(const Info& e) {
    star_targets = star_targets && e.star_target;
    dels = dels && e.del && e.kind != Info::starred;
    depth = std::max(depth, e.depth);
  }
  Info finish(Info::Kind kind) const {
    Info i;
    i.kind = kind;
    i.twsa = i.star_target = star_targets;
    i.del = dels;
    i.depth = depth + 1;
    return i;
  }
};

// Nesting of the parser's own recursion (brackets, blocks, parameter
// defaults, f-string fields).
constexpr int kMaxDepth = 1000;
// ast.parse converts its tree to Python objects with a recursion limit of 3
// times the interpreter's (1000), less 3 per Python frame of its caller: a
// tree deeper than that is refused ("maximum recursion depth exceeded during
// ast construction"). The limit here is the one of a call from a module's
// top level (two frames).
constexpr std::uint32_t kMaxTreeDepth = 2994;

class Parser {
 public:
  Parser(std::string_view text, const std::vector<Token>& tokens, std::vector<Declaration>* declarations)
      : text_(text), toks_(tokens), decls_(declarations) {}

  void file() {
    while (type() != TokenType::endmarker) statement(true);
  }

  // The f-string replacement field: "(" expression ")" as star_expressions.
  void fstring_expression() {
    star_expressions();
    if (type() == TokenType::newline) ++p_;
    if (type() != TokenType::endmarker) fail();
  }

 private:
  std::string_view text_;
  const std::vector<Token>& toks_;
  std::vector<Declaration>* decls_;
  std::size_t p_ = 0;
  int depth_ = 0;
  int blocks_ = 0;  // statements nest this deep

  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      if (++p.depth_ > kMaxDepth) throw SyntaxError("too many nested blocks or expressions");
    }
    ~DepthGuard() { --p.depth_; }
  };

  // ---- token helpers
  const Token& tok(std::size_t i = 0) const {
    const std::size_t k = p_ + i;
    return k < toks_.size() ? toks_[k] : toks_.back();
  }
  TokenType type(std::size_t i = 0) const { return tok(i).type; }
  bool is_op(Op o, std::size_t i = 0) const {
    const Token& t = tok(i);
    return t.type == TokenType::op && t.op == o;
  }
  bool is_kw(Keyword k, std::size_t i = 0) const {
    const Token& t = tok(i);
    return t.type == TokenType::name && t.keyword == k;
  }
  bool is_name(std::size_t i = 0) const {
    const Token& t = tok(i);
    return t.type == TokenType::name && t.keyword == Keyword::none;
  }
  std::string_view text_of(const Token& t) const { return text_.substr(t.begin, t.end - t.begin); }
  bool is_soft(std::string_view word, std::size_t i = 0) const {
    return is_name(i) && text_of(tok(i)) == word;
  }

  [[noreturn]] void fail() const {
    throw SyntaxError("invalid syntax (line " + std::to_string(tok().line) + ")");
  }
  [[noreturn]] void fail(const char* message) const {
    throw SyntaxError(std::string(message) + " (line " + std::to_string(tok().line) + ")");
  }
  void expect_op(Op o) {
    if (!is_op(o)) fail();
    ++p_;
  }
  void expect_kw(Keyword k) {
    if (!is_kw(k)) fail();
    ++p_;
  }
  void expect_name() {
    if (!is_name()) fail();
    ++p_;
  }
  bool accept_op(Op o) {
    if (!is_op(o)) return false;
    ++p_;
    return true;
  }

  bool at_simple_end() const { return is_op(Op::semi) || type() == TokenType::newline; }

  // Tokens that can begin an expression (or a starred one).
  bool starts_expression(std::size_t i = 0) const {
    const Token& t = tok(i);
    switch (t.type) {
      case TokenType::number:
      case TokenType::string:
        return true;
      case TokenType::name:
        switch (t.keyword) {
          case Keyword::none:
          case Keyword::k_not:
          case Keyword::k_lambda:
          case Keyword::k_await:
          case Keyword::k_none:
          case Keyword::k_true:
          case Keyword::k_false:
            return true;
          default:
            return false;
        }
      case TokenType::op:
        switch (t.op) {
          case Op::lpar: case Op::lsqb: case Op::lbrace: case Op::minus: case Op::plus:
          case Op::tilde: case Op::star: case Op::ellipsis:
            return true;
          default:
            return false;
        }
      default:
        return false;
    }
  }

  // ---- statements
  void statement(bool top) {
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

  void simple_stmts(bool top) {
    for (;;) {
      simple_stmt(top);
      if (accept_op(Op::semi)) {
        if (type() == TokenType::newline) break;
        continue;
      }
      if (type() != TokenType::newline) fail();
      break;
    }
    ++p_;  // NEWLINE
  }

  void block() {
    DepthGuard guard(*this);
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
      if (type() != TokenType::dedent) fail();
      ++p_;
      return;
    }
    simple_stmts(false);
  }

  void simple_stmt(bool top) {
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

  static bool is_augassign(const Token& t) {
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

  void annotated_rhs() {
    if (is_kw(Keyword::k_yield)) {
      yield_expr();
    } else {
      star_expressions();
    }
  }

  void expression_statement(bool top) {
    const Info first = star_expressions();
    if (is_op(Op::colon)) {
      if (!first.single) fail("illegal target for annotation");
      ++p_;
      expression();
      Declaration d;
      d.annotated = true;
      if (accept_op(Op::equal)) {
        d.has_value = true;
        d.value_begin = static_cast<std::uint32_t>(p_);
        annotated_rhs();
        d.value_end = static_cast<std::uint32_t>(p_);
      }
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
      if (!value.star_target) fail("cannot assign to expression");
      ++targets;
      ++p_;
      value_begin = static_cast<std::uint32_t>(p_);
      if (is_kw(Keyword::k_yield)) {
        yield_expr();
        value = Info::make_other();
      } else {
        value = star_expressions();
      }
    }
    if (top && decls_ && targets == 1 && first.kind == Info::name) {
      Declaration d;
      d.has_value = true;
      d.value_begin = value_begin;
      d.value_end = static_cast<std::uint32_t>(p_);
      record(d, first);
    }
  }

  void record(Declaration& d, const Info& target) {
    const Token& t = toks_[target.name_token];
    d.name = nfkc(text_of(t));
    d.line = t.line;
    decls_->push_back(std::move(d));
  }

  void dotted_name() {
    expect_name();
    while (is_op(Op::dot)) {
      ++p_;
      expect_name();
    }
  }

  void dotted_as_names() {
    for (;;) {
      dotted_name();
      if (is_kw(Keyword::k_as)) {
        ++p_;
        expect_name();
      }
      if (!accept_op(Op::comma)) break;
    }
  }

  void import_from() {
    ++p_;  // from
    bool dots = false;
    while (is_op(Op::dot) || is_op(Op::ellipsis)) {
      dots = true;
      ++p_;
    }
    if (!is_kw(Keyword::k_import)) {
      dotted_name();
    } else if (!dots) {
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
      if (paren && is_op(Op::rpar)) break;
      if (!paren && !is_name()) fail("trailing comma not allowed without surrounding parentheses");
    }
    if (paren) expect_op(Op::rpar);
  }

  void del_targets() {
    for (;;) {
      const Info t = primary();
      if (!t.del) fail("cannot delete expression");
      if (!accept_op(Op::comma)) break;
      if (at_simple_end()) break;
    }
  }

  void decorated() {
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

  void class_def() {
    ++p_;
    expect_name();
    if (is_op(Op::lpar)) call_arguments(false);
    expect_op(Op::colon);
    block();
  }

  void function_def() {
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
  std::uint32_t parameters(bool lambda) {
    const Op terminator = lambda ? Op::colon : Op::rpar;
    std::uint32_t depth = 1;
    const auto note = [&depth](const Info& e) { depth = std::max(depth, e.depth + 2); };
    bool seen_default = false, seen_slash = false, seen_star = false, bare_star = false, seen_kwds = false;
    int count = 0, after_star = 0;
    while (!is_op(terminator)) {
      if (is_op(Op::slash)) {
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
    if (bare_star && after_star == 0) fail("named arguments must follow bare *");
    return depth + 1;
  }

  void if_stmt() {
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

  void else_block() {
    if (is_kw(Keyword::k_else)) {
      ++p_;
      expect_op(Op::colon);
      block();
    }
  }

  void while_stmt() {
    ++p_;
    named_expression();
    expect_op(Op::colon);
    block();
    else_block();
  }

  void for_stmt() {
    ++p_;  // for
    star_targets_until_in();
    expect_kw(Keyword::k_in);
    star_expressions();
    expect_op(Op::colon);
    block();
    else_block();
  }

  // star_targets where a plain expression would run into "in".
  void star_targets_until_in() {
    for (;;) {
      if (!star_target().star_target) fail("cannot assign to expression");
      if (!accept_op(Op::comma)) break;
      if (is_kw(Keyword::k_in)) break;
    }
  }

  Info star_target() {
    if (is_op(Op::star)) {
      ++p_;
      if (is_op(Op::star)) fail();
      const Info inner = star_target();
      return Info::make_starred(inner);
    }
    return primary();
  }

  void with_item() {
    expression();
    if (is_kw(Keyword::k_as)) {
      ++p_;
      if (!star_target().star_target) fail("cannot assign to expression");
      if (!(is_op(Op::comma) || is_op(Op::rpar) || is_op(Op::colon))) fail();
    }
  }

  void with_stmt() {
    ++p_;  // with
    bool done = false;
    if (is_op(Op::lpar)) {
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

  void try_stmt() {
    ++p_;
    expect_op(Op::colon);
    block();
    if (is_kw(Keyword::k_finally)) {
      finally_block();
      return;
    }
    if (!is_kw(Keyword::k_except)) fail("expected 'except' or 'finally' block");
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
    else_block();
    if (is_kw(Keyword::k_finally)) finally_block();
  }

  void finally_block() {
    ++p_;
    expect_op(Op::colon);
    block();
  }

  // ---- match statement
  bool match_stmt() {
    const std::size_t save = p_;
    try {
      ++p_;  // match
      const Info first = star_named_expression();
      if (accept_op(Op::comma)) {
        while (starts_expression()) {
          star_named_expression();
          if (!accept_op(Op::comma)) break;
        }
      } else if (first.kind == Info::starred) {
        fail();
      }
      expect_op(Op::colon);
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

  bool starts_pattern() const {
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

  void patterns() {
    const bool star = maybe_star_pattern();
    if (accept_op(Op::comma)) {
      if (starts_pattern()) maybe_sequence_pattern();
    } else if (star) {
      fail();
    }
  }

  // Returns true for a star pattern ("*name" or the wildcard "*_").
  bool maybe_star_pattern() {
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

  void maybe_sequence_pattern() {
    for (;;) {
      maybe_star_pattern();
      if (!accept_op(Op::comma)) break;
      if (!starts_pattern()) break;
    }
  }

  void pattern() {
    DepthGuard guard(*this);
    or_pattern();
    if (is_kw(Keyword::k_as)) {
      ++p_;
      capture_target();
    }
  }

  void capture_target() {
    if (!is_name() || text_of(tok()) == "_") fail("cannot use '_' as a target");
    ++p_;
    if (is_op(Op::dot) || is_op(Op::lpar) || is_op(Op::equal)) fail();
  }

  void or_pattern() {
    closed_pattern();
    while (accept_op(Op::vbar)) closed_pattern();
  }

  bool is_imaginary(const Token& t) const {
    const char last = text_[t.end - 1];
    return last == 'j' || last == 'J';
  }

  // signed_number, or a complex literal: real (+|-) imaginary.
  void number_pattern() {
    accept_op(Op::minus);
    if (type() != TokenType::number) fail();
    const Token& first = tok();
    ++p_;
    if (is_op(Op::plus) || is_op(Op::minus)) {
      if (is_imaginary(first)) fail("real number required in complex literal");
      if (type(1) != TokenType::number) fail();
      ++p_;
      if (!is_imaginary(tok())) fail("imaginary number required in complex literal");
      ++p_;
    }
  }

  void closed_pattern() {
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
      if (is_op(Op::equal)) fail();
      if (is_op(Op::lpar)) class_pattern_arguments();
      return;
    }
    if (is_op(Op::lpar)) {
      ++p_;
      if (accept_op(Op::rpar)) return;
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

  void mapping_pattern() {
    ++p_;  // {
    while (!is_op(Op::rbrace)) {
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

  void class_pattern_arguments() {
    ++p_;  // (
    bool keywords = false;
    while (!is_op(Op::rpar)) {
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

  // ---- expressions
  Info star_expressions() {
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

  Info star_expression() {
    if (accept_op(Op::star)) return Info::make_starred(bitwise_or());
    return expression();
  }

  Info star_named_expression() {
    if (accept_op(Op::star)) return Info::make_starred(bitwise_or());
    return named_expression();
  }

  Info named_expression() {
    if (is_name() && is_op(Op::colonequal, 1)) {
      p_ += 2;
      const Info value = expression();
      return Info::make_other(1 + std::max<std::uint32_t>(1, value.depth));
    }
    Info e = expression();
    if (is_op(Op::colonequal)) fail("cannot use assignment expressions with expression");
    return e;
  }

  // Lambdas and conditional expressions chain without recursion:
  // `a if b else c if d else e`, `lambda: lambda: x`.
  Info expression() {
    DepthGuard guard(*this);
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
        const Info test = disjunction();
        expect_kw(Keyword::k_else);
        ++above;
        deepest = std::max({deepest, above + e.depth, above + test.depth});
        continue;
      }
      if (above == 0) return check_depth(e);
      check_rule_stack(lambdas);
      return check_depth(Info::make_other(std::max(deepest, above + e.depth)));
    }
  }

  // CPython's parser stops at 6000 nested rule calls; a chain of lambdas or
  // of "**" takes two per link (about 30 more lie below a module's first
  // expression), and runs out before the tree depth does.
  void check_rule_stack(std::uint32_t links) const {
    if (2 * links + 31 > 6000) throw SyntaxError("too complex: parser stack overflow");
  }

  Info check_depth(Info e) const {
    if (e.depth + static_cast<std::uint32_t>(blocks_) * 2 + 2 > kMaxTreeDepth) {
      throw SyntaxError("maximum recursion depth exceeded during ast construction");
    }
    return e;
  }

  Info disjunction() {
    Info e = conjunction();
    if (!is_kw(Keyword::k_or)) return e;
    std::uint32_t d = e.depth;
    while (is_kw(Keyword::k_or)) {
      ++p_;
      d = std::max(d, conjunction().depth);
    }
    return Info::make_other(d + 1);
  }

  Info conjunction() {
    Info e = inversion();
    if (!is_kw(Keyword::k_and)) return e;
    std::uint32_t d = e.depth;
    while (is_kw(Keyword::k_and)) {
      ++p_;
      d = std::max(d, inversion().depth);
    }
    return Info::make_other(d + 1);
  }

  Info inversion() {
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

  bool compare_op() {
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

  Info comparison() {
    Info e = bitwise_or();
    if (!compare_op()) return e;
    std::uint32_t d = e.depth;
    do {
      d = std::max(d, bitwise_or().depth);
    } while (compare_op());
    return Info::make_other(d + 1);
  }

  static int binary_precedence(const Token& t) {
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

  Info bitwise_or() { return binary(1); }

  // Precedence climbing: the recursion is at most one call per level.
  Info binary(int min_prec) {
    Info e = factor();
    for (;;) {
      const int prec = binary_precedence(tok());
      if (prec < min_prec || prec == 0) return e;
      ++p_;
      const Info right = binary(prec + 1);
      e = Info::make_other(1 + std::max(e.depth, right.depth));
    }
  }

  std::uint32_t unary_ops() {
    std::uint32_t n = 0;
    while (is_op(Op::plus) || is_op(Op::minus) || is_op(Op::tilde)) {
      ++p_;
      ++n;
    }
    return n;
  }

  Info factor() {
    const std::uint32_t n = unary_ops();
    Info e = power();
    return n ? Info::make_other(n + e.depth) : e;
  }

  Info await_primary() {
    if (is_kw(Keyword::k_await)) {
      ++p_;
      return Info::make_other(1 + primary().depth);
    }
    return primary();
  }

  // power: await_primary ['**' factor], read as a loop (right-associative).
  Info power() {
    Info e = await_primary();
    if (!is_op(Op::doublestar)) return e;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;  // (unary ops before, operand depth)
    while (accept_op(Op::doublestar)) {
      const std::uint32_t n = unary_ops();
      chain.emplace_back(n, await_primary().depth);
    }
    std::uint32_t d = chain.back().first + chain.back().second;
    for (std::size_t i = chain.size() - 1; i-- > 0;) d = chain[i].first + 1 + std::max(chain[i].second, d);
    check_rule_stack(static_cast<std::uint32_t>(chain.size()));
    return Info::make_other(1 + std::max(e.depth, d));
  }

  Info primary() {
    Info e = atom();
    for (;;) {
      if (is_op(Op::dot)) {
        ++p_;
        expect_name();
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

  bool at_comprehension() const {
    return is_kw(Keyword::k_for) || (is_kw(Keyword::k_async) && is_kw(Keyword::k_for, 1));
  }

  // Returns the depth of the deepest comprehension node.
  std::uint32_t for_if_clauses() {
    std::uint32_t depth = 1;
    while (at_comprehension()) {
      if (is_kw(Keyword::k_async)) ++p_;
      ++p_;  // for
      star_targets_until_in();
      expect_kw(Keyword::k_in);
      depth = std::max(depth, disjunction().depth + 1);
      while (is_kw(Keyword::k_if)) {
        ++p_;
        depth = std::max(depth, disjunction().depth + 1);
      }
    }
    return depth;
  }

  Info comprehension(const Info& element) {
    const std::uint32_t clauses = for_if_clauses();
    return Info::make_other(1 + std::max(element.depth, clauses));
  }

  // Returns the depth of the deepest argument.
  std::uint32_t call_arguments(bool allow_genexp) {
    DepthGuard guard(*this);
    ++p_;  // (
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
  std::uint32_t slices() {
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
          d = named_expression().depth;
        } else {
          d = expression().depth;
          if (is_op(Op::colonequal)) fail();
          slice = is_op(Op::colon);
        }
        if (slice) {
          ++p_;  // :
          if (!(is_op(Op::colon) || is_op(Op::comma) || is_op(Op::rsqb))) d = std::max(d, expression().depth);
          if (accept_op(Op::colon)) {
            if (!(is_op(Op::comma) || is_op(Op::rsqb))) d = std::max(d, expression().depth);
          }
          ++d;
        }
        depth = std::max(depth, d);
      }
      if (!accept_op(Op::comma)) break;
      ++items;
      if (is_op(Op::rsqb)) break;
      --items;
    }
    expect_op(Op::rsqb);
    return items > 1 ? depth + 1 : depth;
  }

  std::uint32_t yield_expr() {
    ++p_;  // yield
    if (is_kw(Keyword::k_from)) {
      ++p_;
      return expression().depth + 1;
    }
    if (starts_expression()) return star_expressions().depth + 1;
    return 1;
  }

  void strings() {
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

  void check_fstring_expression(const std::string& expr) {
    if (depth_ > kMaxDepth / 2) throw SyntaxError("f-string: expressions nested too deeply");
    const std::string text = expr + "\n";
    const std::vector<Token> tokens = tokenize(text);
    Parser sub(text, tokens, nullptr);
    sub.depth_ = depth_ + 1;
    sub.fstring_expression();
  }

  Info atom() {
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

  Info paren_atom() {
    DepthGuard guard(*this);
    ++p_;  // (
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

  Info list_atom() {
    DepthGuard guard(*this);
    ++p_;  // [
    if (accept_op(Op::rsqb)) return Sequence().finish(Info::list);
    const Info first = star_named_expression();
    if (first.kind != Info::starred && at_comprehension()) {
      const Info e = comprehension(first);
      expect_op(Op::rsqb);
      return e;
    }
    Sequence seq;
    seq.add(first);
    while (accept_op(Op::comma)) {
      if (is_op(Op::rsqb)) break;
      seq.add(star_named_expression());
    }
    expect_op(Op::rsqb);
    return seq.finish(Info::list);
  }

  Info brace_atom() {
    DepthGuard guard(*this);
    ++p_;  // {
    if (accept_op(Op::rbrace)) return Info::make_other();
    bool dict;
    std::uint32_t depth = 0;
    if (accept_op(Op::doublestar)) {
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
    return Info::make_other(depth + 1);
  }
};

}  // namespace

void check_module_text(std::string_view text) {
  const std::vector<Token> tokens = tokenize(text);
  Parser(text, tokens, nullptr).file();
}

Module parse_module(std::string_view bytes) {
  Module m;
  m.source = decode_source(bytes);
  m.tokens = tokenize(m.source.text);
  Parser(m.source.text, m.tokens, &m.declarations).file();
  return m;
}

}  // namespace core::utils::pysource
