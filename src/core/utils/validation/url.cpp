#include "core/utils/validation/url.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/utils/unicode_data.hpp"
#include "core/utils/validation/schema.hpp"

namespace core::utils::validation {

namespace value = ::core::utils::value;

namespace {

struct IdnaRow {
  char32_t start;
  char status;
  std::uint32_t offset;
  std::uint8_t length;
};
struct JoiningRow {
  char32_t start;
  char type;  // L, D, R, T, or U (none of them)
};
#include "core/utils/validation/idna_table.inc"

constexpr std::string_view kEmptyHost = "empty host";
constexpr std::string_view kBadPort = "invalid port number";
constexpr std::string_view kBadIpv4 = "invalid IPv4 address";
constexpr std::string_view kBadIpv6 = "invalid IPv6 address";
constexpr std::string_view kBadDomain = "invalid international domain name";
constexpr std::string_view kRelative = "relative URL without a base";
constexpr std::string_view kEmptyInput = "input is empty";
constexpr std::string_view kBadCharacter = "invalid domain character";

struct Failure {
  std::string_view text;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// ---------------------------------------------------------------------------
// Percent-encoding.
enum class Set : std::uint8_t { c0, fragment, query, special_query, path, userinfo };

bool in_set(unsigned char c, Set s) {
  if (c < 0x20 || c > 0x7E) return true;
  if (s == Set::c0) return false;
  const bool fragment = c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  if (s == Set::fragment) return fragment;
  const bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (s == Set::query) return query;
  if (s == Set::special_query) return query || c == '\'';
  const bool path = fragment || c == '#' || c == '?' || c == '{' || c == '}';
  if (s == Set::path) return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' ||
         c == '^' || c == '|';
}

void encode_into(std::string& out, std::string_view in, Set s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    if (in_set(c, s)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
}

std::string percent_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
      out += static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// UTF-8, lossy: a bad sequence reads as U+FFFD.
std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n == 0) {
      out.push_back(c);
      ++i;
      continue;
    }
    if (n < 0 || i + static_cast<std::size_t>(n) >= s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(n) + 1;
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ---------------------------------------------------------------------------
// Punycode (RFC 3492).
constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72,
                        kInitialN = 128;

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char digit_char(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// The longest label that is written in punycode, in code points, as AnyUrl
// limits it. Encoding and decoding a label cost O(n log n) and O(n^2) in its
// length, so the limit keeps a host's cost linear in its length.
constexpr std::size_t kMaxUnicodeLabel = 1000;
// The longest punycode that AnyUrl decodes (after "xn--"). A label it would
// write longer is refused here, so that every text written reads back, here
// and in AnyUrl.
constexpr std::size_t kMaxPunycode = 2000;

void emit_delta(std::uint32_t q, std::uint32_t bias, std::string& out) {
  for (std::uint32_t k = kBase;; k += kBase) {
    const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
    if (q < t) break;
    out += digit_char(t + (q - t) % (kBase - t));
    q = (q - t) / (kBase - t);
  }
  out += digit_char(q);
}

// RFC 3492's encoder, which walks the label once per distinct code point,
// reorganised to visit each code point once: the code points are taken in
// increasing order, and a Fenwick tree over the positions counts those
// already handled (smaller ones) between two occurrences.
bool punycode_encode(std::u32string_view in, std::string& out) {
  const std::size_t size = in.size();
  std::vector<std::uint32_t> tree(size + 1, 0);
  const auto mark = [&](std::size_t pos) {
    for (std::size_t i = pos + 1; i <= size; i += i & (~i + 1)) ++tree[i];
  };
  // How many marked positions lie before `pos`.
  const auto before = [&](std::size_t pos) {
    std::uint64_t n = 0;
    for (std::size_t i = pos; i > 0; i -= i & (~i + 1)) n += tree[i];
    return n;
  };
  std::vector<std::pair<char32_t, std::uint32_t>> rest;  // (code point, position)
  std::uint32_t basic = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (in[i] < 0x80) {
      out += static_cast<char>(in[i]);
      ++basic;
      mark(i);
    } else {
      rest.emplace_back(in[i], static_cast<std::uint32_t>(i));
    }
  }
  if (basic > 0) out += '-';
  std::sort(rest.begin(), rest.end());
  std::uint64_t delta = 0;
  std::uint32_t n = kInitialN, bias = kInitialBias, h = basic;
  for (std::size_t r = 0; r < rest.size();) {
    const char32_t m = rest[r].first;
    delta += static_cast<std::uint64_t>(m - n) * (h + 1);
    n = m;
    std::size_t from = 0;  // the position after the previous occurrence of m
    std::size_t e = r;
    for (; e < rest.size() && rest[e].first == m; ++e) {
      const std::size_t pos = rest[e].second;
      delta += before(pos) - before(from);
      if (delta > 0xFFFFFFFFu) return false;
      emit_delta(static_cast<std::uint32_t>(delta), bias, out);
      bias = adapt(static_cast<std::uint32_t>(delta), h + 1, h == basic);
      delta = 0;
      ++h;
      from = pos + 1;
    }
    delta += before(size) - before(from);
    for (std::size_t k = r; k < e; ++k) mark(rest[k].second);
    r = e;
    ++delta;
    ++n;
  }
  return true;
}

bool punycode_decode(std::string_view in, std::u32string& out) {
  std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  const std::size_t dash = in.rfind('-');
  std::size_t pos = 0;
  if (dash != std::string_view::npos) {
    for (std::size_t j = 0; j < dash; ++j) {
      if (static_cast<unsigned char>(in[j]) >= 0x80) return false;
      out.push_back(static_cast<unsigned char>(in[j]));
    }
    pos = dash + 1;
  }
  while (pos < in.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (pos >= in.size()) return false;
      const char c = in[pos++];
      std::uint32_t digit;
      if (c >= 'a' && c <= 'z')
        digit = static_cast<std::uint32_t>(c - 'a');
      else if (c >= 'A' && c <= 'Z')
        digit = static_cast<std::uint32_t>(c - 'A');
      else if (c >= '0' && c <= '9')
        digit = static_cast<std::uint32_t>(c - '0' + 26);
      else
        return false;
      if (digit > (0xFFFFFFFFu - i) / w) return false;
      i += digit * w;
      const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
      if (digit < t) break;
      if (static_cast<std::uint64_t>(w) * (kBase - t) > 0xFFFFFFFFu) return false;
      w *= kBase - t;
    }
    const auto len = static_cast<std::uint32_t>(out.size() + 1);
    bias = adapt(i - old_i, len, old_i == 0);
    if (i / len > 0x10FFFF - n) return false;
    n += i / len;
    i %= len;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return false;
    if (out.size() >= kMaxUnicodeLabel) return false;
    out.insert(out.begin() + i, n);
    ++i;
  }
  return true;
}

// ---------------------------------------------------------------------------
// UTS 46.
const IdnaRow& idna_row(char32_t cp) {
  const auto* end = std::end(kIdnaRows);
  const auto* it =
      std::upper_bound(std::begin(kIdnaRows), end, cp, [](char32_t v, const IdnaRow& r) { return v < r.start; });
  return *(it - 1);
}

bool forbidden_domain_point(char32_t c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '#': case '%': case '/': case ':': case '<': case '>': case '?': case '@': case '[': case '\\':
    case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool valid_point(char32_t c) {
  const char s = idna_row(c).status;
  return s == 'V' || s == 'D' || s == 'C';
}

// A combining mark, which may not start a label: by the Unicode data, or by
// the table for marks newer than that data.
bool combining_mark(char32_t c) {
  return ::core::utils::unicode_data::category(c).front() == 'M' || idna_row(c).status == 'C';
}

char joining_type(char32_t cp) {
  const auto* it = std::upper_bound(std::begin(kJoiningRows), std::end(kJoiningRows), cp,
                                    [](char32_t v, const JoiningRow& r) { return v < r.start; });
  return (it - 1)->type;
}

// The context rules of the joiners (RFC 5892, appendix A): either follows a
// virama, or a ZERO WIDTH NON-JOINER stands between a letter joining to the
// right (type L or D) and one joining to the left (R or D), with only
// transparent ones (T) between.
bool joiner_allowed(std::u32string_view label, std::size_t i) {
  if (i > 0 && ::core::utils::unicode_data::combining_class(label[i - 1]) == 9) return true;
  if (label[i] != 0x200C) return false;
  std::size_t b = i;
  while (b > 0 && joining_type(label[b - 1]) == 'T') --b;
  if (b == 0) return false;
  if (const char t = joining_type(label[b - 1]); t != 'L' && t != 'D') return false;
  std::size_t a = i + 1;
  while (a < label.size() && joining_type(label[a]) == 'T') ++a;
  if (a == label.size()) return false;
  const char t = joining_type(label[a]);
  return t == 'R' || t == 'D';
}

bool valid_label(std::u32string_view label) {
  if (label.empty()) return true;
  if (combining_mark(label[0])) return false;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t c = label[i];
    if (!valid_point(c) || forbidden_domain_point(c)) return false;
    if ((c == 0x200C || c == 0x200D) && !joiner_allowed(label, i)) return false;
  }
  return true;
}

bool is_ascii(std::u32string_view s) {
  return std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x80; });
}

// The bidi rule (RFC 5893) of one label of a domain that holds
// right-to-left text.
bool bidi_label_ok(std::u32string_view label) {
  if (label.empty()) return true;
  const auto cls = [](char32_t c) { return ::core::utils::unicode_data::bidirectional(c); };
  const std::string_view first = cls(label[0]);
  std::size_t end = label.size();
  while (end > 0 && cls(label[end - 1]) == "NSM") --end;
  if (end == 0) return false;
  const std::string_view last = cls(label[end - 1]);
  if (first == "R" || first == "AL") {
    bool en = false, an = false;
    for (char32_t c : label) {
      const std::string_view k = cls(c);
      if (!(k == "R" || k == "AL" || k == "AN" || k == "EN" || k == "ES" || k == "CS" || k == "ET" || k == "ON" ||
            k == "BN" || k == "NSM"))
        return false;
      en = en || k == "EN";
      an = an || k == "AN";
    }
    return !(en && an) && (last == "R" || last == "AL" || last == "EN" || last == "AN");
  }
  if (first != "L") return false;
  for (char32_t c : label) {
    const std::string_view k = cls(c);
    if (!(k == "L" || k == "EN" || k == "ES" || k == "CS" || k == "ET" || k == "ON" || k == "BN" || k == "NSM"))
      return false;
  }
  return last == "L" || last == "EN";
}

std::u32string nfc(const std::u32string& s) {
  // The mapped text holds only valid code points, which have no
  // compatibility decompositions: NFKC composes them as NFC does.
  if (is_ascii(s)) return s;
  std::string utf8;
  for (char32_t c : s) append_utf8(utf8, c);
  return decode_utf8(::core::utils::unicode_data::nfkc(utf8));
}

// Calls `f` with each label of a mapped domain as Unicode (a punycode label
// decoded) once it is checked.
template <class F>
void for_each_label(const std::u32string& mapped, F f) {
  const std::u32string_view all(mapped);
  std::u32string decoded;
  std::string ascii;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = all.find(U'.', start);
    const std::u32string_view label = all.substr(start, dot == std::u32string_view::npos ? all.npos : dot - start);
    const bool ace = label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' &&
                     label[3] == '-';
    if (ace) {
      if (!is_ascii(label)) throw Failure{kBadDomain};
      ascii.clear();
      for (char32_t c : label) ascii += lower(static_cast<char>(c));
      decoded.clear();
      if (ascii.size() == 4 || ascii.size() - 4 > kMaxPunycode ||
          !punycode_decode(std::string_view(ascii).substr(4), decoded) || decoded.empty() ||
          is_ascii(decoded) || nfc(decoded) != decoded || !valid_label(decoded))
        throw Failure{kBadDomain};
      f(std::u32string_view(decoded));
    } else {
      if ((label.size() > kMaxUnicodeLabel && !is_ascii(label)) || !valid_label(label)) throw Failure{kBadDomain};
      f(label);
    }
    if (dot == std::u32string_view::npos) break;
    start = dot + 1;
  }
}

