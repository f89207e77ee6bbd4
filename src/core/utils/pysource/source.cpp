#include "core/utils/pysource/source.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/utils/pysource/errors.hpp"
#include "core/utils/text.hpp"

namespace core::utils::pysource {

namespace {

enum class Codec { utf8, latin1, ascii };

bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// CPython's get_normal_name: the first 12 characters lower-cased with "_" as
// "-", folded to "utf-8" or "iso-8859-1" for the tokenizer's own spellings.
std::string normal_name(const std::string& s) {
  std::string buf;
  // Twelve characters are enough for the longest prefix tested, "iso-8859-1-" or "iso-latin-1-".
  // "UTF_8" becomes "utf-8", and "Latin-1-unix" becomes "iso-8859-1".
  for (std::size_t i = 0; i < s.size() && i < 12; ++i) {
    char c = s[i];
    buf.push_back(c == '_' ? '-' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  }
  auto starts = [&](std::string_view p) { return buf.compare(0, p.size(), p) == 0; };
  if (buf == "utf-8" || starts("utf-8-")) return "utf-8";
  if (buf == "latin-1" || buf == "iso-8859-1" || buf == "iso-latin-1" || starts("latin-1-") ||
      starts("iso-8859-1-") || starts("iso-latin-1-")) {
    return "iso-8859-1";
  }
  // An unknown spelling goes back whole and in its own case, so error messages show what the
  // source declared; find_codec() lower-cases it itself.
  return s;
}

// The codec that Python's codec registry finds for a name, among the three
// that the reader supports.
std::optional<Codec> find_codec(const std::string& name) {
  std::string lower;
  for (char c : name) lower.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  // encodings.normalize_encoding
  std::string norm;
  // A run of other characters becomes one "_" between parts and vanishes at either end:
  // "--ISO__8859-1" gives "iso_8859_1".
  bool punct = false;
  for (char c : lower) {
    if (is_alnum(c) || c == '.') {
      if (punct && !norm.empty()) norm.push_back('_');
      norm.push_back(c);
      punct = false;
    } else {
      punct = true;
    }
  }
  // Keys must be in the normalized lower-case form. The size is written out: set too high, it
  // would leave an entry with an empty key, which would match a name made of punctuation alone.
  static const std::array<std::pair<std::string_view, Codec>, 33> aliases{{
      {"cp65001", Codec::utf8},        {"u8", Codec::utf8},
      {"utf", Codec::utf8},            {"utf8", Codec::utf8},
      {"utf8_ucs2", Codec::utf8},      {"utf8_ucs4", Codec::utf8},
      {"8859", Codec::latin1},         {"cp819", Codec::latin1},
      {"csisolatin1", Codec::latin1},  {"ibm819", Codec::latin1},
      {"iso8859", Codec::latin1},      {"iso8859_1", Codec::latin1},
      {"iso_8859_1", Codec::latin1},   {"iso_8859_1_1987", Codec::latin1},
      {"iso_ir_100", Codec::latin1},   {"l1", Codec::latin1},
      {"latin", Codec::latin1},        {"latin1", Codec::latin1},
      {"646", Codec::ascii},           {"ansi_x3.4_1968", Codec::ascii},
      {"ansi_x3.4_1986", Codec::ascii}, {"ansi_x3_4_1968", Codec::ascii},
      {"cp367", Codec::ascii},         {"csascii", Codec::ascii},
      {"ibm367", Codec::ascii},        {"iso646_us", Codec::ascii},
      {"iso_646.irv_1991", Codec::ascii}, {"iso_ir_6", Codec::ascii},
      {"us", Codec::ascii},            {"us_ascii", Codec::ascii},
      {"utf_8", Codec::utf8},          {"latin_1", Codec::latin1},
      {"ascii", Codec::ascii},
  }};
  auto find = [&](std::string_view key) -> std::optional<Codec> {
    for (const auto& [k, v] : aliases) {
      if (k == key) return v;
    }
    return std::nullopt;
  };
  if (auto c = find(norm)) return c;
  // The exact form goes first because some aliases contain a dot. Only then is "iso.ir.100" tried
  // as "iso_ir_100".
  std::string dotted = norm;
  std::replace(dotted.begin(), dotted.end(), '.', '_');
  // Only an alias may be found under the dotted form; a module name is taken as it is.
  if (auto c = find(dotted); c && dotted != "utf_8" && dotted != "latin_1" && dotted != "ascii") return c;
  return std::nullopt;
}

// CPython's get_coding_spec on one line of `size` bytes (the buffer goes on
// past it up to the final "\n").
std::optional<std::string> coding_spec(std::string_view buf, std::size_t start, std::ptrdiff_t size) {
  const char* s = buf.data() + start;
  std::ptrdiff_t i = 0;
  // size is signed so that a line shorter than six bytes gives a negative bound and skips both
  // loops. Anything but blanks before the "#" means the line holds code and declares nothing.
  for (; i < size - 6; ++i) {
    if (s[i] == '#') break;
    if (s[i] != ' ' && s[i] != '\t' && s[i] != '\014') return std::nullopt;
  }
  for (; i < size - 6; ++i) {
    const char* t = s + i;
    if (std::string_view(t, 6) != "coding") continue;
    t += 6;
    if (t[0] != ':' && t[0] != '=') continue;
    do {
      ++t;
    } while (t[0] == ' ' || t[0] == '\t');
    // The name is scanned without a length check; the text's final "\n" is not a name character
    // and stops it. In "# coding: latin-1 -*-" it ends at the blank. An empty name lets the search
    // go on along the line.
    const char* begin = t;
    while (is_alnum(t[0]) || t[0] == '-' || t[0] == '_' || t[0] == '.') ++t;
    if (begin < t) return normal_name(std::string(begin, t));
  }
  return std::nullopt;
}

// True when the line holds only blanks, form feeds and perhaps a comment.
bool comment_only(std::string_view buf, std::size_t start, std::size_t size) {
  for (std::size_t i = start; i < start + size; ++i) {
    const char c = buf[i];
    if (c == '#' || c == '\n' || c == '\r') break;
    if (c != ' ' && c != '\t' && c != '\014') return false;
  }
  return true;
}

}  // namespace

DecodedSource decode_source(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) {
    throw SyntaxError("source code string cannot contain null bytes");
  }
  std::string text;
  text.reserve(bytes.size() + 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      text.push_back('\n');
      // "\r\n" counts as one line ending, a lone "\r" as another.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text.push_back(c);
    }
  }
  if (text.empty() || text.back() != '\n') text.push_back('\n');

