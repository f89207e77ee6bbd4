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

bool punycode_encode(const std::u32string& in, std::string& out) {
  std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  std::uint32_t basic = 0;
  for (char32_t c : in)
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++basic;
    }
  std::uint32_t h = basic;
  if (basic > 0) out += '-';
  while (h < in.size()) {
    char32_t m = 0x10FFFF + 1;
    for (char32_t c : in)
      if (c >= n && c < m) m = c;
    const std::uint64_t step = static_cast<std::uint64_t>(m - n) * (h + 1);
    if (step + delta > 0xFFFFFFFFu) return false;
    delta += static_cast<std::uint32_t>(step);
    n = m;
    for (char32_t c : in) {
      if (c < n && ++delta == 0) return false;
      if (c == n) {
        std::uint32_t q = delta;
        for (std::uint32_t k = kBase;; k += kBase) {
          const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
          if (q < t) break;
          out += digit_char(t + (q - t) % (kBase - t));
          q = (q - t) / (kBase - t);
        }
        out += digit_char(q);
        bias = adapt(delta, h + 1, h == basic);
        delta = 0;
        ++h;
      }
    }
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
  return s == 'V' || s == 'D';
}

bool valid_label(const std::u32string& label) {
  if (label.empty()) return true;
  if (::core::utils::unicode_data::category(label[0]).front() == 'M') return false;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t c = label[i];
    if (!valid_point(c) || forbidden_domain_point(c)) return false;
    if ((c == 0x200C || c == 0x200D) && (i == 0 || ::core::utils::unicode_data::combining_class(label[i - 1]) != 9))
      return false;
  }
  return true;
}

bool is_ascii(const std::u32string& s) {
  return std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x80; });
}

// The bidi rule (RFC 5893) of one label of a domain that holds
// right-to-left text.
bool bidi_label_ok(const std::u32string& label) {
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

// domain_to_ascii of a percent-decoded host.
std::string domain_to_ascii(std::string_view host) {
  const std::u32string in = decode_utf8(host);
  std::u32string mapped;
  for (char32_t c : in) {
    const IdnaRow& r = idna_row(c);
    switch (r.status) {
      case 'V':
      case 'D':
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
  // Each label as Unicode (punycode labels decoded), and whether it came so.
  std::vector<std::pair<std::u32string, bool>> labels;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = mapped.find(U'.', start);
    std::u32string label = mapped.substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
    const bool ace = label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' &&
                     label[3] == '-';
    if (ace) {
      if (!is_ascii(label)) throw Failure{kBadDomain};
      std::string ascii;
      for (char32_t c : label) ascii += lower(static_cast<char>(c));
      std::u32string decoded;
      if (ascii.size() == 4 || !punycode_decode(std::string_view(ascii).substr(4), decoded) || decoded.empty() ||
          is_ascii(decoded) || nfc(decoded) != decoded || !valid_label(decoded))
        throw Failure{kBadDomain};
      labels.emplace_back(std::move(decoded), true);
    } else {
      if (!valid_label(label)) throw Failure{kBadDomain};
      labels.emplace_back(std::move(label), false);
    }
    if (dot == std::u32string::npos) break;
    start = dot + 1;
  }
  bool bidi = false;
  for (const auto& [label, ace] : labels)
    for (char32_t c : label) {
      const std::string_view k = ::core::utils::unicode_data::bidirectional(c);
      bidi = bidi || k == "R" || k == "AL" || k == "AN";
    }
  if (bidi)
    for (const auto& [label, ace] : labels)
      if (!bidi_label_ok(label)) throw Failure{kBadDomain};
  std::string out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i) out += '.';
    const std::u32string& label = labels[i].first;
    if (is_ascii(label)) {
      for (char32_t c : label) out += static_cast<char>(c);
    } else {
      out += "xn--";
      if (!punycode_encode(label, out)) throw Failure{kBadDomain};
    }
  }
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
  std::vector<std::string_view> parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return ipv4_number(last).has_value();
}

