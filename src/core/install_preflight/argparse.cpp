/*
 * Parses command-line arguments and prints usage, help and errors the way Python's argparse does.
 * parse_args first turns the argument list into a pattern string with one letter per argument,
 * then walks it from left to right, feeding options and positionals into a Namespace and gathering
 * leftovers as extras. A refusal raised while arguments are taken travels as an ArgumentError and
 * ends in Parser::error, which prints the usage and message and exits with 2. The help side
 * formats the same action list, wrapping text with a port of textwrap. Widths and lengths are
 * counted in code points, so strings are decoded before they are measured or cut.
 */
#include "core/install_preflight/argparse.hpp"

#include <algorithm>
#include <climits>
#include <exception>
#include <set>
#include <utility>

#include "core/platform/console.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight::argparse {

namespace {

using core::utils::code_point_length;

// A refusal found while arguments are taken; its text is
// "argument <name>: <message>".
struct ArgumentError {
  // Holds the whole message, prefix included; parse_args catches it and hands the text to error
  // unchanged.
  std::string text;
};

// Unicode 14.0 decimal digits (category Nd): runs of ten, value = offset % 10.
constexpr std::pair<char32_t, char32_t> kDecimalDigits[] = {
    {0x30, 0x39},       {0x660, 0x669},     {0x6F0, 0x6F9},     {0x7C0, 0x7C9},
    {0x966, 0x96F},     {0x9E6, 0x9EF},     {0xA66, 0xA6F},     {0xAE6, 0xAEF},
    {0xB66, 0xB6F},     {0xBE6, 0xBEF},     {0xC66, 0xC6F},     {0xCE6, 0xCEF},
    {0xD66, 0xD6F},     {0xDE6, 0xDEF},     {0xE50, 0xE59},     {0xED0, 0xED9},
    {0xF20, 0xF29},     {0x1040, 0x1049},   {0x1090, 0x1099},   {0x17E0, 0x17E9},
    {0x1810, 0x1819},   {0x1946, 0x194F},   {0x19D0, 0x19D9},   {0x1A80, 0x1A89},
    {0x1A90, 0x1A99},   {0x1B50, 0x1B59},   {0x1BB0, 0x1BB9},   {0x1C40, 0x1C49},
    {0x1C50, 0x1C59},   {0xA620, 0xA629},   {0xA8D0, 0xA8D9},   {0xA900, 0xA909},
    {0xA9D0, 0xA9D9},   {0xA9F0, 0xA9F9},   {0xAA50, 0xAA59},   {0xABF0, 0xABF9},
    {0xFF10, 0xFF19},   {0x104A0, 0x104A9}, {0x10D30, 0x10D39}, {0x11066, 0x1106F},
    {0x110F0, 0x110F9}, {0x11136, 0x1113F}, {0x111D0, 0x111D9}, {0x112F0, 0x112F9},
    {0x11450, 0x11459}, {0x114D0, 0x114D9}, {0x11650, 0x11659}, {0x116C0, 0x116C9},
    {0x11730, 0x11739}, {0x118E0, 0x118E9}, {0x11950, 0x11959}, {0x11C50, 0x11C59},
    {0x11D50, 0x11D59}, {0x11DA0, 0x11DA9}, {0x16A60, 0x16A69}, {0x16AC0, 0x16AC9},
    {0x16B50, 0x16B59}, {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149}, {0x1E2F0, 0x1E2F9},
    {0x1E950, 0x1E959}, {0x1FBF0, 0x1FBF9},
};

// The decimal value of a digit code point, or -1.
int digit_value(char32_t cp) {
  // The scan may stop at the first range that starts above cp only because the table is in
  // ascending order; a new range must be inserted in its place. One range can hold several runs of
  // ten: 0x1D7D9 lies 11 past 0x1D7CE, and 11 % 10 gives the digit 1.
  for (const auto& [first, last] : kDecimalDigits) {
    if (cp < first) return -1;
    if (cp <= last) return static_cast<int>((cp - first) % 10);
  }
  return -1;
}

// str.isspace of Python.
bool is_python_space(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x1C: case 0x1D:
    case 0x1E: case 0x1F: case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028:
    case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// \s with re.ASCII, and textwrap's whitespace: "\t\n\v\f\r ".
bool is_ascii_space(char32_t cp) { return cp == ' ' || (cp >= 0x09 && cp <= 0x0D); }

// \w of a str pattern. Exact for ASCII; other code points count as letters
// (the program's own texts are ASCII).
bool is_word(char32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
           cp == '_';
  }
  // Beyond ASCII only whitespace is refused here, so foreign punctuation also counts as a word
  // character when text is split.
  return !is_python_space(cp);
}
// [^\d\W]: a word character that is no digit.
bool is_letter(char32_t cp) { return is_word(cp) && digit_value(cp) < 0; }
// textwrap's word_punct: [\w!"'&.,?].
bool is_word_punct(char32_t cp) {
  return is_word(cp) || cp == '!' || cp == '"' || cp == '\'' || cp == '&' || cp == '.' ||
         cp == ',' || cp == '?';
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

// Callers pass differences that may be negative; without the clamp the cast to size_t would turn
// -1 into an enormous length.
std::string spaces(long long n) { return std::string(static_cast<std::size_t>(std::max(0LL, n)), ' '); }

// Signed on purpose: the layout code subtracts lengths and starts some counters at -1, which
// unsigned arithmetic would wrap.
long long len(std::string_view text) { return static_cast<long long>(code_point_length(text)); }

// Python's str.strip() (Unicode whitespace).
std::string strip(std::string_view text) {
  std::u32string cps = core::utils::to_code_points(text);
  std::size_t b = 0, e = cps.size();
  while (b < e && is_python_space(cps[b])) ++b;
  while (e > b && is_python_space(cps[e - 1])) --e;
  return core::utils::from_code_points(std::u32string_view(cps).substr(b, e - b));
}

// "-" followed by digits, or by digits, "." and digits ("^-\d+$|^-\d*\.\d+$";
// "$" also matches before a final line feed).
bool looks_like_negative_number(std::string_view text) {
  std::u32string cps = core::utils::to_code_points(text);
  // Only one final line feed is dropped, which is what "$" tolerates.
  if (!cps.empty() && cps.back() == U'\n') cps.pop_back();
  if (cps.size() < 2 || cps[0] != U'-') return false;
  std::size_t i = 1;
  std::size_t before = 0;
  while (i < cps.size() && digit_value(cps[i]) >= 0) ++i, ++before;
  // Digits up to the end need at least one, so "-5" passes. With a point, digits before it are
  // optional but digits after it are not: "-.5" passes and "-5." fails.
  if (i == cps.size()) return before > 0;
  if (cps[i] != U'.') return false;
  ++i;
  std::size_t after = 0;
  while (i < cps.size() && digit_value(cps[i]) >= 0) ++i, ++after;
  return i == cps.size() && after > 0;
}

// Splits text into textwrap's chunks (wordsep_re with break_on_hyphens).
std::vector<std::u32string> split_chunks(const std::u32string& t) {
  // Each round takes at least one character and nothing is skipped, so the chunks joined together
  // give back the text. A chunk is a run of blanks, a run of dashes between words, or a word piece
  // after which a line may break.
  std::vector<std::u32string> chunks;
  const std::size_t n = t.size();
  auto dash_run = [&](std::size_t at) {
    std::size_t j = at;
    while (j < n && t[j] == U'-') ++j;
    return j - at;
  };
  // (?=-{2,}\w) at `at`
  auto em_dash_ahead = [&](std::size_t at) {
    const std::size_t run = dash_run(at);
    // A dash run counts as a separator only when a word character follows it; the bound check
    // keeps t[at + run] inside the text.
    return run >= 2 && at + run < n && is_word(t[at + run]);
  };
  std::size_t i = 0;
  while (i < n) {
    std::size_t end = i;
    if (is_ascii_space(t[i])) {
      while (end < n && is_ascii_space(t[end])) ++end;
    } else if (t[i] == U'-' && i > 0 && is_word_punct(t[i - 1]) && em_dash_ahead(i)) {
      // With "a--b" the word branch stops before the dashes, this branch then takes "--" whole,
      // and "b" follows as a third chunk.
      end = i + dash_run(i);
    } else {
      // The shortest run of non-blanks after which one of the endings holds.
      for (std::size_t k = i + 1;; ++k) {
        // k is the end of the lazy part (exclusive); the lazy part is t[i, k).
        if (k < n && t[k] == U'-') {
          // A hyphen that ends a hyphenated word part.
          const bool behind = (k >= 2 && is_letter(t[k - 2]) && is_letter(t[k - 1])) ||
                              (k >= 3 && is_letter(t[k - 3]) && t[k - 2] == U'-' &&
                               is_letter(t[k - 1]));
          // A break after a hyphen needs two letters, or letter-hyphen-letter, on both sides.
          // "well-known" becomes "well-" and "known", while "x-ray" stays whole because only one
          // letter stands before its hyphen.
          bool ahead = false;
          if (k + 1 < n && is_letter(t[k + 1])) {
            if (k + 2 < n && is_letter(t[k + 2])) ahead = true;
            else if (k + 3 < n && t[k + 2] == U'-' && is_letter(t[k + 3])) ahead = true;
          }
          if (behind && ahead) {
            end = k + 1;
            break;
          }
        }
        // This test ends the unbounded loop: k reaches n at the latest, and t[k] is not read once
        // it does.
        if (k == n || is_ascii_space(t[k])) {
          end = k;
          break;
        }
        if (is_word_punct(t[k - 1]) && em_dash_ahead(k)) {
          end = k;
          break;
        }
      }
    }
    chunks.push_back(t.substr(i, end - i));
    i = end;
  }
  return chunks;
}

bool is_blank_chunk(const std::u32string& chunk) {
  return std::all_of(chunk.begin(), chunk.end(), is_python_space);
}

// TextWrapper._wrap_chunks with empty indents, break_long_words and
// break_on_hyphens, drop_whitespace.
std::vector<std::u32string> wrap_chunks(std::vector<std::u32string> chunks, long long width) {
  std::vector<std::u32string> lines;
  // Reversed so that the next chunk is at the back, where taking it off or shortening it does not
  // move the others.
  std::reverse(chunks.begin(), chunks.end());
  while (!chunks.empty()) {
    std::vector<std::u32string> line;
    long long cur = 0;
    // A line after the first must not begin with the blank at which the previous one was broken.
    if (is_blank_chunk(chunks.back()) && !lines.empty()) chunks.pop_back();
    while (!chunks.empty()) {
      const long long l = static_cast<long long>(chunks.back().size());
      if (cur + l <= width) {
        cur += l;
        line.push_back(std::move(chunks.back()));
        chunks.pop_back();
      } else {
        break;
      }
    }
    // The next chunk would not fit even on a line of its own, so it is cut. With width 10 and "abc
    // " already placed, a 15-letter word gives 6 letters to this line and leaves 9 for the next.
    if (!chunks.empty() && static_cast<long long>(chunks.back().size()) > width) {
      // _handle_long_word
      const long long space_left = width < 1 ? 1 : width - cur;
      std::u32string& chunk = chunks.back();
      long long end = space_left;
      if (static_cast<long long>(chunk.size()) > space_left) {
        const auto limit = static_cast<std::size_t>(space_left);
        const std::size_t hyphen =
            limit == 0 ? std::u32string::npos : chunk.rfind(U'-', limit - 1);
        // Prefers to cut just after the last hyphen that fits, provided something other than
        // hyphens stands before it; otherwise the cut falls at the room left.
        if (hyphen != std::u32string::npos && hyphen > 0 &&
            std::any_of(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(hyphen),
                        [](char32_t c) { return c != U'-'; })) {
          end = static_cast<long long>(hyphen) + 1;
        }
      }
      // When the line is exactly full the cut is 0 and an empty piece is added. The blank test
      // below counts an empty chunk as blank and removes it, and the word goes to the next line.
      const auto cut = std::min(static_cast<std::size_t>(end), chunk.size());
      line.push_back(chunk.substr(0, cut));
      chunk.erase(0, cut);
      if (chunk.empty()) chunks.pop_back();
    }
    if (!line.empty() && is_blank_chunk(line.back())) line.pop_back();
    if (!line.empty()) {
      std::u32string text;
      for (const auto& c : line) text += c;
      lines.push_back(std::move(text));
    }
  }
  return lines;
}

// re.findall(r'\(.*?\)+(?=\s|$)|\[.*?\]+(?=\s|$)|\S+', text)
std::vector<std::string> usage_parts(std::string_view text_utf8) {
  // Keeps a bracketed option with its value as one part so that usage lines are not broken inside
  // it: "[-h] [--out OUT] name" gives "[-h]", "[--out OUT]" and "name". A required option has no
  // brackets and comes out as two parts.
  const std::u32string t = core::utils::to_code_points(text_utf8);
  const std::size_t n = t.size();
  auto space = [](char32_t c) { return is_python_space(c); };
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < n) {
    // Zero stands for "no bracketed part found"; a real match always ends after i, so the two
    // cannot be confused.
    std::size_t end = 0;
    if (t[i] == U'(' || t[i] == U'[') {
      const char32_t close = t[i] == U'(' ? U')' : U']';
      // Stops at a line feed because "." in the pattern does not match one. A closing bracket
      // followed by more text does not end the part, and the search goes on to a later one.
      for (std::size_t k = i + 1; k < n && t[k] != U'\n'; ++k) {
        if (t[k] != close) continue;
        std::size_t m = k;
        while (m < n && t[m] == close) ++m;
        if (m == n || space(t[m])) {
          end = m;
          break;
        }
      }
    }
    if (end == 0) {
      if (space(t[i])) {
        ++i;
        continue;
      }
      end = i;
      while (end < n && !space(t[end])) ++end;
    }
    parts.push_back(core::utils::from_code_points(std::u32string_view(t).substr(i, end - i)));
    i = end;
  }
  return parts;
}

// The clean-ups of _format_actions_usage for group brackets.
std::string clean_usage(const std::string& text) {
  // Three passes that depend on their order: drop one blank after an opening bracket, drop a blank
  // before a closing one, then remove pairs left empty. "[ -h ]" turns into "[-h ]" and then
  // "[-h]", and "[ ]" disappears.
  std::string a;
  for (std::size_t i = 0; i < text.size(); ++i) {
    a += text[i];
    if ((text[i] == '[' || text[i] == '(') && i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  std::string b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == ' ' && i + 1 < a.size() && (a[i + 1] == ']' || a[i + 1] == ')')) continue;
    b += a[i];
  }
  std::string c;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i] == '[' || b[i] == '(') {
      std::size_t j = i + 1;
      while (j < b.size() && b[j] == ' ') ++j;
      if (j < b.size() && (b[j] == ']' || b[j] == ')')) {
        i = j;
        continue;
      }
    }
    c += b[i];
  }
  return strip(c);
}

