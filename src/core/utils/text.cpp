/*
 * Converts between UTF-8, code points and UTF-16 and offers the small string operations built on
 * them. next_code_point is the centre: the counting, slicing, conversion and encodability
 * functions step through text with it and so agree on where a character ends, even in damaged
 * text. It accepts surrogates and turns a bad byte into one, and is_valid_utf8 relies on that by
 * looking for surrogates alone. first_utf8_fault reads the bytes itself, because it must report
 * how much of a bad sequence was well formed.
 */
#include "core/utils/text.hpp"

#include <cstdio>

#include "core/utils/errors.hpp"

namespace core::utils {

namespace {

// Callers pass bytes from 0x80 up, so the result lies in U+DC80..U+DCFF.
constexpr char32_t escaped_byte(unsigned char b) noexcept { return 0xDC00 + b; }

}  // namespace

// `i` must be below text.size(). Every path moves `i` by at least one byte, which is what ends the
// loops of the callers. On a fault just the lead byte is consumed, and the bytes after it are
// decoded afresh: the cut-off E2 82 gives U+DCE2 and then U+DC82.
char32_t next_code_point(std::string_view text, std::size_t& i) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t need = 0;
  char32_t cp = 0;
  // The smallest value that needs this length; anything lower is an overlong form and is refused
  // further down.
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    // Stray continuation bytes, C0, C1 and F5 to FF cannot begin a sequence.
    min = 0x10000;
  } else {
    ++i;
    return escaped_byte(b0);
  }
  // `i + need` is the index of the last byte of the sequence, so it has to lie inside the text
  // before any of them is read.
  if (i + need >= text.size()) {
    ++i;
    return escaped_byte(b0);
  }
  for (std::size_t k = 1; k <= need; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return escaped_byte(b0);
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // E0 80 80 decodes to 0, below 0x800, and F4 90 80 80 to 0x110000, above the last code point.
  // Surrogates pass on purpose: ED A0 80 gives U+D800.
  if (cp < min || cp > 0x10FFFF) {
    ++i;
    return escaped_byte(b0);
  }
  i += need + 1;
  return cp;
}

// Does not undo the byte escapes of next_code_point: U+DCFF is written as ED B3 BF, not as the
// byte FF. Code that must keep bad bytes has to copy them from the source.
void append_code_point(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u32string to_code_points(std::string_view text) {
  std::u32string out;
  // The byte count is an upper bound, since each code point takes at least one byte.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(next_code_point(text, i));
  return out;
}

std::string from_code_points(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t cp : cps) append_code_point(out, cp);
  return out;
}

// Gives at least one piece, even for empty text, and "a." gives "a" and "". The views are usable
// only while the bytes behind `text` live.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::size_t code_point_length(std::string_view text) noexcept {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) next_code_point(text, i);
  return n;
}

std::string first_code_points(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < text.size(); ++k) next_code_point(text, i);
  return std::string(text.substr(0, i));
}

std::string last_code_points(std::string_view text, std::size_t n) {
  const std::size_t total = code_point_length(text);
  // Covers an `n` larger than the text and keeps the subtraction below from wrapping.
  if (n >= total) return std::string(text);
  std::size_t i = 0;
  for (std::size_t k = 0; k < total - n; ++k) next_code_point(text, i);
  return std::string(text.substr(i));
}

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
      // DE00.
      const char32_t v = cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // Only a high unit directly followed by a low one is joined. Any other surrogate is encoded
    // alone, and the low unit of a pair is skipped by the extra step of `i`.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                          (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      append_code_point(out, cp);
      ++i;
    } else {
      append_code_point(out, u);
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    // A decoded surrogate is either WTF-8 or an escaped bad byte.
    const char32_t cp = next_code_point(text, i);
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  }
  return true;
}

std::optional<Utf8Fault> first_utf8_fault(std::string_view text) noexcept {
  auto in = [](unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // A width of 0 marks a byte that cannot start a sequence, reported as a bad sequence of length
    // 1.
    const std::size_t width = in(c, 0xC2, 0xDF) ? 2 : in(c, 0xE0, 0xEF) ? 3 : in(c, 0xF0, 0xF4) ? 4 : 0;
    if (width == 0) return Utf8Fault{i, 1};
    // The range of the second byte depends on the first; the rest are
    // continuation bytes.
    unsigned char lo = 0x80, hi = 0xBF;
    // These narrower ranges rule out overlong forms (E0, F0), surrogates (ED) and values above
    // U+10FFFF (F4) at the second byte, so no decoded value is needed.
    if (c == 0xE0) lo = 0xA0;
    else if (c == 0xED) hi = 0x9F;
    else if (c == 0xF0) lo = 0x90;
    else if (c == 0xF4) hi = 0x8F;
    for (std::size_t k = 1; k < width; ++k) {
      // With "a" before it, E2 82 at the end of the text gives {1, 0}, while E2 82 followed by "z"
      // gives {1, 2}: two bytes were good before the third failed.
      if (i + k >= text.size()) return Utf8Fault{i, 0};
      const unsigned char n = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? !in(n, lo, hi) : !in(n, 0x80, 0xBF)) return Utf8Fault{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

bool starts_with(std::string_view text, std::string_view prefix) noexcept {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) noexcept {
  // The size test must come first, as the unsigned subtraction would wrap for a suffix longer than
  // the text.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  // An empty `from` would be found at every position without advancing, and the loop would not
  // end.
  if (from.empty()) return std::string(text);
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search resumes in the source after the hit, so inserted text is not searched again.
    // Replacing "aa" by "b" in "aaa" gives "ba".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

void check_utf8_encodable(std::string_view text) {
  // The common case returns here; the scan below is for building the message and throws at the
  // first surrogate.
  if (is_valid_utf8(text)) return;
  std::size_t i = 0;
  std::size_t position = 0;
  while (i < text.size()) {
    char32_t cp = next_code_point(text, i);
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
      // `end` is one past the last surrogate of the run. For "ab" followed by the bytes FF FE,
      // `position` is 2 and `end` becomes 4, so the message says 2-3.
      std::size_t end = position + 1;
      std::size_t j = i;
      while (j < text.size()) {
        std::size_t k = j;
        const char32_t next = next_code_point(text, k);
        if (next < 0xD800 || next > 0xDFFF) break;
        j = k;
        ++end;
      }
      std::string message = "'utf-8' codec can't encode ";
      if (end == position + 1)
        message += "character '" + std::string(escaped) + "' in position " + std::to_string(position);
      else
        message += "characters in position " + std::to_string(position) + "-" + std::to_string(end - 1);
      throw UnicodeEncodeError(message + ": surrogates not allowed");
    }
    ++position;
  }
}

}  // namespace core::utils