// domain_to_ascii of a percent-decoded host.
std::string domain_to_ascii(std::string_view host) {
  const std::u32string in = decode_utf8(host);
  std::u32string mapped;
  for (char32_t c : in) {
    const IdnaRow& r = idna_row(c);
    switch (r.status) {
      case 'V':
      case 'D':
      case 'C':
        mapped.push_back(c);
        break;
      case 'M':
        mapped.append(kIdnaPool + r.offset, r.length);
        break;
      case 'I':
        break;
      default:
        throw Failure{kBadDomain};
    }
  }
  mapped = nfc(mapped);
  // The labels are read twice, to learn whether the domain holds
  // right-to-left text and then to check and write each, so that no label
  // is kept: a host of many short labels costs no more than one long one.
  bool bidi = false;
  for_each_label(mapped, [&](std::u32string_view label) {
    for (char32_t c : label) {
      const std::string_view k = ::core::utils::unicode_data::bidirectional(c);
      bidi = bidi || k == "R" || k == "AL" || k == "AN";
    }
  });
  std::string out;
  out.reserve(mapped.size());
  bool first = true;
  for_each_label(mapped, [&](std::u32string_view label) {
    if (bidi && !bidi_label_ok(label)) throw Failure{kBadDomain};
    if (!first) out += '.';
    first = false;
    if (is_ascii(label)) {
      for (char32_t c : label) out += static_cast<char>(c);
    } else {
      out += "xn--";
      const std::size_t start = out.size();
      if (!punycode_encode(label, out) || out.size() - start > kMaxPunycode) throw Failure{kBadDomain};
    }
  });
  return out;
}