// HelpFormatter.format_help's last step: runs of three or more line feeds
// become two; line feeds stripped at both ends; one line feed added.
std::string finish_help(const std::string& help) {
  if (help.empty()) return help;
  std::string collapsed;
  for (std::size_t i = 0; i < help.size();) {
    if (help[i] == '\n') {
      std::size_t j = i;
      while (j < help.size() && help[j] == '\n') ++j;
      // Runs of one or two line feeds keep their length and a run of four is cut to two, so
      // sections stay at most one empty line apart.
      collapsed.append(std::min<std::size_t>(j - i, (j - i) >= 3 ? 2 : j - i), '\n');
      i = j;
    } else {
      collapsed += help[i++];
    }
  }
  const auto b = collapsed.find_first_not_of('\n');
  // Text made only of line feeds has nothing to trim to, and e must not be used with b at npos.
  if (b == std::string::npos) return "\n";
  const auto e = collapsed.find_last_not_of('\n');
  return collapsed.substr(b, e - b + 1) + "\n";
}

// argparse's whitespace normalisation before wrapping: \s+ (ASCII) to one
// blank, then str.strip().
std::string normalize_whitespace(std::string_view text) {
  std::string out;
  bool in_space = false;
  // Works on bytes: every byte of a multi-byte UTF-8 character is 0x80 or above and so is not
  // taken for a blank.
  for (const char c : text) {
    if (is_ascii_space(static_cast<unsigned char>(c))) {
      in_space = true;
      continue;
    }
    // The blank is written only when the next visible byte arrives, which makes one blank of a
    // whole run: "a \n b" becomes "a b".
    if (in_space) out += ' ';
    in_space = false;
    out += c;
  }
  if (in_space) out += ' ';
  return strip(out);
}

