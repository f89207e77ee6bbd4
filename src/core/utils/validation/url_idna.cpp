// Domains as UTS 46 maps and checks them (non-transitional, joiners by their
// context rules, the bidi rule), each label written in punycode when it is
// not ASCII. The mapping and joining tables are generated (idna_table.inc).

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "core/utils/unicode_data.hpp"
#include "core/utils/validation/url_detail.hpp"

namespace core::utils::validation {

using namespace url_detail;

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

}  // namespace

namespace url_detail {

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

}  // namespace url_detail

}  // namespace core::utils::validation
