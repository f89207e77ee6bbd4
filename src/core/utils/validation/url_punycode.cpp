// Punycode (RFC 3492), which writes and reads the labels of a domain that
// are not ASCII.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/validation/url_detail.hpp"

namespace core::utils::validation {

namespace {

// The encoder and the decoder must share these values, since the digits carry no trace of them.
// kInitialN is the first code point that is not ASCII.
constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72,
                        kInitialN = 128;

// Picks the bias for the next delta from the size of this one, so that similar deltas take few
// digits. Both directions must call it with the same arguments after each code point or they drift
// apart. `points` counts the new code point, so it is never zero.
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

// Writes q as a variable-length number, lowest digit first; a digit below its threshold t ends it.
// With bias 72, 745 gives 10, 21 and 0, written "kva".
void emit_delta(std::uint32_t q, std::uint32_t bias, std::string& out) {
  for (std::uint32_t k = kBase;; k += kBase) {
    const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
    if (q < t) break;
    out += digit_char(t + (q - t) % (kBase - t));
    q = (q - t) / (kBase - t);
  }
  out += digit_char(q);
}

}  // namespace

namespace url_detail {

// RFC 3492's encoder, which walks the label once per distinct code point,
// reorganised to visit each code point once: the code points are taken in
// increasing order, and a Fenwick tree over the positions counts those
// already handled (smaller ones) between two occurrences.
bool punycode_encode(std::u32string_view in, std::string& out) {
  const std::size_t size = in.size();
  std::vector<std::uint32_t> tree(size + 1, 0);
  const auto mark = [&](std::size_t pos) {
    // Adding the lowest set bit of i climbs to the next tree node covering this position; `before`
    // subtracts it to walk back down.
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
  // The decoder splits at the last '-', so the separator is written only when ASCII characters
  // precede it.
  if (basic > 0) out += '-';
  std::sort(rest.begin(), rest.end());
  std::uint64_t delta = 0;
  std::uint32_t n = kInitialN, bias = kInitialBias, h = basic;
  for (std::size_t r = 0; r < rest.size();) {
    const char32_t m = rest[r].first;
    // Each code point value skipped costs one pass over the h + 1 insertion slots. For "bücher",
    // (252 - 128) * 6 = 744, and the "b" before "ü" makes it 745.
    delta += static_cast<std::uint64_t>(m - n) * (h + 1);
    n = m;
    std::size_t from = 0;  // the position after the previous occurrence of m
    std::size_t e = r;
    for (; e < rest.size() && rest[e].first == m; ++e) {
      const std::size_t pos = rest[e].second;
      delta += before(pos) - before(from);
      // The sum is kept in 64 bits so that a delta too large for 32 is seen here, before the
      // casts. On refusal `out` keeps what was already appended.
      if (delta > 0xFFFFFFFFu) return false;
      emit_delta(static_cast<std::uint32_t>(delta), bias, out);
      bias = adapt(static_cast<std::uint32_t>(delta), h + 1, h == basic);
      delta = 0;
      ++h;
      from = pos + 1;
    }
    delta += before(size) - before(from);
    // Marked only once the whole group is written: equal code points must not count towards each
    // other's deltas, only towards those of larger ones.
    for (std::size_t k = r; k < e; ++k) mark(rest[k].second);
    r = e;
    ++delta;
    ++n;
  }
  return true;
}

bool punycode_decode(std::string_view in, std::u32string& out) {
  std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  // The last '-' is the separator, as the ASCII part may itself contain dashes.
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
      // Tests that i + digit * w fits in 32 bits before computing it.
      if (digit > (0xFFFFFFFFu - i) / w) return false;
      i += digit * w;
      const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
      if (digit < t) break;
      if (static_cast<std::uint64_t>(w) * (kBase - t) > 0xFFFFFFFFu) return false;
      w *= kBase - t;
    }
    const auto len = static_cast<std::uint32_t>(out.size() + 1);
    // old_i is 0 only for the first insertion, because the ++i below leaves i at 1 or more.
    bias = adapt(i - old_i, len, old_i == 0);
    if (i / len > 0x10FFFF - n) return false;
    // The quotient advances the code point and the remainder is the position. For "bcher-kva", i
    // is 745 and len is 6: 128 + 124 = 252 ("ü"), inserted at 1.
    n += i / len;
    i %= len;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return false;
    // Each insertion shifts the tail of `out`, so this limit also bounds the quadratic cost.
    if (out.size() >= kMaxUnicodeLabel) return false;
    out.insert(out.begin() + i, n);
    ++i;
  }
  return true;
}

}  // namespace url_detail

}  // namespace core::utils::validation