// Matches the positionals' patterns "(-*A-*)" one after another against the
// start of `pattern`, greedily with backtracking; the counts per action.
bool match_positionals(std::string_view pattern, std::size_t pos, std::size_t remaining,
                       std::vector<std::size_t>& counts) {
  // The end of the recursion: every requested positional has its count, and whatever is left of
  // the pattern is for the caller to deal with.
  if (remaining == 0) return true;
  std::size_t lead = 0;
  while (pos + lead < pattern.size() && pattern[pos + lead] == '-') ++lead;
  // Only the full run of leading dashes can be followed by "A"; a shorter lead stops on a dash and
  // is skipped by the test below.
  for (std::size_t l = lead + 1; l-- > 0;) {
    const std::size_t a = pos + l;
    if (a >= pattern.size() || pattern[a] != 'A') continue;
    std::size_t trail = 0;
    while (a + 1 + trail < pattern.size() && pattern[a + 1 + trail] == '-') ++trail;
    // Tries the longest run of trailing dashes first and gives dashes back if the rest cannot
    // match. For "A-A" and two positionals the counts are 2 and 1. The first count includes the
    // "--", which take_action later removes.
    for (std::size_t t = trail + 1; t-- > 0;) {
      const std::size_t next = a + 1 + t;
      counts.push_back(next - pos);
      if (match_positionals(pattern, next, remaining - 1, counts)) return true;
      // Undoes the failed try, so on a false return counts is as the caller passed it.
      counts.pop_back();
    }
  }
  return false;
}