std::string parse_ipv4(std::string_view host) {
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

std::string parse_host(std::string_view in, bool special) {
  if (!in.empty() && in.front() == '[') {
    if (in.back() != ']' || in.size() < 2) throw Failure{kBadIpv6};
    return parse_ipv6(in.substr(1, in.size() - 2));
  }
  if (!special) {
    for (char c : in) {
      const auto u = static_cast<unsigned char>(c);
      if (u != '%' && u < 0x80 && forbidden_domain_point(u)) throw Failure{kBadCharacter};
    }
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

struct Parts {
  std::string scheme, username, password, host, path, query, fragment;
  bool has_host = false, has_query = false, has_fragment = false, opaque = false;
  std::optional<std::uint16_t> port;
};

Parts parse_parts(std::string_view raw) {
  // Leading and trailing C0 controls and spaces go; tabs and line breaks
  // anywhere are dropped.
  std::size_t b = 0, e = raw.size();
  while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
  std::string input;
  for (char c : raw.substr(b, e - b))
    if (c != '\t' && c != '\n' && c != '\r') input += c;

  if (raw.empty()) throw Failure{kEmptyInput};
  Parts u;
  std::size_t p = 0;
  if (input.empty() || !is_alpha(input[0])) throw Failure{kRelative};
  while (p < input.size() && (is_alpha(input[p]) || is_digit(input[p]) || input[p] == '+' || input[p] == '-' || input[p] == '.'))
    ++p;
  if (p >= input.size() || input[p] != ':') throw Failure{kRelative};
  for (std::size_t i = 0; i < p; ++i) u.scheme += lower(input[i]);
  std::string_view rest = std::string_view(input).substr(p + 1);
  const bool special = special_scheme(u.scheme);
  const auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };

  // Fragment and query split off first.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    u.has_fragment = true;
    encode_into(u.fragment, rest.substr(hash + 1), Set::fragment);
    rest = rest.substr(0, hash);
  }
  std::string_view query_text;
  bool query = false;
  const auto split_query = [&](std::string_view& s) {
    if (const std::size_t q = s.find('?'); q != std::string_view::npos) {
      query = true;
      query_text = s.substr(q + 1);
      s = s.substr(0, q);
    }
  };

  bool authority = false;
  if (special && u.scheme != "file") {
    while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
    authority = true;
  } else if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
    rest.remove_prefix(2);
    authority = true;
  } else if (u.scheme == "file") {
    authority = false;
    u.has_host = true;  // "file:" URLs always have a (possibly empty) host
  }

  std::string_view path_text;
  if (authority) {
    std::size_t end = 0;
    while (end < rest.size() && !is_slash(rest[end]) && rest[end] != '?') ++end;
    std::string_view auth = rest.substr(0, end);
    path_text = rest.substr(end);
    split_query(path_text);
    if (const std::size_t at = auth.rfind('@'); at != std::string_view::npos) {
      const std::string_view info = auth.substr(0, at);
      auth = auth.substr(at + 1);
      const std::size_t colon = info.find(':');
      encode_into(u.username, info.substr(0, colon), Set::userinfo);
      if (colon != std::string_view::npos) encode_into(u.password, info.substr(colon + 1), Set::userinfo);
      if (auth.empty()) throw Failure{kEmptyHost};
    }
    // The port follows the last colon outside brackets.
    std::string_view host_text = auth;
    bool in_brackets = false;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < auth.size(); ++i) {
      if (auth[i] == '[') in_brackets = true;
      if (auth[i] == ']') in_brackets = false;
      if (auth[i] == ':' && !in_brackets) {
        colon = i;
        break;
      }
    }
    if (colon != std::string_view::npos) {
      host_text = auth.substr(0, colon);
      if (host_text.empty() && special && u.scheme != "file") throw Failure{kEmptyHost};
      const std::string_view port = auth.substr(colon + 1);
      if (!port.empty()) {
        std::uint32_t n = 0;
        for (char c : port) {
          if (!is_digit(c)) throw Failure{kBadPort};
          n = n * 10 + static_cast<std::uint32_t>(c - '0');
          if (n > 65535) throw Failure{kBadPort};
        }
        if (host_text.empty()) throw Failure{kEmptyHost};
        if (default_port(u.scheme) != static_cast<std::uint16_t>(n)) u.port = static_cast<std::uint16_t>(n);
      }
    }
    if (host_text.empty()) {
      if (special && u.scheme != "file") throw Failure{kEmptyHost};
    } else {
      u.host = parse_host(host_text, special);
      if (u.scheme == "file" && u.host == "localhost") u.host.clear();
    }
    u.has_host = true;
  } else {
    path_text = rest;
    split_query(path_text);
    if (!special && (path_text.empty() || path_text.front() != '/')) u.opaque = true;
  }

  if (u.opaque) {
    encode_into(u.path, path_text, Set::c0);
  } else {
    std::vector<std::string> segments;
    if (!path_text.empty()) {
      std::string_view s = path_text;
      if (is_slash(s.front())) s.remove_prefix(1);
      std::size_t start = 0;
      for (;;) {
        std::size_t end = start;
        while (end < s.size() && !is_slash(s[end])) ++end;
        const std::string_view seg = s.substr(start, end - start);
        const bool last = end >= s.size();
        if (double_dot(seg)) {
          if (!segments.empty()) segments.pop_back();
          if (last) segments.emplace_back();
        } else if (single_dot(seg)) {
          if (last) segments.emplace_back();
        } else {
          std::string enc;
          encode_into(enc, seg, Set::path);
          segments.push_back(std::move(enc));
        }
        if (last) break;
        start = end + 1;
      }
    } else if (special) {
      segments.emplace_back();
    }
    for (const auto& seg : segments) {
      u.path += '/';
      u.path += seg;
    }
  }
  if (query) {
    u.has_query = true;
    encode_into(u.query, query_text, special ? Set::special_query : Set::query);
  }
  return u;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view input, std::string& error) {
  try {
    const Parts u = parse_parts(input);
    Url url;
    url.text_ = u.scheme;
    url.scheme_end_ = u.scheme.size();
    url.text_ += ':';
    if (u.has_host) {
      url.text_ += "//";
      if (!u.username.empty() || !u.password.empty()) {
        url.text_ += u.username;
        if (!u.password.empty()) url.text_ += ':' + u.password;
        url.text_ += '@';
      }
      url.text_ += u.host;
      if (u.port) url.text_ += ':' + std::to_string(*u.port);
    } else if (!u.opaque && u.path.size() >= 2 && u.path[0] == '/' && u.path[1] == '/') {
      url.text_ += "/.";
    }
    url.text_ += u.path;
    if (u.has_query) url.text_ += '?' + u.query;
    if (u.has_fragment) url.text_ += '#' + u.fragment;
    url.host_ = u.host;
    url.port_ = u.port;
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
