/*
 * Turns the value part of a parsed declaration into a Literal by the rules of Python's
 * ast.literal_eval, running no code. Control goes through three stages: evaluate_literal scans the
 * tokens and refuses those that cannot occur in a literal, Reader builds a tree of Nodes from the
 * rest, and convert folds that tree into a Literal. Integers of any size are held as a sign and
 * lower-case hexadecimal text without leading zeros, so equal integers have equal text; equality,
 * set and dict building and as_int64 rely on that form. Refusals in each stage go through
 * non_literal, which throws NonLiteralError.
 */
#include "core/utils/pysource/literal.hpp"

#include <cmath>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <memory>

#include "core/utils/pysource/errors.hpp"
#include "core/utils/pysource/strings.hpp"
#include "core/utils/pysource/unicode.hpp"

namespace core::utils::pysource {

namespace {

[[noreturn]] void non_literal(const std::string& what) {
  throw NonLiteralError("malformed node or string: " + what);
}

// ---- numbers

std::string strip_hex_zeros(std::string hex) {
  // An empty or all-zero text gives "0", so zero has one spelling; "0012c" gives "12c".
  // Comparisons of integer_hex as text, and the tests against "0", depend on this.
  const std::size_t nz = hex.find_first_not_of('0');
  if (nz == std::string::npos) return "0";
  return hex.substr(nz);
}

// Takes binary digits, most significant first, and reads them in groups of four. Zeros are added
// in front to fill the first group: "101" becomes "0101" and gives "5". A multiple of four needs
// no padding, which is why the outer % 4 is there.
std::string bits_to_hex(const std::string& bits) {
  std::string hex;
  const std::size_t pad = (4 - bits.size() % 4) % 4;
  std::string padded(pad, '0');
  padded += bits;
  for (std::size_t i = 0; i < padded.size(); i += 4) {
    int v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v * 2 + (padded[i + k] - '0');
    hex.push_back("0123456789abcdef"[v]);
  }
  return strip_hex_zeros(hex);
}

// Multiplies the number so far by ten and adds the next digit, carrying through base 2^32 limbs.
// For "4294967296" the last step computes 429496729 * 10 + 6 = 2^32, so the limb becomes 0 and a
// carry of 1 opens a second limb, giving "100000000". The time grows with the square of the digit
// count.
std::string decimal_to_hex(const std::string& digits) {
  std::vector<std::uint32_t> limbs;  // little endian, base 2^32
  for (char c : digits) {
    std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
    for (auto& limb : limbs) {
      const std::uint64_t v = static_cast<std::uint64_t>(limb) * 10 + carry;
      limb = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    // No limb is added for a zero carry, so "0" leaves the list empty and strip_hex_zeros supplies
    // the "0".
    if (carry) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  std::string hex;
  static const char* kDigits = "0123456789abcdef";
  for (auto it = limbs.rbegin(); it != limbs.rend(); ++it) {
    // Each limb is written as eight digits, inner zeros included, since a lower limb must keep its
    // place; only the zeros at the very front are stripped.
    for (int shift = 28; shift >= 0; shift -= 4) hex.push_back(kDigits[(*it >> shift) & 0xF]);
  }
  return strip_hex_zeros(hex);
}

// The exact integer value of an integral finite double, in hexadecimal.
std::string double_to_hex(double d) {
  // The sign is dropped here; real_equal compares it separately.
  d = std::fabs(d);
  if (d == 0) return "0";
  int e = 0;
  const double m = std::frexp(d, &e);  // d = m * 2^e, 0.5 <= m < 1
  // A double has 53 significant bits, so scaling the fraction by 2^53 gives a whole number with
  // nothing lost.
  auto mant = static_cast<std::uint64_t>(std::ldexp(m, 53));
  int shift = e - 53;
  // Here the value is below 2^53 and the bits shifted out are zero, because the caller passes only
  // integral values. For 3.0, frexp gives 0.75 and e = 2, so shift is -51 and 0.75 * 2^53 shifted
  // right by 51 is 3. An integral nonzero value has e >= 1, which keeps the shift at 52 or less.
  if (shift <= 0) return strip_hex_zeros(bits_to_hex([&] {
    const std::uint64_t v = mant >> (-shift);
    std::string b;
    for (int i = 63; i >= 0; --i) b.push_back(((v >> i) & 1) ? '1' : '0');
    return b;
  }()));
  std::string bits;
  for (int i = 63; i >= 0; --i) bits.push_back(((mant >> i) & 1) ? '1' : '0');
  // Larger values end in zero bits: 2^60 has e = 61, so the mantissa 2^52 is followed by 8 zeros.
  bits.append(static_cast<std::size_t>(shift), '0');
  return bits_to_hex(bits);
}

// Expects a nonempty number token that the tokenizer has already checked. The order of the tests
// matters: the "j" suffix first, since the rest of such a token is always a float text, then the
// base prefix, then the float marks, and what is left is a decimal integer.
Literal number_literal(std::string_view token) {
  std::string s;
  for (char c : token) {
    if (c != '_') s.push_back(c);
  }
  Literal v;
  const char last = s.back();
  auto to_double = [](const std::string& t) { return std::strtod(t.c_str(), nullptr); };
  if (last == 'j' || last == 'J') {
    v.kind = Literal::Kind::complex;
    v.imag = to_double(s.substr(0, s.size() - 1));
    return v;
  }
  // Only "0x", "0o" and "0b" are base prefixes; "0e5" is a float.
  const bool prefixed =
      s.size() > 1 && s[0] == '0' && std::string_view("xXoObB").find(s[1]) != std::string_view::npos;
  // Must come before the search for "e": 0xe5 is the integer 229, not a float.
  if (prefixed) {
    v.kind = Literal::Kind::integer;
    const char base = static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
    std::string digits = s.substr(2);
    if (base == 'x') {
      // Lower case is part of the stored form: equality compares the text, and the decoding loops
      // compute c - 'a' for letters.
      for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      v.integer_hex = strip_hex_zeros(digits);
    } else if (base == 'o') {
      // Each octal digit is exactly three bits: 0o17 gives "001111", which bits_to_hex pads to
      // "00001111" and returns as "f".
      std::string bits;
      for (char c : digits) {
        const int d = c - '0';
        bits.push_back((d & 4) ? '1' : '0');
        bits.push_back((d & 2) ? '1' : '0');
        bits.push_back((d & 1) ? '1' : '0');
      }
      v.integer_hex = bits_to_hex(bits);
    } else {
      v.integer_hex = bits_to_hex(digits);
    }
    return v;
  }
  if (s.find_first_of(".eE") != std::string::npos) {
    v.kind = Literal::Kind::floating;
    v.real = to_double(s);
    return v;
  }
  v.kind = Literal::Kind::integer;
  v.integer_hex = decimal_to_hex(s);
  return v;
}

// Booleans count as numbers here, so that True equals 1 and 1.0, as in Python. The conversion of
// signed numbers is stricter and refuses them.
bool is_number(const Literal& v) {
  return v.kind == Literal::Kind::boolean || v.kind == Literal::Kind::integer ||
         v.kind == Literal::Kind::floating || v.kind == Literal::Kind::complex;
}

// An integer or boolean as (negative, hex); a float when integral.
struct Exact {
  bool ok = false;
  bool negative = false;
  std::string hex;
};

Exact exact_of_real(const Literal& v) {
  Exact x;
  if (v.kind == Literal::Kind::boolean) {
    x.ok = true;
    x.hex.assign(1, v.boolean ? '1' : '0');
  } else if (v.kind == Literal::Kind::integer) {
    x.ok = true;
    // Negative zero is folded into zero, so that the sign comparison cannot set 0 and -0 apart.
    x.negative = v.negative && v.integer_hex != "0";
    x.hex = v.integer_hex;
  }
  return x;
}

// Compares two real parts without rounding an integer to a double. Two floats compare directly and
// two integers by sign and hex; in a mixed pair the float is turned into hex instead. So 2**53 + 1
// written as an integer differs from 9007199254740992.0, though converting it to double would make
// them equal.
bool real_equal(const Literal& a, double ar, const Literal& b, double br) {
  const bool a_float = a.kind == Literal::Kind::floating || a.kind == Literal::Kind::complex;
  const bool b_float = b.kind == Literal::Kind::floating || b.kind == Literal::Kind::complex;
  if (a_float && b_float) return ar == br;
  if (!a_float && !b_float) {
    const Exact x = exact_of_real(a), y = exact_of_real(b);
    return x.negative == y.negative && x.hex == y.hex;
  }
  const Literal& exact = a_float ? b : a;
  const double d = a_float ? ar : br;
  // Infinity and fractions equal no integer. This test also keeps them away from double_to_hex,
  // which needs a finite integral value.
  if (!std::isfinite(d) || std::floor(d) != d) return false;
  const Exact x = exact_of_real(exact);
  const bool neg = d < 0;
  return (x.hex == "0" && d == 0) || (x.negative == neg && x.hex == double_to_hex(d));
}

// The imaginary parts must match first, with 0 standing in for a number that is not complex: 1
// equals 1+0j but not 1+2j.
bool numbers_equal(const Literal& a, const Literal& b) {
  const double a_imag = a.kind == Literal::Kind::complex ? a.imag : 0.0;
  const double b_imag = b.kind == Literal::Kind::complex ? b.imag : 0.0;
  if (a_imag != b_imag) return false;
  return real_equal(a, a.real, b, b.real);
}

// Linear search by Literal equality, across number kinds. The step allows for lists in which only
// every step-th item is to be compared; 1 looks at all of them.
bool contains_equal(const std::vector<Literal>& items, const Literal& v, std::size_t step) {
  for (std::size_t i = 0; i < items.size(); i += step) {
    if (items[i] == v) return true;
  }
  return false;
}

// Decides what may be a set item or dict key. A tuple is as hashable as its contents: (1, 2)
// passes, (1, [2]) does not.
bool hashable(const Literal& v) {
  switch (v.kind) {
    case Literal::Kind::list:
    case Literal::Kind::set:
    case Literal::Kind::dict:
      return false;
    case Literal::Kind::tuple:
      for (const auto& item : v.items) {
        if (!hashable(item)) return false;
      }
      return true;
    default:
      return true;
  }
}

// ---- the expression shapes that literal_eval looks at

struct Node {
  // `other` marks an expression that was read past but can never be a literal; convert refuses it.
  // `name` exists so that primary can recognise set(); a name left on its own is refused as well.
  enum class Kind { constant, tuple, list, set, dict, empty_set_call, name, unary, binary, other };
  Kind kind = Kind::other;
  bool minus = false;  // unary and binary operators: "-" rather than "+"
  Literal value;       // constant
  std::string name;    // name
  std::vector<std::unique_ptr<Node>> children;  // dict: key, value alternately
};
using NodePtr = std::unique_ptr<Node>;

// Recursive descent over the half-open token range [begin, end). sum calls unary, unary calls
// primary, primary calls atom, and atom calls sum again for bracketed contents. It checks shape
// only: 1 + 2 + 3 is read without complaint and refused later by convert. It keeps a reference to
// the module, which must outlive it.
class Reader {
 public:
  Reader(const Module& m, std::size_t begin, std::size_t end) : m_(m), p_(begin), end_(end) {}

  NodePtr top() {
    if (p_ >= end_) non_literal("empty");
    NodePtr first = sum();
    // A comma outside brackets makes a tuple: `1, 2` has two items. A trailing comma ends the loop
    // at the end of the range, so `1,` is a tuple of one.
    if (p_ < end_ && is_op(Op::comma)) {
      auto tuple = std::make_unique<Node>();
      tuple->kind = Node::Kind::tuple;
      tuple->children.push_back(std::move(first));
      while (p_ < end_ && is_op(Op::comma)) {
        ++p_;
        if (p_ >= end_) break;
        tuple->children.push_back(sum());
      }
      first = std::move(tuple);
    }
    // Leftover tokens, such as a second value with no operator between, make the whole text
    // something else.
    if (p_ != end_) non_literal("expression");
    return first;
  }

 private:
  const Module& m_;
  std::size_t p_;
  std::size_t end_;

  const Token& tok() const { return m_.tokens[p_]; }
  // Tests the range before touching the token, so it is simply false at the end; tok() itself has
  // no such check.
  bool is_op(Op o) const { return p_ < end_ && tok().type == TokenType::op && tok().op == o; }
  std::string_view text_of(const Token& t) const {
    return std::string_view(m_.source.text).substr(t.begin, t.end - t.begin);
  }
  void expect(Op o) {
    if (!is_op(o)) non_literal("expression");
    ++p_;
  }

  // Groups to the left: 1 - 2 + 3j becomes (1 - 2) + 3j. Since convert wants a signed number on
  // the left of a binary node, a chain like this is refused there.
  NodePtr sum() {
    NodePtr left = unary();
    while (is_op(Op::plus) || is_op(Op::minus)) {
      auto n = std::make_unique<Node>();
      n->kind = Node::Kind::binary;
      n->minus = is_op(Op::minus);
      ++p_;
      n->children.push_back(std::move(left));
      n->children.push_back(unary());
      left = std::move(n);
    }
    return left;
  }

  NodePtr unary() {
    if (is_op(Op::plus) || is_op(Op::minus)) {
      auto n = std::make_unique<Node>();
      n->kind = Node::Kind::unary;
      n->minus = is_op(Op::minus);
      ++p_;
      n->children.push_back(unary());
      return n;
    }
    return primary();
  }

  // Called on an opening bracket; moves past its closing one. All bracket kinds share one depth
  // counter, and the do loop steps over the opening bracket before depth is first tested. The
  // contents are not parsed, as a call or subscript is no literal whatever it holds.
  void skip_balanced() {
    int depth = 0;
    do {
      const Token& t = tok();
      if (t.type == TokenType::op && (t.op == Op::lpar || t.op == Op::lsqb || t.op == Op::lbrace)) ++depth;
      if (t.type == TokenType::op && (t.op == Op::rpar || t.op == Op::rsqb || t.op == Op::rbrace)) --depth;
      ++p_;
    } while (depth > 0 && p_ < end_);
  }

  NodePtr primary() {
    NodePtr a = atom();
    while (is_op(Op::lpar) || is_op(Op::lsqb)) {
      // set() is the one call that literal_eval accepts, because {} already means an empty dict.
      // Only the name followed directly by "(" and ")" matches; set([1]) falls through and becomes
      // `other`.
      if (is_op(Op::lpar) && a->kind == Node::Kind::name && a->name == "set" && p_ + 1 < end_ &&
          m_.tokens[p_ + 1].type == TokenType::op && m_.tokens[p_ + 1].op == Op::rpar) {
        p_ += 2;
        a = std::make_unique<Node>();
        a->kind = Node::Kind::empty_set_call;
        continue;
      }
      skip_balanced();
      a = std::make_unique<Node>();
      a->kind = Node::Kind::other;
    }
    return a;
  }

  NodePtr constant(Literal v) {
    auto n = std::make_unique<Node>();
    n->kind = Node::Kind::constant;
    n->value = std::move(v);
    return n;
  }

  NodePtr atom() {
    if (p_ >= end_) non_literal("expression");
    // Refers to the token itself, not to the position, so t stays the same token after p_ moves
    // on.
    const Token& t = tok();
    switch (t.type) {
      case TokenType::number:
        ++p_;
        return constant(number_literal(text_of(t)));
      case TokenType::string: {
        Literal v;
        bool formatted = false;
        // Adjacent string tokens form one value, as in Python. The plain pieces share one v.text,
        // and a single formatted piece turns the whole run into `other`, which convert refuses.
        while (p_ < end_ && tok().type == TokenType::string) {
          const std::string_view raw = text_of(tok());
          const StringToken st = split_string_token(raw);
          if (st.formatted) {
            formatted = true;
          } else {
            v.kind = st.bytes ? Literal::Kind::bytes : Literal::Kind::text;
            check_string_token(raw, &v.text, [](const std::string&) {});
          }
          ++p_;
        }
        if (formatted) {
          auto n = std::make_unique<Node>();
          n->kind = Node::Kind::other;
          return n;
        }
        return constant(std::move(v));
      }
      case TokenType::name: {
        ++p_;
        Literal v;
        switch (t.keyword) {
          case Keyword::k_true:
          case Keyword::k_false:
            v.kind = Literal::Kind::boolean;
            v.boolean = t.keyword == Keyword::k_true;
            return constant(std::move(v));
          case Keyword::k_none:
            return constant(std::move(v));
          case Keyword::none: {
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::name;
            // Python normalises identifiers to NFKC before comparing them, so the test against
            // "set" must see the normalised name.
            n->name = nfkc(text_of(t));
            return n;
          }
          default:
            non_literal("expression");
        }
      }
      case TokenType::op:
        break;
      default:
        non_literal("expression");
    }
    switch (t.op) {
      case Op::ellipsis: {
        ++p_;
        Literal v;
        v.kind = Literal::Kind::ellipsis;
        return constant(std::move(v));
      }
      case Op::lpar: {
        ++p_;
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::tuple;
        if (is_op(Op::rpar)) {
          ++p_;
          return n;
        }
        NodePtr first = sum();
        if (is_op(Op::rpar)) {
          ++p_;
          // Parentheses alone make no tuple: (1) is 1, while (1,) goes on to the comma loop and
          // has one item.
          return first;  // a parenthesised expression
        }
        n->children.push_back(std::move(first));
        while (is_op(Op::comma)) {
          ++p_;
          if (is_op(Op::rpar)) break;
          n->children.push_back(sum());
        }
        expect(Op::rpar);
        return n;
      }
      case Op::lsqb: {
        ++p_;
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::list;
        // Allows an empty list and a trailing comma. If the range ends before the bracket closes,
        // sum reaches atom, which refuses at the end of the range, so the loop cannot run on.
        while (!is_op(Op::rsqb)) {
          n->children.push_back(sum());
          if (!is_op(Op::comma)) break;
          ++p_;
        }
        expect(Op::rsqb);
        return n;
      }
      case Op::lbrace: {
        ++p_;
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::dict;
        if (is_op(Op::rbrace)) {
          ++p_;
          return n;
        }
        NodePtr first = sum();
        // Only the token after the first item tells a dict from a set. From then on the two forms
        // cannot mix: a dict demands a colon after each further key, and a colon in a set fails at
        // the closing brace.
        if (is_op(Op::colon)) {
          ++p_;
          n->children.push_back(std::move(first));
          n->children.push_back(sum());
          while (is_op(Op::comma)) {
            ++p_;
            if (is_op(Op::rbrace)) break;
            n->children.push_back(sum());
            expect(Op::colon);
            n->children.push_back(sum());
          }
        } else {
          n->kind = Node::Kind::set;
          n->children.push_back(std::move(first));
          while (is_op(Op::comma)) {
            ++p_;
            if (is_op(Op::rbrace)) break;
            n->children.push_back(sum());
          }
        }
        expect(Op::rbrace);
        return n;
      }
      default:
        non_literal("expression");
    }
  }
};

// Admits an unsigned numeric constant only. Booleans are refused, as in literal_eval, so -True and
// True + 2j are not literals.
Literal convert_num(const Node& n) {
  if (n.kind != Node::Kind::constant ||
      !(n.value.kind == Literal::Kind::integer || n.value.kind == Literal::Kind::floating ||
        n.value.kind == Literal::Kind::complex)) {
    non_literal("not a number");
  }
  return n.value;
}

// Takes at most one sign: in - -1 the operand is itself a unary node, which convert_num refuses. A
// plus sign leaves the number as it is.
Literal convert_signed_num(const Node& n) {
  if (n.kind == Node::Kind::unary) {
    Literal v = convert_num(*n.children[0]);
    if (n.minus) {
      if (v.kind == Literal::Kind::integer) {
        // Zero keeps a clear sign flag, so -0 is the integer 0. Floats are negated directly below
        // and do keep a negative zero.
        v.negative = !v.negative && v.integer_hex != "0";
      } else {
        v.real = -v.real;
        v.imag = -v.imag;
      }
    }
    return v;
  }
  return convert_num(n);
}

double to_double(const Literal& v) {
  if (v.kind == Literal::Kind::floating) return v.real;
  // An integer (only reached for a literal's real part).
  double d = 0;
  // Adds one hex digit at a time: "ff" gives 15, then 15 * 16 + 15 = 255. An integer past the
  // range of double ends as infinity and is refused on the next line, as Python raises an error
  // there.
  for (char c : v.integer_hex) d = d * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
  if (!std::isfinite(d)) non_literal("int too large to convert to float");
  return v.negative ? -d : d;
}

Literal convert(const Node& n) {
  switch (n.kind) {
    case Node::Kind::constant:
      return n.value;
    case Node::Kind::tuple:
    case Node::Kind::list: {
      Literal v;
      v.kind = n.kind == Node::Kind::tuple ? Literal::Kind::tuple : Literal::Kind::list;
      for (const auto& c : n.children) v.items.push_back(convert(*c));
      return v;
    }
    case Node::Kind::set: {
      Literal v;
      v.kind = Literal::Kind::set;
      for (const auto& c : n.children) {
        Literal item = convert(*c);
        if (!hashable(item)) non_literal(std::string("unhashable type: '") + item.type_name() + "'");
        // The first of several equal items stays: {1, 1.0, True} holds only the integer 1.
        if (!contains_equal(v.items, item, 1)) v.items.push_back(std::move(item));
      }
      return v;
    }
    case Node::Kind::empty_set_call: {
      Literal v;
      v.kind = Literal::Kind::set;
      return v;
    }
    case Node::Kind::dict: {
      Literal v;
      v.kind = Literal::Kind::dict;
      std::vector<Literal> keys, values;
      // All keys and values are converted before any key is checked, so a value that is no literal
      // is refused ahead of an unhashable key.
      for (std::size_t i = 0; i < n.children.size(); i += 2) keys.push_back(convert(*n.children[i]));
      for (std::size_t i = 1; i < n.children.size(); i += 2) values.push_back(convert(*n.children[i]));
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!hashable(keys[i])) non_literal(std::string("unhashable type: '") + keys[i].type_name() + "'");
        bool replaced = false;
        for (std::size_t k = 0; k < v.items.size(); k += 2) {
          if (v.items[k] == keys[i]) {
            // A repeated key keeps its first spelling and place but takes the last value: {1: 'a',
            // True: 'b'} becomes {1: 'b'}. Items hold key and value alternately, hence the steps
            // of two.
            v.items[k + 1] = values[i];
            replaced = true;
            break;
          }
        }
        if (!replaced) {
          v.items.push_back(std::move(keys[i]));
          v.items.push_back(std::move(values[i]));
        }
      }
      return v;
    }
    case Node::Kind::binary: {
      // The only sum allowed is a complex number written out: a real part with an optional sign,
      // then an unsigned imaginary part. -3-4j gives real -3 and imag -4; 4j+3, 1+2 and 3+-4j are
      // refused.
      const Literal left = convert_signed_num(*n.children[0]);
      const Literal right = convert_num(*n.children[1]);
      if ((left.kind == Literal::Kind::integer || left.kind == Literal::Kind::floating) &&
          right.kind == Literal::Kind::complex) {
        Literal v;
        v.kind = Literal::Kind::complex;
        const double l = to_double(left);
        v.real = n.minus ? l - right.real : l + right.real;
        v.imag = n.minus ? -right.imag : right.imag;
        return v;
      }
      non_literal("binary operation");
    }
    default:
      // Unary nodes are resolved here. Names and `other` nodes arrive too and are refused as not
      // being numbers.
      return convert_signed_num(n);
  }
}

}  // namespace

// An empty tuple or list counts as a text sequence, since no item contradicts it.
bool Literal::is_text_sequence() const {
  if (kind != Kind::tuple && kind != Kind::list) return false;
  for (const auto& item : items) {
    if (!item.is_text()) return false;
  }
  return true;
}

std::optional<long long> Literal::as_int64() const {
  // Fifteen hex digits are at most 60 bits, so neither the loop nor the negation can overflow. The
  // limit is tighter than the type's: 2^60 has sixteen digits and gives no value. Booleans and
  // integral floats give none either.
  if (kind != Kind::integer || integer_hex.size() > 15) return std::nullopt;
  long long v = 0;
  for (char c : integer_hex) v = v * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
  return negative ? -v : v;
}

const char* Literal::type_name() const {
  switch (kind) {
    case Kind::none: return "NoneType";
    case Kind::boolean: return "bool";
    case Kind::integer: return "int";
    case Kind::floating: return "float";
    case Kind::complex: return "complex";
    case Kind::text: return "str";
    case Kind::bytes: return "bytes";
    case Kind::ellipsis: return "ellipsis";
    case Kind::tuple: return "tuple";
    case Kind::list: return "list";
    case Kind::set: return "set";
    case Kind::dict: return "dict";
  }
  return "object";
}

bool operator==(const Literal& a, const Literal& b) {
  // Numbers come before the kind test because they may be equal across kinds; a list and a tuple,
  // or a text and bytes, never are.
  if (is_number(a) && is_number(b)) return numbers_equal(a, b);
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Literal::Kind::none:
    case Literal::Kind::ellipsis:
      return true;
    case Literal::Kind::text:
    case Literal::Kind::bytes:
      return a.text == b.text;
    case Literal::Kind::tuple:
    case Literal::Kind::list:
      if (a.items.size() != b.items.size()) return false;
      for (std::size_t i = 0; i < a.items.size(); ++i) {
        if (!(a.items[i] == b.items[i])) return false;
      }
      return true;
    case Literal::Kind::set:
      if (a.items.size() != b.items.size()) return false;
      // Order does not matter. With equal sizes, one direction is enough as long as the items of
      // each set are distinct, which convert ensures.
      for (const auto& item : a.items) {
        if (!contains_equal(b.items, item, 1)) return false;
      }
      return true;
    case Literal::Kind::dict:
      if (a.items.size() != b.items.size()) return false;
      for (std::size_t i = 0; i < a.items.size(); i += 2) {
        bool found = false;
        for (std::size_t k = 0; k < b.items.size(); k += 2) {
          if (b.items[k] == a.items[i]) {
            found = b.items[k + 1] == a.items[i + 1];
            // Keys are distinct, so once the key is found no later pair can match and its value
            // alone decides.
            break;
          }
        }
        if (!found) return false;
      }
      return true;
    default:
      return false;
  }
}