// argparse's _print_message: a text that cannot be written is dropped.
void print_message(Streams& streams, bool to_out, const std::string& text) {
  try {
    if (to_out) {
      streams.out(text);
    } else {
      streams.err(text);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

const std::optional<std::string>& Namespace::get(std::string_view dest) const {
  // An unknown dest yields a reference to this one static empty optional, which outlives the call.
  // A caller cannot tell a dest that is unknown from one stored without a value.
  static const std::optional<std::string> none;
  auto it = values_.find(dest);
  return it == values_.end() ? none : it->second;
}

// Accepts what Python's int() takes in base ten: blanks around the number, one sign, digits of any
// script, and single underscores between digits. Anything else gives nullopt, while a number too
// large is clamped rather than refused.
std::optional<long long> parse_python_int(std::string_view text) {
  std::u32string cps = core::utils::to_code_points(text);
  std::size_t b = 0, e = cps.size();
  while (b < e && is_python_space(cps[b])) ++b;
  while (e > b && is_python_space(cps[e - 1])) --e;
  if (b == e) return std::nullopt;
  bool negative = false;
  if (cps[b] == U'+' || cps[b] == U'-') {
    negative = cps[b] == U'-';
    ++b;
  }
  if (b == e) return std::nullopt;
  long long value = 0;
  bool saturated = false;
  // Starting as true refuses a leading underscore, the test in the loop refuses a doubled one, and
  // the test after it a trailing one. So "1_000" is 1000, but "_1", "1__0" and "1_" are no
  // numbers.
  bool last_underscore = true;  // no "_" first
  for (std::size_t i = b; i < e; ++i) {
    if (cps[i] == U'_') {
      if (last_underscore) return std::nullopt;
      last_underscore = true;
      continue;
    }
    const int d = digit_value(cps[i]);
    if (d < 0) return std::nullopt;
    last_underscore = false;
    // After saturation the scan goes on, because a bad character further along must still make the
    // text invalid.
    if (!saturated) {
      // Asks beforehand whether value * 10 + d would pass LLONG_MAX, since signed overflow is
      // undefined behaviour.
      if (value > (LLONG_MAX - d) / 10) {
        saturated = true;
        value = LLONG_MAX;
      } else {
        value = value * 10 + d;
      }
    }
  }
  if (last_underscore) return std::nullopt;
  // The result always fits an int: "99999999999" gives 2147483647, and with a minus sign
  // -2147483647.
  if (value > INT_MAX) value = INT_MAX;
  return negative ? -value : value;
}

int default_width() {
  // shutil.get_terminal_size(): COLUMNS when positive, else the console of
  // standard output, else 80.
  long long columns = 0;
  if (auto env = core::platform::environment_variable("COLUMNS")) {
    // Text that is no number counts as 0 and so falls through to the console's width, as a zero or
    // negative value does.
    columns = parse_python_int(*env).value_or(0);
  }
  if (columns <= 0) {
    columns = core::platform::stdout_console_columns().value_or(0);
    if (columns <= 0) columns = 80;
  }
  // Two columns are kept free, so 80 gives 78. A COLUMNS of 1 gives -1, which the wrapping and
  // help code must be able to take.
  return static_cast<int>(columns - 2);
}

std::vector<std::string> wrap_text(std::string_view text, int width) {
  // Whitespace is normalised before splitting, so line breaks in the source text have no effect on
  // the result. Empty or blank text yields no lines at all.
  const std::u32string t = core::utils::to_code_points(normalize_whitespace(text));
  std::vector<std::string> out;
  for (const auto& line : wrap_chunks(split_chunks(t), width)) {
    out.push_back(core::utils::from_code_points(line));
  }
  return out;
}

Parser::Parser(std::string prog, std::string description)
    : prog_(std::move(prog)), description_(std::move(description)) {
  // Help is registered before the caller can add anything, so it comes first in the usage and in
  // the options section.
  Action help;
  help.is_help = true;
  help.argument.option_strings = {"-h", "--help"};
  help.argument.dest = "help";
  help.argument.help = "show this help message and exit";
  actions_.push_back(std::move(help));
}

void Parser::add_argument(Argument argument) {
  // A dest given by the caller is kept. Otherwise it comes from the first "--" string, or from the
  // first string if there is none: "-o" and "--out-dir" give "out_dir". A positional has no option
  // strings to derive it from and must bring its own.
  if (argument.dest.empty() && !argument.option_strings.empty()) {
    std::string name = argument.option_strings.front();
    for (const auto& s : argument.option_strings) {
      if (core::utils::starts_with(s, "--")) {
        name = s;
        break;
      }
    }
    name.erase(0, name.find_first_not_of('-'));
    std::replace(name.begin(), name.end(), '-', '_');
    argument.dest = name;
  }
  Action action;
  action.argument = std::move(argument);
  actions_.push_back(std::move(action));
}

// Exact match only. The pointer refers into actions_, so adding an argument may invalidate it;
// parse_args is const and leaves the list alone while it holds such pointers.
const Parser::Action* Parser::find_option(std::string_view option_string) const {
  for (const auto& action : actions_) {
    for (const auto& s : action.argument.option_strings) {
      if (s == option_string) return &action;
    }
  }
  return nullptr;
}

std::vector<Parser::OptionTuple> Parser::option_tuples(const std::string& arg) const {
  std::vector<OptionTuple> result;
  // Long form: the part before "=" is matched as a prefix, so "--wid=5" finds "--width" with the
  // value "5". Each matching string adds an entry, so two matching names of one action also count
  // as ambiguous.
  if (arg.size() >= 2 && arg[1] == '-') {
    std::string prefix = arg;
    std::optional<std::string> explicit_arg;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      prefix = arg.substr(0, eq);
      explicit_arg = arg.substr(eq + 1);
    }
    for (const auto& action : actions_) {
      for (const auto& s : action.argument.option_strings) {
        if (core::utils::starts_with(s, prefix)) result.push_back({&action, s, explicit_arg});
      }
    }
  } else {
    // Short form: index 1 skips the dash and one whole code point is read after it, so "-ofile"
    // splits into "-o" and "file". The argument is also tried as a prefix of single-dash options
    // with longer names. The caller has already ruled out a lone "-".
    std::size_t i = 1;
    core::utils::next_code_point(arg, i);
    const std::string short_prefix = arg.substr(0, i);
    const std::string short_explicit = arg.substr(i);
    for (const auto& action : actions_) {
      for (const auto& s : action.argument.option_strings) {
        if (s == short_prefix) {
          result.push_back({&action, s, short_explicit});
        } else if (core::utils::starts_with(s, arg)) {
          result.push_back({&action, s, std::nullopt});
        }
      }
    }
  }
  return result;
}

std::optional<Parser::OptionTuple> Parser::parse_optional(const std::string& arg,
                                                          Streams& streams) const {
  // Returning nullopt means "this is a value", while a tuple with a null action means "an unknown
  // option". The order of the tests below decides between the two.
  if (arg.empty() || arg[0] != '-') return std::nullopt;
  // An exact name wins before prefixes are tried; otherwise "--out" would be ambiguous beside
  // "--out-dir".
  if (const Action* action = find_option(arg)) return OptionTuple{action, arg, std::nullopt};
  if (arg.size() == 1) return std::nullopt;
  if (auto eq = arg.find('='); eq != std::string::npos) {
    if (const Action* action = find_option(std::string_view(arg).substr(0, eq))) {
      return OptionTuple{action, arg.substr(0, eq), arg.substr(eq + 1)};
    }
  }
  auto tuples = option_tuples(arg);
  if (tuples.size() > 1) {
    std::vector<std::string> names;
    for (const auto& t : tuples) names.push_back(t.option_string);
    error("ambiguous option: " + arg + " could match " + join(names, ", "), streams);
  }
  if (tuples.size() == 1) return tuples.front();
  // "-5" is a value unless some registered option itself looks like a negative number, in which
  // case it is treated as an option.
  if (looks_like_negative_number(arg)) {
    bool negative_number_options = false;
    for (const auto& action : actions_) {
      for (const auto& s : action.argument.option_strings) {
        negative_number_options = negative_number_options || looks_like_negative_number(s);
      }
    }
    if (!negative_number_options) return std::nullopt;
  }
  // An unmatched argument with a blank inside, such as "-a b" passed as one string, is taken for a
  // value.
  if (arg.find(' ') != std::string::npos) return std::nullopt;
  return OptionTuple{nullptr, arg, std::nullopt};
}

Namespace Parser::parse_args(const std::vector<std::string>& args, Streams& streams) const {
  auto action_name = [](const Action& action) {
    if (!action.argument.option_strings.empty()) return join(action.argument.option_strings, "/");
    return action.argument.dest;
  };
  auto argument_error = [&](const Action& action, const std::string& message) {
    return ArgumentError{"argument " + action_name(action) + ": " + message};
  };

  Namespace ns;
  std::vector<std::string> extras;
  try {
    // Classify every argument: "O" an option, "A" a value, "-" the first "--".
    std::map<std::size_t, OptionTuple> option_indices;
    // One letter per argument, so an index into pattern is also an index into args. For "-o x --
    // -y" it is "OA-A": after "--" even "-y" is a value.
    std::string pattern;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--") {
        pattern += '-';
        pattern.append(args.size() - i - 1, 'A');
        break;
      }
      if (auto tuple = parse_optional(args[i], streams)) {
        option_indices.emplace(i, *tuple);
        pattern += 'O';
      } else {
        pattern += 'A';
      }
    }

    // Records which actions were met, whether or not they stored a value; the check for required
    // arguments relies on it.
    std::set<const Action*> seen;
    auto take_action = [&](const Action& action, std::vector<std::string> strings) {
      seen.insert(&action);
      // A positional's slice may include the "--" separator matched with it; it goes before the
      // choices are checked, or it would be refused as an invalid choice.
      if (auto it = std::find(strings.begin(), strings.end(), "--"); it != strings.end()) {
        strings.erase(it);
      }
      if (action.argument.choices) {
        const auto& choices = *action.argument.choices;
        for (const auto& value : strings) {
          if (std::find(choices.begin(), choices.end(), value) == choices.end()) {
            std::vector<std::string> quoted;
            for (const auto& c : choices) quoted.push_back(core::utils::py_repr(c));
            throw argument_error(action, "invalid choice: " + core::utils::py_repr(value) +
                                             " (choose from " + join(quoted, ", ") + ")");
          }
        }
      }
      // Help acts as soon as it is reached, so missing required arguments are not reported. An
      // ambiguous option anywhere on the line still is, because classification runs first.
      if (action.is_help) {
        print_message(streams, true, format_help());
        exit(0);
      }
      if (!strings.empty()) ns.set(action.argument.dest, strings.back());
    };

    auto consume_optional = [&](std::size_t start) -> std::size_t {
      OptionTuple tuple = option_indices.at(start);
      const Action* action = tuple.action;
      std::string option_string = tuple.option_string;
      std::optional<std::string> explicit_arg = tuple.explicit_arg;
      // Actions are collected and run only after the whole argument has been understood, so an
      // error late in a cluster of short options leaves none of them applied.
      std::vector<std::pair<const Action*, std::vector<std::string>>> taken;
      std::size_t stop = start + 1;
      while (true) {
        if (action == nullptr) {
          // Only the unknown option itself is set aside. A value after it is classified separately
          // and may still be taken by a positional.
          extras.push_back(args[start]);
          return start + 1;
        }
        if (explicit_arg) {
          const int arg_count = action->nargs();
          if (arg_count == 0 && option_string.size() > 1 && option_string[1] != '-' &&
              !explicit_arg->empty()) {
            // Unpacks joined short options. With -a taking no value and -b taking one, "-abfile"
            // records -a, goes on as "-b" with "file" left, and ends in the one-value case below.
            taken.push_back({action, {}});
            std::size_t i = 0;
            core::utils::next_code_point(*explicit_arg, i);
            option_string = "-" + explicit_arg->substr(0, i);
            // Stays empty when the last letter has been read, so in "-ab file" the option -b takes
            // its value from the next argument.
            std::optional<std::string> rest;
            if (i < explicit_arg->size()) rest = explicit_arg->substr(i);
            if (const Action* next = find_option(option_string)) {
              action = next;
              explicit_arg = rest;
            } else {
              // action and explicit_arg still belong to the flag before the unknown letter, and
              // the message names that flag.
              throw argument_error(*action,
                                   "ignored explicit argument " + core::utils::py_repr(*explicit_arg));
            }
          } else if (arg_count == 1) {
            stop = start + 1;
            taken.push_back({action, {*explicit_arg}});
            break;
          } else {
            throw argument_error(*action,
                                 "ignored explicit argument " + core::utils::py_repr(*explicit_arg));
          }
        } else {
          const std::size_t first = start + 1;
          std::size_t count = 0;
          if (action->nargs() == 1) {
            // The value must be the very next argument and classified "A"; another option or the
            // "--" separator there is refused.
            if (first >= pattern.size() || pattern[first] != 'A') {
              throw argument_error(*action, "expected one argument");
            }
            count = 1;
          }
          stop = first + count;
          taken.push_back({action, std::vector<std::string>(args.begin() + first,
                                                            args.begin() + stop)});
          break;
        }
      }
      for (auto& [a, strings] : taken) take_action(*a, std::move(strings));
      return stop;
    };

    std::vector<const Action*> positionals;
    for (const auto& action : actions_) {
      if (action.argument.option_strings.empty()) positionals.push_back(&action);
    }
    auto consume_positionals = [&](std::size_t start) -> std::size_t {
      const std::string_view selected = std::string_view(pattern).substr(start);
      std::vector<std::size_t> counts;
      // Fills as many positionals as the values here allow, then tries fewer. With two positionals
      // and the pattern "AOA", the call at 0 fills the first and the second waits for a later
      // call.
      for (std::size_t n = positionals.size(); n > 0; --n) {
        counts.clear();
        if (match_positionals(selected, 0, n, counts)) break;
        counts.clear();
      }
      for (std::size_t k = 0; k < counts.size(); ++k) {
        std::vector<std::string> strings(args.begin() + start, args.begin() + start + counts[k]);
        start += counts[k];
        take_action(*positionals[k], std::move(strings));
      }
      // Filled positionals leave the list, so a later call goes on with the next one and none is
      // filled twice.
      positionals.erase(positionals.begin(), positionals.begin() + counts.size());
      return start;
    };

    std::size_t start = 0;
    // Signed, so that -1 can stand for "no options" and the loop below is skipped.
    const long long max_option_index =
        option_indices.empty() ? -1 : static_cast<long long>(option_indices.rbegin()->first);
    while (static_cast<long long>(start) <= max_option_index) {
      // The loop condition guarantees an option at or after start, so lower_bound does not return
      // end().
      const std::size_t next_option = option_indices.lower_bound(start)->first;
      if (start != next_option) {
        const std::size_t end = consume_positionals(start);
        if (end > start) {
          start = end;
          continue;
        }
        start = end;
      }
      if (!option_indices.count(start)) {
        // Values standing before an option that no positional took are unrecognized. With no
        // positionals, "x --out y" puts "x" here and parsing resumes at "--out".
        extras.insert(extras.end(), args.begin() + start, args.begin() + next_option);
        start = next_option;
      }
      start = consume_optional(start);
    }
    const std::size_t stop = consume_positionals(start);
    // Whatever the remaining positionals did not take after the last option is unrecognized too.
    extras.insert(extras.end(), args.begin() + std::min(stop, args.size()), args.end());

    std::vector<std::string> missing;
    for (const auto& action : actions_) {
      if (action.argument.required && !seen.count(&action)) missing.push_back(action_name(action));
    }
    // Missing arguments are reported ahead of unrecognized ones, so with both faults only this
    // message appears.
    if (!missing.empty()) {
      error("the following arguments are required: " + join(missing, ", "), streams);
    }
  } catch (const ArgumentError& e) {
    error(e.text, streams);
  }
  if (!extras.empty()) error("unrecognized arguments: " + join(extras, " "), streams);
  return ns;
}