  bool bom = false;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    bom = true;
    text.erase(0, 3);
  }

  // The declaration may be on line 1, or on line 2 when line 1 holds no code.
  std::optional<std::string> spec;
  const std::size_t nl1 = text.find('\n');
  if (nl1 != std::string::npos) {
    spec = coding_spec(text, 0, static_cast<std::ptrdiff_t>(nl1));
    if (!spec && comment_only(text, 0, nl1)) {
      const std::size_t nl2 = text.find('\n', nl1 + 1);
      if (nl2 != std::string::npos) {
        spec = coding_spec(text, nl1 + 1, static_cast<std::ptrdiff_t>(nl2 - nl1));
      }
    }
  }

  DecodedSource out;
  if (!spec) {
    out.text = std::move(text);
    return out;
  }
  if (bom) {
    // The comparison is with the folded name, so "UTF_8" is accepted beside a mark while "utf8",
    // which normal_name() leaves alone, is refused.
    if (*spec != "utf-8") throw SyntaxError("encoding problem: " + *spec + " with BOM");
    out.text = std::move(text);
    return out;
  }
  // This spelling skips the strict check and leaves validated false; "utf8" goes through
  // find_codec() and is checked in full.
  if (*spec == "utf-8") {
    out.text = std::move(text);
    return out;
  }
  const auto codec = find_codec(*spec);
  if (!codec) throw SyntaxError("unsupported encoding: " + *spec);
  switch (*codec) {
    case Codec::utf8:
      if (!is_valid_utf8(text)) throw SyntaxError("'utf-8' codec can't decode the source");
      out.text = std::move(text);
      break;
    case Codec::ascii:
      for (unsigned char c : text) {
        if (c >= 0x80) throw SyntaxError("'ascii' codec can't decode the source");
      }
      out.text = std::move(text);
      break;
    case Codec::latin1:
      // A Latin-1 byte is the code point of the same value and needs at most two bytes in UTF-8:
      // 0xE9 becomes 0xC3 0xA9.
      out.text.reserve(text.size() * 2);
      for (unsigned char c : text) append_code_point(out.text, c);
      break;
  }
  out.validated = true;
  return out;
}

}  // namespace core::utils::pysource