// ---------------------------------------------------------------------------
// IPv4.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  std::uint64_t n = 0;
  for (char c : part) {
    int d;
    if (radix == 16 && is_hex(c))
      d = hex_value(c);
    else if (radix != 16 && is_digit(c) && c - '0' < radix)
      d = c - '0';
    else
      return std::nullopt;
    n = n * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (n > 0xFFFFFFFFFFull) n = 0xFFFFFFFFFFull;  // beyond any valid address
  }
  return n;
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool ends_in_number(std::string_view host) {
  // The last part, or the one before it when the last is empty.
  if (!host.empty() && host.back() == '.') {
    if (host.size() == 1) return false;
    host.remove_suffix(1);
  }
  const std::size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return ipv4_number(last).has_value();
}

std::string parse_ipv4(std::string_view host) {
  if (std::count(host.begin(), host.end(), '.') > 4) throw Failure{kBadIpv4};
  std::vector<std::string_view> parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) throw Failure{kBadIpv4};
  std::vector<std::uint64_t> numbers;
  for (std::string_view p : parts) {
    const auto n = ipv4_number(p);
    if (!n) throw Failure{kBadIpv4};
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) throw Failure{kBadIpv4};
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) throw Failure{kBadIpv4};
  std::uint64_t ip = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ip += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) out += '.';
    out += std::to_string((ip >> shift) & 255);
  }
  return out;
}