std::string Parser::metavar(const Action& action) const {
  const Argument& a = action.argument;
  // A list of choices replaces the name everywhere, as in "{a,b}". Otherwise an option shows its
  // dest in ASCII capitals and a positional shows it as written.
  if (a.choices) return "{" + join(*a.choices, ",") + "}";
  std::string name = a.dest;
  if (!a.option_strings.empty()) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
  }
  return name;
}

std::string Parser::invocation(const Action& action) const {
  const Argument& a = action.argument;
  if (a.option_strings.empty()) return metavar(action);
  if (action.nargs() == 0) return join(a.option_strings, ", ");
  std::vector<std::string> parts;
  // The value name is repeated after each string: "-o OUT, --out OUT".
  for (const auto& s : a.option_strings) parts.push_back(s + " " + metavar(action));
  return join(parts, ", ");
}

std::string Parser::format_actions_usage(const std::vector<const Action*>& actions) const {
  std::vector<std::string> parts;
  for (const Action* action : actions) {
    const Argument& a = action->argument;
    if (a.option_strings.empty()) {
      parts.push_back(metavar(*action));
      continue;
    }
    // The usage shows only the first option string, and brackets mark what may be left out, as in
    // "[-h] --out OUT name".
    std::string part = a.option_strings.front();
    if (action->nargs() != 0) part += " " + metavar(*action);
    if (!a.required) part = "[" + part + "]";
    parts.push_back(part);
  }
  return clean_usage(join(parts, " "));
}

