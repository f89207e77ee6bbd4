/*
 * Builds the quoted forms that Python's repr gives for text, bytes and lists of text. Each form
 * first scans its input to choose the quote, then appends to the caller's string, and the
 * functions that return a string wrap the appending ones. Text is decoded by code point so that
 * printable non-ASCII characters stay readable, while bytes are escaped one by one.
 */
#include "core/utils/repr.hpp"

#include <algorithm>
#include <cstdio>

#include "core/utils/text.hpp"
#include "core/utils/unicode_data.hpp"

namespace core::utils {

namespace {

// `digits` is a minimum width, padded with zeros. The longest result, a backslash, the prefix and
// eight digits, is 10 characters and fits the buffer with its terminator.
void append_hex(std::string& out, char prefix, char32_t cp, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\%c%0*x", prefix, digits, static_cast<unsigned>(cp));
  out += buffer;
}

}  // namespace

bool is_printable(char32_t cp) noexcept { return unicode_data::has(cp, unicode_data::kPrintable); }

bool is_printable(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    if (!is_printable(next_code_point(text, i))) return false;
  }
  return true;
}

// `text` must not be a view into `out`, because growing `out` may move the bytes being read.
void append_py_repr(std::string& out, std::string_view text) {
  const bool has_single = text.find('\'') != std::string_view::npos;
  // Double quotes matter only when there is a single quote, so the second search is skipped
  // otherwise. The text it's gives "it's", while a text with both kinds keeps single quotes and
  // escapes the inner ones.
  const bool has_double = has_single && text.find('"') != std::string_view::npos;
  const char quote = (has_single && !has_double) ? '"' : '\'';
  out.reserve(out.size() + text.size() + 2);
  out.push_back(quote);
  std::size_t i = 0;
  while (i < text.size()) {
    // The run of printable ASCII that needs no escape is copied at once.
    std::size_t run = i;
    while (run < text.size()) {
      const auto c = static_cast<unsigned char>(text[run]);
      // Bytes from 0x7F up also stop the run: they are DEL or belong to a character that must be
      // decoded before it can be judged.
      if (c < 0x20 || c >= 0x7F || c == static_cast<unsigned char>(quote) || c == '\\') break;
      ++run;
    }
    out.append(text.data() + i, run - i);
    i = run;
    if (i >= text.size()) break;
    const std::size_t start = i;
    const char32_t cp = next_code_point(text, i);
    if (cp == static_cast<char32_t>(quote) || cp == U'\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else if (cp == U'\t') {
      out += "\\t";
    } else if (cp == U'\n') {
      out += "\\n";
    } else if (cp == U'\r') {
      out += "\\r";
    } else if (cp < 0x20 || cp == 0x7F) {
      append_hex(out, 'x', cp, 2);
    } else if (!is_printable(cp)) {
      if (cp <= 0xFF) {
        append_hex(out, 'x', cp, 2);
      } else if (cp <= 0xFFFF) {
        append_hex(out, 'u', cp, 4);
      } else {
        append_hex(out, 'U', cp, 8);
      }
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out.push_back(quote);
}

std::string py_repr(std::string_view text) {
  std::string out;
  append_py_repr(out, text);
  return out;
}

// No decoding takes place, so a UTF-8 "é" comes out as its two bytes, \xc3\xa9. The quote is
// chosen by the same rule as for text.
void append_py_repr_bytes(std::string& out, std::string_view data) {
  const bool has_single = data.find('\'') != std::string_view::npos;
  const bool has_double = has_single && data.find('"') != std::string_view::npos;
  const char quote = (has_single && !has_double) ? '"' : '\'';
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + data.size() + 3);
  out.push_back('b');
  out.push_back(quote);
  for (const char ch : data) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == static_cast<unsigned char>(quote) || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      // High half first: 0x1B gives 1 and then b.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back(quote);
}

std::string py_repr_bytes(std::string_view data) {
  std::string out;
  append_py_repr_bytes(out, data);
  return out;
}

// Each item chooses its own quote, so one list may show both kinds. An empty list gives [].
std::string py_repr_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += py_repr(items[i]);
  }
  out += "]";
  return out;
}

}  // namespace core::utils