// ---------------------------------------------------------------------------
// IPv6.
std::string parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> a{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  const auto at = [&](std::size_t k) -> char { return k < in.size() ? in[k] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') throw Failure{kBadIpv6};
    p += 2;
    compress = ++piece;
  }
  while (p < in.size()) {
    if (piece == 8) throw Failure{kBadIpv6};
    if (at(p) == ':') {
      if (compress != -1) throw Failure{kBadIpv6};
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned v = 0;
    int len = 0;
    while (len < 4 && is_hex(at(p))) {
      v = v * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++len;
    }
    if (at(p) == '.') {
      if (len == 0) throw Failure{kBadIpv6};
      p -= static_cast<std::size_t>(len);
      if (piece > 6) throw Failure{kBadIpv6};
      int seen = 0;
      while (p < in.size()) {
        int value = -1;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4)
            ++p;
          else
            throw Failure{kBadIpv6};
        }
        if (!is_digit(at(p))) throw Failure{kBadIpv6};
        while (is_digit(at(p))) {
          const int n = at(p) - '0';
          if (value == -1)
            value = n;
          else if (value == 0)
            throw Failure{kBadIpv6};
          else
            value = value * 10 + n;
          if (value > 255) throw Failure{kBadIpv6};
          ++p;
        }
        a[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(a[static_cast<std::size_t>(piece)] * 0x100 + value);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) throw Failure{kBadIpv6};
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (p >= in.size()) throw Failure{kBadIpv6};
    } else if (p < in.size()) {
      throw Failure{kBadIpv6};
    }
    a[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(v);
    ++piece;
  }
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(a[static_cast<std::size_t>(piece)], a[static_cast<std::size_t>(compress + swaps - 1)]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    throw Failure{kBadIpv6};
  }
  // The longest run of two or more zero pieces is written "::".
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (a[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && a[static_cast<std::size_t>(j)] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    const unsigned v = a[static_cast<std::size_t>(i)];
    std::string h;
    for (int s = 12; s >= 0; s -= 4)
      if (!h.empty() || ((v >> s) & 15) != 0 || s == 0) h += kHex[(v >> s) & 15];
    out += h;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// ---------------------------------------------------------------------------
bool special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

std::optional<std::uint16_t> default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return std::nullopt;
}

// The code points that end a host or port: "/", "?", "#", and "\" in a
// special URL.
bool ends_authority(char c, bool special) { return c == '/' || c == '?' || c == '#' || (special && c == '\\'); }

bool forbidden_host_point(unsigned char c) {
  switch (c) {
    case 0: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

std::string parse_host(std::string_view in, bool special) {
  if (!in.empty() && in.front() == '[') {
    if (in.back() != ']' || in.size() < 2) throw Failure{kBadIpv6};
    return parse_ipv6(in.substr(1, in.size() - 2));
  }
  if (!special) {
    // An opaque host: C0 controls, DEL and non-ASCII are percent-encoded.
    for (char c : in)
      if (forbidden_host_point(static_cast<unsigned char>(c))) throw Failure{kBadCharacter};
    std::string out;
    encode_into(out, in, Set::c0);
    return out;
  }
  const std::string ascii = domain_to_ascii(percent_decode(in));
  if (ascii.empty()) throw Failure{kEmptyHost};
  if (ends_in_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

bool single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool double_dot(std::string_view s) {
  if (s == "..") return true;
  if (s.size() == 4 || s.size() == 6) {
    std::string l;
    for (char c : s) l += lower(c);
    return l == ".%2e" || l == "%2e." || l == "%2e%2e";
  }
  return false;
}

// "c:" or "c|".
bool drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|'); }
// A drive letter alone or before "/", "\", "?" or "#".
bool starts_with_drive_letter(std::string_view s) {
  return s.size() >= 2 && drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// The URL Standard's basic parser, without a base URL or a state override,
// over the input with leading and trailing C0 controls and spaces stripped
// and tabs and line breaks removed. Where AnyUrl's parser departs from the
// standard, it follows AnyUrl:
// - a port ends at "\" in every scheme, and a non-special path then starts;
// - ".." never removes a segment that starts with a drive letter ("c:",
//   "c|\x");
// - a "file:" path drops its leading empty segments ("file:////x" is
//   "file:///x"), and a drive letter after "file:///" is left as written
//   unless a ".." comes first;
// - a "file:" path whose first segment is "c:" and a removed tab or line
//   break splits that segment there ("file:c:<TAB>x" is "file:///c:/x").
// One departure from AnyUrl keeps every written text reading back to
// itself: a "file:" host before a path that starts with a drive letter is
// dropped, however the path came to start so.
class Parser {
 public:
  // `input` is cleaned, and `cut[i]` tells whether a tab or line break was
  // removed before its i-th byte.
  Parser(std::string input, std::vector<bool> cut) : in_(std::move(input)), cut_(std::move(cut)) {}

  void run();
  std::string serialise() const;
  std::size_t scheme_size() const { return scheme_.size(); }
  const std::string& host() const { return host_; }
  std::optional<std::uint16_t> port() const { return port_; }

 private:
  char at(std::size_t k) const { return k < in_.size() ? in_[k] : '\0'; }
  bool more() const { return p_ < in_.size(); }
  bool slash(char c) const { return c == '/' || (special_ && c == '\\'); }

  void read_scheme();
  void read_authority();
  void read_port();
  void read_file();
  void read_path(std::string segment);
  void push_segment(std::string_view segment, bool last);
  void append_segment(std::string_view encoded) {
    starts_.push_back(path_.size());
    path_ += '/';
    path_ += encoded;
  }
  void read_query_and_fragment();

  std::string in_;
  std::vector<bool> cut_;
  std::size_t p_ = 0;
  std::string scheme_, username_, password_, host_, path_, query_, fragment_;
  // The path is written as it is read; starts_ holds where each segment's
  // "/" stands in path_.
  std::vector<std::size_t> starts_;
  bool special_ = false, file_ = false, has_host_ = false, opaque_ = false, has_query_ = false,
       has_fragment_ = false, keep_drive_ = false;
  std::optional<std::uint16_t> port_;
};

void Parser::run() {
  read_scheme();
  if (file_) {
    read_file();
  } else if (special_) {
    while (more() && slash(at(p_))) ++p_;
    read_authority();
    read_path({});
  } else if (at(p_) == '/' && at(p_ + 1) == '/') {
    p_ += 2;
    read_authority();
    read_path({});
  } else if (at(p_) == '/') {
    read_path({});
  } else {
    opaque_ = true;
    std::size_t e = p_;
    while (e < in_.size() && in_[e] != '?' && in_[e] != '#') ++e;
    encode_into(path_, std::string_view(in_).substr(p_, e - p_), Set::c0);
    p_ = e;
  }
  read_query_and_fragment();
}

void Parser::read_scheme() {
  if (in_.empty() || !is_alpha(in_[0])) throw Failure{kRelative};
  std::size_t e = 0;
  while (e < in_.size() && (is_alpha(in_[e]) || is_digit(in_[e]) || in_[e] == '+' || in_[e] == '-' || in_[e] == '.'))
    ++e;
  if (at(e) != ':') throw Failure{kRelative};
  for (std::size_t i = 0; i < e; ++i) scheme_ += lower(in_[i]);
  p_ = e + 1;
  special_ = special_scheme(scheme_);
  file_ = scheme_ == "file";
}

// From after the slashes to the end of the host and port.
void Parser::read_authority() {
  has_host_ = true;
  std::size_t end = p_;
  while (end < in_.size() && !ends_authority(in_[end], special_)) ++end;
  const std::string_view auth = std::string_view(in_).substr(p_, end - p_);
  std::size_t host_start = 0;
  if (const std::size_t at_sign = auth.rfind('@'); at_sign != std::string_view::npos) {
    // Every "@" but the last belongs to the user information.
    const std::string_view info = auth.substr(0, at_sign);
    const std::size_t colon = info.find(':');
    encode_into(username_, info.substr(0, colon), Set::userinfo);
    if (colon != std::string_view::npos) encode_into(password_, info.substr(colon + 1), Set::userinfo);
    host_start = at_sign + 1;
    // No host after the "@": AnyUrl lets an empty user information pass
    // only as ":", or as nothing when the "@" ends the input.
    if (host_start == auth.size() && (!username_.empty() || !password_.empty() || special_ ||
                                      (info.empty() && end < in_.size())))
      throw Failure{kEmptyHost};
  }
  p_ += host_start;
  // The host runs to a colon outside brackets or to the end of the authority.
  bool in_brackets = false;
  std::size_t e = p_;
  for (; e < end; ++e) {
    const char c = in_[e];
    if (c == ':' && !in_brackets) break;
    if (c == '[') in_brackets = true;
    if (c == ']') in_brackets = false;
  }
  const std::string_view host_text = std::string_view(in_).substr(p_, e - p_);
  const bool colon = e < end;
  if (host_text.empty()) {
    if (special_ || colon || !username_.empty() || !password_.empty()) throw Failure{kEmptyHost};
  } else {
    host_ = parse_host(host_text, special_);
  }
  p_ = e;
  if (colon) {
    ++p_;
    read_port();
  } else {
    p_ = end;
  }
}

void Parser::read_port() {
  std::uint32_t n = 0;
  std::size_t digits = 0;
  while (more() && is_digit(at(p_))) {
    n = n * 10 + static_cast<std::uint32_t>(at(p_) - '0');
    if (n > 65535) throw Failure{kBadPort};
    ++digits;
    ++p_;
  }
  if (more() && !ends_authority(at(p_), true)) throw Failure{kBadPort};
  if (digits > 0 && default_port(scheme_) != static_cast<std::uint16_t>(n)) port_ = static_cast<std::uint16_t>(n);
}

void Parser::read_file() {
  has_host_ = true;
  if (!slash(at(p_))) return read_path({});
  ++p_;
  if (!slash(at(p_))) return read_path({});
  ++p_;
  std::size_t e = p_;
  while (e < in_.size() && !ends_authority(in_[e], true)) ++e;
  const std::string_view buffer = std::string_view(in_).substr(p_, e - p_);
  p_ = e;
  if (drive_letter(buffer)) return read_path(std::string(buffer));
  if (!buffer.empty()) {
    host_ = parse_host(buffer, true);
    if (host_ == "localhost") host_.clear();
  }
  keep_drive_ = host_.empty();
  read_path({});
}

// The path from p_, whose first segment starts with `segment` (a drive
// letter a "file:" host turned out to be).
void Parser::read_path(std::string segment) {
  if (segment.empty()) {
    if (more() && slash(at(p_)))
      ++p_;
    else if (!special_ && (!more() || at(p_) == '?' || at(p_) == '#'))
      return;  // no path at all
  }
  std::size_t start = p_;
  const bool split_drive = file_ && !keep_drive_ && segment.empty();
  for (;;) {
    const char c = at(p_);
    const bool end = !more() || c == '?' || c == '#';
    if (split_drive && starts_.empty() && p_ == start + 2 && !end && !slash(c) && cut_[p_] && is_alpha(in_[start]) &&
        in_[start + 1] == ':') {
      append_segment(std::string_view(in_).substr(start, 2));
      start = p_;
    }
    if (end || slash(c)) {
      segment.append(in_, start, p_ - start);
      push_segment(segment, end);
      segment.clear();
      if (end) break;
      start = ++p_;
    } else {
      ++p_;
    }
  }
  if (file_) {
    // Leading empty segments go: the first segment that is not empty.
    std::size_t first = 0;
    for (; first < starts_.size(); ++first) {
      const std::size_t at = starts_[first] + 1;
      if (at < path_.size() && path_[at] != '/') break;
    }
    path_.erase(0, first < starts_.size() ? starts_[first] : path_.size());
    // A host before a path that now starts with a drive letter would be
    // dropped when the text is read again: it is dropped now, so that the
    // text reads back to itself (AnyUrl writes "file://h//C:" as
    // "file://h/C:", which it reads as "file:///C:").
    if (!host_.empty() && (path_.size() == 3 || (path_.size() > 3 && path_[3] == '/')) &&
        drive_letter(std::string_view(path_).substr(1, 2))) {
      path_[2] = ':';
      host_.clear();
    }
  }
  if (special_ && path_.empty()) path_ = "/";
}

void Parser::push_segment(std::string_view segment, bool last) {
  if (double_dot(segment)) {
    if (starts_.empty()) {
      keep_drive_ = false;  // "file:///../c|" is "file:///c:"
    } else if (!starts_with_drive_letter(std::string_view(path_).substr(starts_.back() + 1))) {
      path_.resize(starts_.back());
      starts_.pop_back();
    }
    if (last) append_segment({});
  } else if (single_dot(segment)) {
    if (last) append_segment({});
  } else {
    const bool first = starts_.empty();
    append_segment({});
    encode_into(path_, segment, Set::path);
    if (file_ && first && !keep_drive_ && drive_letter(std::string_view(path_).substr(1))) {
      path_[2] = ':';
      host_.clear();
    }
  }
}

void Parser::read_query_and_fragment() {
  if (at(p_) == '?') {
    has_query_ = true;
    std::size_t e = p_ + 1;
    while (e < in_.size() && in_[e] != '#') ++e;
    encode_into(query_, std::string_view(in_).substr(p_ + 1, e - p_ - 1), special_ ? Set::special_query : Set::query);
    p_ = e;
  }
  if (at(p_) == '#') {
    has_fragment_ = true;
    encode_into(fragment_, std::string_view(in_).substr(p_ + 1), Set::fragment);
    p_ = in_.size();
  }
}

std::string Parser::serialise() const {
  std::string text = scheme_ + ':';
  if (has_host_) {
    text += "//";
    if (!username_.empty() || !password_.empty()) {
      text += username_;
      if (!password_.empty()) text += ':' + password_;
      text += '@';
    }
    text += host_;
    if (port_) text += ':' + std::to_string(*port_);
  } else if (!opaque_ && path_.size() >= 2 && path_[0] == '/' && path_[1] == '/') {
    text += "/.";
  }
  text += path_;
  if (has_query_) text += '?' + query_;
  if (has_fragment_) text += '#' + fragment_;
  return text;
}

// The parser of the input with leading and trailing C0 controls and spaces
// stripped, and tabs and line breaks anywhere removed.
Parser cleaned(std::string_view raw) {
  std::size_t b = 0, e = raw.size();
  while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
  std::string input;
  std::vector<bool> cut;
  input.reserve(e - b);
  cut.reserve(e - b + 1);
  bool removed = false;
  for (char c : raw.substr(b, e - b)) {
    if (c == '\t' || c == '\n' || c == '\r') {
      removed = true;
      continue;
    }
    input += c;
    cut.push_back(removed);
    removed = false;
  }
  cut.push_back(removed);
  return Parser(std::move(input), std::move(cut));
}

}  // namespace

std::optional<Url> Url::parse(std::string_view input, std::string& error) {
  try {
    if (input.empty()) throw Failure{kEmptyInput};
    Parser parser = cleaned(input);
    parser.run();
    Url url;
    url.text_ = parser.serialise();
    url.scheme_end_ = parser.scheme_size();
    url.host_ = parser.host();
    url.port_ = parser.port();
    return url;
  } catch (const Failure& f) {
    error = std::string(f.text);
    return std::nullopt;
  }
}


namespace {
class UrlObject final : public value::Object {
 public:
  explicit UrlObject(Url url) : url_(std::move(url)) {}
  std::string type_name() const override { return "AnyUrl"; }
  std::string repr() const override { return "AnyUrl(" + value::repr(value::Value(url_.text())) + ")"; }
  std::string str() const override { return url_.text(); }
  bool equals(const value::Object& other) const override {
    const auto* o = dynamic_cast<const UrlObject*>(&other);
    return o && o->url_ == url_;
  }
  std::optional<std::size_t> hash() const override { return std::hash<std::string>{}(url_.text()); }
  const Url& url() const { return url_; }

 private:
  Url url_;
};
}  // namespace

value::Value url_value(const Url& url) { return value::Value(std::make_shared<const UrlObject>(url)); }

bool UrlSchema::validate(Run& run, const value::Value& in, Url& out) const {
  if (in.is_object()) {
    if (const auto* o = dynamic_cast<const UrlObject*>(&in.as_object())) {
      out = o->url();
      return true;
    }
  }
  if (!in.is_text()) {
    run.fail("url_type", in);
    return false;
  }
  std::string error;
  auto url = Url::parse(in.as_text(), error);
  if (!url) {
    run.fail("url_parsing", in, {{"error", value::Value(error)}});
    return false;
  }
  out = std::move(*url);
  return true;
}

value::Value UrlSchema::dump(const Url& v, const DumpContext& c) const {
  return c.json_mode ? value::Value(v.text()) : url_value(v);
}

bool UrlSchema::exact(const value::Value& in) const {
  return in.is_object() && dynamic_cast<const UrlObject*>(&in.as_object()) != nullptr;
}

}  // namespace core::utils::validation