std::string Parser::format_usage(int width) const { return finish_help(usage_item(width)); }

std::string Parser::usage_item(int width) const {
  const std::string prefix = "usage: ";
  std::vector<const Action*> optionals, positionals;
  for (const auto& action : actions_) {
    (action.argument.option_strings.empty() ? positionals : optionals).push_back(&action);
  }
  // Options come before positionals whatever order they were added in.
  std::vector<const Action*> all = optionals;
  all.insert(all.end(), positionals.begin(), positionals.end());
  const std::string action_usage = format_actions_usage(all);
  std::string usage = action_usage.empty() ? prog_ : prog_ + " " + action_usage;

  const long long text_width = width;
  if (len(prefix) + len(usage) > text_width) {
    // The two groups are formatted apart so that, once the usage has to wrap, positionals can
    // start on their own line.
    const auto opt_parts = usage_parts(format_actions_usage(optionals));
    const auto pos_parts = usage_parts(format_actions_usage(positionals));

    auto get_lines = [&](const std::vector<std::string>& parts, const std::string& indent,
                         const std::string* line_prefix) {
      std::vector<std::string> lines;
      std::vector<std::string> line;
      // Starts one short because each part is counted with a blank before it, which the first part
      // on a line does not have.
      long long line_len = (line_prefix ? len(*line_prefix) : len(indent)) - 1;
      for (const auto& part : parts) {
        // A part wider than the line is still placed when the line is empty, so no empty lines
        // arise.
        if (line_len + 1 + len(part) > text_width && !line.empty()) {
          lines.push_back(indent + join(line, " "));
          line.clear();
          line_len = len(indent) - 1;
        }
        line.push_back(part);
        line_len += len(part) + 1;
      }
      if (!line.empty()) lines.push_back(indent + join(line, " "));
      // The first line follows "usage: " directly, so the indent given to every line is taken off
      // again.
      if (line_prefix && !lines.empty()) lines[0] = lines[0].substr(indent.size());
      return lines;
    };

    std::vector<std::string> lines;
    // Arguments are aligned after the program name only if "usage: " and the name fill at most
    // three quarters of the width. At width 78 that allows names of up to 51 characters (4 * 58 =
    // 232, at most 234).
    if (4 * (len(prefix) + len(prog_)) <= 3 * text_width) {
      const std::string indent = spaces(len(prefix) + len(prog_) + 1);
      if (!opt_parts.empty()) {
        std::vector<std::string> parts = {prog_};
        parts.insert(parts.end(), opt_parts.begin(), opt_parts.end());
        lines = get_lines(parts, indent, &prefix);
        auto more = get_lines(pos_parts, indent, nullptr);
        lines.insert(lines.end(), more.begin(), more.end());
      } else if (!pos_parts.empty()) {
        std::vector<std::string> parts = {prog_};
        parts.insert(parts.end(), pos_parts.begin(), pos_parts.end());
        lines = get_lines(parts, indent, &prefix);
      } else {
        lines = {prog_};
      }
    } else {
      // For a long name the arguments go below it, indented by 7. They share one line if they fit;
      // otherwise options and positionals are laid out separately.
      const std::string indent = spaces(len(prefix));
      std::vector<std::string> parts = opt_parts;
      parts.insert(parts.end(), pos_parts.begin(), pos_parts.end());
      lines = get_lines(parts, indent, nullptr);
      if (lines.size() > 1) {
        lines = get_lines(opt_parts, indent, nullptr);
        auto more = get_lines(pos_parts, indent, nullptr);
        lines.insert(lines.end(), more.begin(), more.end());
      }
      lines.insert(lines.begin(), prog_);
    }
    usage = join(lines, "\n");
  }
  return prefix + usage + "\n\n";
}

