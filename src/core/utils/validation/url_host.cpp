// Hosts: an opaque host percent-encoded, an IPv4 address in any of the forms
// the URL Standard reads, an IPv6 address in brackets, and a domain handed to
// UTS 46 (url_idna.cpp).

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/text.hpp"
#include "core/utils/validation/url_detail.hpp"

namespace core::utils::validation {

using namespace url_detail;

namespace {

// ---------------------------------------------------------------------------
// IPv4.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  // An empty part is no number, while "0x" with nothing after it reads as 0 further down.
  if (part.empty()) return std::nullopt;
  int radix = 10;
  // The prefix picks the radix, so "0x10" is 16, "010" is 8 and "10" is 10; a lone "0" is too
  // short for either prefix and stays decimal.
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
    // Clamping keeps the next multiplication within 64 bits however many digits follow. The
    // clamped value still exceeds every limit parse_ipv4 tests, so it can't pass as an address.
    if (n > 0xFFFFFFFFFFull) n = 0xFFFFFFFFFFull;  // beyond any valid address
  }
  return n;
}

// Decides whether parse_host must read a domain as IPv4. After that there is no way back: a host
// such as "a.1" is refused by parse_ipv4, not kept as a domain.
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
  // Four dots are let through because "1.2.3.4." may end in one. Counting first keeps a host of
  // many dots from filling the vector.
  if (std::count(host.begin(), host.end(), '.') > 4) throw Failure{kBadIpv4};
  std::vector<std::string_view> parts = split(host, '.');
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
  // The last number fills all the bytes the earlier ones leave: with n parts it must be below
  // 256^(5-n). In "1.2.772" the limit is 65536, and 772 = 3*256 + 4 gives 1.2.3.4.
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
  // Pieces start at zero, which the "::" gap and the base-256 sums of an embedded IPv4 tail rely
  // on.
  std::array<std::uint16_t, 8> a{};
  int piece = 0;
  // The index of the piece just after "::", or -1 while none was seen; a second "::" is refused by
  // this.
  int compress = -1;
  std::size_t p = 0;
  // Reading past the end gives NUL, which is neither a hex digit, a colon nor a dot, so the
  // lookaheads below need no bounds checks of their own.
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
      // The digits just read as hex belong to a dotted IPv4 tail, so step back and read them again
      // as decimal. The tail fills two pieces, hence at most six may come before it.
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
          // The value -1 means no digit yet. A 0 followed by another digit is refused, so "01"
          // fails here although parse_ipv4 would take it as octal.
          if (value == -1)
            value = n;
          else if (value == 0)
            throw Failure{kBadIpv6};
          else
            value = value * 10 + n;
          if (value > 255) throw Failure{kBadIpv6};
          ++p;
        }
        // Two decimal numbers share a piece: 1 and then 2 give 1*256 + 2 = 0x0102. The index moves
        // on after the second and the fourth.
        a[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(a[static_cast<std::size_t>(piece)] * 0x100 + value);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) throw Failure{kBadIpv6};
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon may not end the address. In "1::" the second colon is still unread here and
      // is taken as the compression on the next round.
      if (p >= in.size()) throw Failure{kBadIpv6};
    } else if (p < in.size()) {
      throw Failure{kBadIpv6};
    }
    a[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(v);
    ++piece;
  }
  if (compress != -1) {
    // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap. For
    // "1::2:3", compress is 2 and piece is 4, so a[3] goes to a[7] and a[2] to a[6].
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
    // Strictly longer, so the first of two equal runs wins; best_len starts at 1, so a single zero
    // piece is written as "0".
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
      // A piece before the run has already written its own colon, so one more completes the "::".
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    const unsigned v = a[static_cast<std::size_t>(i)];
    std::string h;
    // Skips leading zero digits but keeps the last one, so 0x00a0 gives "a0" and 0 gives "0".
    for (int s = 12; s >= 0; s -= 4)
      if (!h.empty() || ((v >> s) & 15) != 0 || s == 0) h += kHex[(v >> s) & 15];
    out += h;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// ---------------------------------------------------------------------------
// Opaque hosts.
bool forbidden_host_point(unsigned char c) {
  // '%' is not in the list, so an opaque host may carry percent escapes; forbidden_domain_point
  // does refuse it.
  switch (c) {
    case 0: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace url_detail {

// Brackets are tested before `special`, so IPv6 addresses read the same under any scheme.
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
  // Decoding comes first so that escaped characters are mapped and checked like plain ones.
  const std::string ascii = domain_to_ascii(percent_decode(in));
  // Mapping can drop code points, so emptiness is tested on the result, not on the input.
  if (ascii.empty()) throw Failure{kEmptyHost};
  if (ends_in_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

}  // namespace url_detail

}  // namespace core::utils::validation