// Throws NonLiteralError for a declaration without a value and for a value that is no literal. The
// result owns its data and does not refer to the module.
Literal evaluate_literal(const Module& module, const Declaration& declaration) {
  if (!declaration.has_value) non_literal("no value");
  // Only literal tokens, brackets, commas, colons and signs can make a
  // literal; any other token (an operator, a keyword, "yield", ":=") makes
  // the value something else.
  for (std::size_t i = declaration.value_begin; i < declaration.value_end; ++i) {
    const Token& t = module.tokens[i];
    if (t.type == TokenType::op) {
      switch (t.op) {
        case Op::lpar: case Op::rpar: case Op::lsqb: case Op::rsqb: case Op::lbrace: case Op::rbrace:
        case Op::comma: case Op::colon: case Op::plus: case Op::minus: case Op::ellipsis:
          break;
        default:
          non_literal("operator");
      }
    } else if (t.type == TokenType::name) {
      // Plain names pass this scan because set() needs one; Reader and convert sort out the rest.
      if (t.keyword != Keyword::none && t.keyword != Keyword::k_true && t.keyword != Keyword::k_false &&
          t.keyword != Keyword::k_none) {
        non_literal("keyword");
      }
    } else if (t.type != TokenType::number && t.type != TokenType::string) {
      non_literal("token");
    }
  }
  Reader reader(module, declaration.value_begin, declaration.value_end);
  const NodePtr node = reader.top();
  return convert(*node);
}

}  // namespace core::utils::pysource
