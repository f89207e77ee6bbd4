#pragma once

// The recognizer's own parts, shared by its three files: the facts a parsed
// expression carries for the target rules, the bounds of the recursion, and
// the parser class with its token helpers. Statements are defined in
// parser_statements.cpp, match patterns in parser_patterns.cpp, expressions
// in parser_expressions.cpp. Only those files and parser.cpp include it.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/pysource/errors.hpp"
#include "core/utils/pysource/parser.hpp"
#include "core/utils/pysource/tokenizer.hpp"

namespace core::utils::pysource::detail {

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
  void statement(bool top);
  void simple_stmts(bool top);
  void block();
  void simple_stmt(bool top);
  static bool is_augassign(const Token& t);
  void annotated_rhs();
  void expression_statement(bool top);
  void record(Declaration& d, const Info& target);
  void dotted_name();
  void dotted_as_names();
  void import_from();
  void del_targets();
  void decorated();
  void class_def();
  void function_def();
  // Parameters of a function (up to ")") or of a lambda (up to ":").
  // Returns the depth of the arguments node.
  std::uint32_t parameters(bool lambda);
  void if_stmt();
  void else_block();
  void while_stmt();
  void for_stmt();
  // star_targets where a plain expression would run into "in".
  void star_targets_until_in();
  Info star_target();
  void with_item();
  void with_stmt();
  void try_stmt();
  void finally_block();

  // ---- match statement
  bool match_stmt();
  bool starts_pattern() const;
  void patterns();
  // Returns true for a star pattern ("*name" or the wildcard "*_").
  bool maybe_star_pattern();
  void maybe_sequence_pattern();
  void pattern();
  void capture_target();
  void or_pattern();
  bool is_imaginary(const Token& t) const;
  // signed_number, or a complex literal: real (+|-) imaginary.
  void number_pattern();
  void closed_pattern();
  void mapping_pattern();
  void class_pattern_arguments();

  // ---- expressions
  Info star_expressions();
  Info star_expression();
  Info star_named_expression();
  Info named_expression();
  // Lambdas and conditional expressions chain without recursion:
  // `a if b else c if d else e`, `lambda: lambda: x`.
  Info expression();
  // CPython's parser stops at 6000 nested rule calls; a chain of lambdas or
  // of "**" takes two per link (about 30 more lie below a module's first
  // expression), and runs out before the tree depth does.
  void check_rule_stack(std::uint32_t links) const;
  Info check_depth(Info e) const;
  Info disjunction();
  Info conjunction();
  Info inversion();
  bool compare_op();
  Info comparison();
  static int binary_precedence(const Token& t);
  Info bitwise_or();
  // Precedence climbing: the recursion is at most one call per level.
  Info binary(int min_prec);
  std::uint32_t unary_ops();
  Info factor();
  Info await_primary();
  // power: await_primary ['**' factor], read as a loop (right-associative).
  Info power();
  Info primary();
  bool at_comprehension() const;
  // Returns the depth of the deepest comprehension node.
  std::uint32_t for_if_clauses();
  Info comprehension(const Info& element);
  // Returns the depth of the deepest argument.
  std::uint32_t call_arguments(bool allow_genexp);
  // Returns the depth of the index.
  std::uint32_t slices();
  std::uint32_t yield_expr();
  void strings();
  void check_fstring_expression(const std::string& expr);
  Info atom();
  Info paren_atom();
  Info list_atom();
  Info brace_atom();
};

}  // namespace core::utils::pysource::detail