std::string Parser::format_help(int width) const {
  // Only the help's own parts: usage, description, then the sections
  // "positional arguments" and "options" (Python 3.11's titles).
  const long long max_help_position = std::min<long long>(24, std::max<long long>(width - 20, 4));
  long long action_max_length = 0;
  for (const auto& action : actions_) {
    action_max_length = std::max(action_max_length, len(invocation(action)) + 2);
  }

  auto format_action = [&](const Action& action) {
    const long long indent = 2;
    // With "-h, --help" as the longest entry, 10 + 2 gives a maximum of 12, the help starts at
    // column 14 and action_width is 10, so that entry just fits beside its help.
    const long long help_position = std::min(action_max_length + 2, max_help_position);
    const long long help_width = std::max<long long>(width - help_position, 11);
    const long long action_width = help_position - indent - 2;
    std::string header = invocation(action);
    const std::string help = action.argument.help.value_or("");
    long long indent_first = 0;
    if (help.empty()) {
      header = spaces(indent) + header + "\n";
    } else if (len(header) <= action_width) {
      header = spaces(indent) + header + spaces(action_width - len(header)) + "  ";
    } else {
      header = spaces(indent) + header + "\n";
      // The entry is too long to share its line, so the first help line needs the full indent as
      // well; in the other case the padded header already reaches that column.
      indent_first = help_position;
    }
    std::string out = header;
    if (!help.empty() && !strip(help).empty()) {
      const auto lines = wrap_text(help, static_cast<int>(help_width));
      for (std::size_t i = 0; i < lines.size(); ++i) {
        out += spaces(i == 0 ? indent_first : help_position) + lines[i] + "\n";
      }
    } else if (header.empty() || header.back() != '\n') {
      // Help made only of blanks yields no lines, and the padded header has no line feed of its
      // own.
      out += "\n";
    }
    return out;
  };

  auto section = [&](const std::string& heading, bool positional) {
    std::string items;
    for (const auto& action : actions_) {
      if (action.argument.option_strings.empty() == positional) items += format_action(action);
    }
    if (items.empty()) return std::string();
    return "\n" + heading + ":\n" + items + "\n";
  };

  std::string body = usage_item(width);
  const auto desc = wrap_text(description_, static_cast<int>(std::max<long long>(width, 11)));
  // An empty description leaves extra line feeds here, which finish_help reduces.
  body += join(desc, "\n") + "\n\n";
  body += section("positional arguments", true);
  body += section("options", false);
  return finish_help("\n" + body + "\n");
}

// Both texts go to the error stream, usage first, and the exit code is 2. Callers put no return
// after the call, so they rely on exit not coming back.
void Parser::error(const std::string& message, Streams& streams) const {
  print_message(streams, false, format_usage());
  print_message(streams, false, prog_ + ": error: " + message + "\n");
  exit(2);
}

}  // namespace core::install_preflight::argparse
