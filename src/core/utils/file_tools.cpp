/*
 * Derives the application's per-user folders from its identity constants, creates them on request,
 * and filters a folder's entries with shell-style wildcards. For the filter, `translate` turns a
 * pattern into tokens, with `parse_class` reading each bracketed set, and `match_tokens` runs
 * those tokens over a name. Both work on code points, so "?" takes one whole character even where
 * UTF-8 needs several bytes. `list_files` translates its pattern once and reuses the tokens for
 * each entry, while `fnmatch_exact` translates on every call.
 */
#include "core/utils/file_tools.hpp"

#include <algorithm>

#include "core/definitions.hpp"
#include "core/platform/case_fold.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/known_folders.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::utils {

namespace {

std::string without_blanks(std::string_view text) { return replace_all(text, " ", ""); }

// A function-local static is built on first use, so the name does not depend on the initialization
// order of other globals.
const std::string& APPNAME() {
  static const std::string name = without_blanks(definitions::PROGRAM_NAME);
  return name;
}

const std::string& APPAUTHOR() {
  static const std::string author = without_blanks(definitions::PROGRAM_COMPANY_NO_COMMA);
  return author;
}

}  // namespace

std::string app_data_dir(bool ensure_exists) {
  const std::string path = platform::known_folders::user_data_dir(APPNAME(), APPAUTHOR());
  if (ensure_exists) platform::fs::make_directories(path);
  return path;
}

}  // namespace core::utils

namespace core::utils::file_tools {

namespace kf = platform::known_folders;

const std::string& APP_LOCAL_DATA_DIR() {
  static const std::string dir = kf::user_data_dir(APPNAME(), APPAUTHOR());
  return dir;
}

const std::string& APP_CONFIG_DIR() {
  static const std::string dir = kf::user_config_dir(APPNAME(), APPAUTHOR());
  return dir;
}

const std::string& APP_CACHE_DIR() {
  static const std::string dir = kf::user_cache_dir(APPNAME(), APPAUTHOR());
  return dir;
}

void ensure_app_dirs() {
  platform::fs::make_directories(APP_LOCAL_DATA_DIR());
  platform::fs::make_directories(APP_CONFIG_DIR());
  platform::fs::make_directories(APP_CACHE_DIR());
}

namespace {

// One element of a translated pattern.
struct Token {
  // `star` takes any run of code points, even an empty one; `never` takes none and comes from a
  // class left without members.
  enum class Kind { star, any, literal, set, never };
  explicit Token(Kind k, char32_t c = 0) : kind(k), cp(c) {}
  Kind kind;
  char32_t cp;                                          // literal
  bool negated = false;                                 // set
  std::vector<std::pair<char32_t, char32_t>> ranges;    // set
};

// The members of a character class as Python's re reads "[...]" of the text
// that fnmatch builds (backslash escapes, "a-z" ranges).
Token parse_class(const std::u32string& stuff) {
  Token t(Token::Kind::set);
  std::size_t p = 0;
  // Only a leading "!" reaches this point as a bare "^"; `translate` puts a backslash before a "^"
  // that is itself a member.
  if (p < stuff.size() && stuff[p] == U'^') {
    t.negated = true;
    ++p;
  }
  const auto item = [&](char32_t& out) {
    // The size check lets a lone backslash at the end stand for itself instead of reading past the
    // text.
    if (stuff[p] == U'\\' && p + 1 < stuff.size()) {
      out = stuff[p + 1];
      p += 2;
    } else {
      out = stuff[p++];
    }
  };
  while (p < stuff.size()) {
    char32_t lo;
    item(lo);
    // A bare "-" makes a range only when something follows it; an escaped one is consumed by
    // `item` and stays a member.
    if (p + 1 < stuff.size() && stuff[p] == U'-') {
      ++p;
      char32_t hi;
      item(hi);
      if (hi >= lo) t.ranges.emplace_back(lo, hi);
    } else {
      t.ranges.emplace_back(lo, lo);
    }
  }
  return t;
}

std::u32string escaped(const std::u32string& chunk, bool escape_hyphen) {
  std::u32string out;
  for (char32_t c : chunk) {
    if (c == U'\\') out += U"\\\\";
    else if (c == U'-' && escape_hyphen) out += U"\\-";
    else out.push_back(c);
  }
  return out;
}

// fnmatch.translate, to tokens instead of a regular expression.
std::vector<Token> translate(const std::u32string& pat) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = pat.size();
  while (i < n) {
    const char32_t c = pat[i++];
    if (c == U'*') {
      // Adjacent stars match the same names as one, so "a**b" becomes three tokens.
      if (out.empty() || out.back().kind != Token::Kind::star) out.emplace_back(Token::Kind::star);
    } else if (c == U'?') {
      out.emplace_back(Token::Kind::any);
    } else if (c == U'[') {
      std::size_t j = i;
      if (j < n && pat[j] == U'!') ++j;
      // A "]" in first place is a member, not the end: "[]a]" matches "]" or "a".
      if (j < n && pat[j] == U']') ++j;
      while (j < n && pat[j] != U']') ++j;
      // `i` still points just after the "[", so the rest is read as ordinary pattern: "[*" is a
      // literal "[" and then a star.
      if (j >= n) {
        out.emplace_back(Token::Kind::literal, U'[');
        continue;
      }
      std::u32string stuff;
      const std::u32string source = pat.substr(i, j - i);
      if (source.find(U'-') == std::u32string::npos) {
        stuff = escaped(source, false);
      } else {
        std::vector<std::u32string> chunks;
        // The search starts after the first member, which keeps a leading hyphen literal, as in
        // "[-a]" or "[!-a]".
        std::size_t k = pat[i] == U'!' ? i + 2 : i + 1;
        for (;;) {
          const std::size_t found = k < j ? pat.substr(0, j).find(U'-', k) : std::u32string::npos;
          if (found == std::u32string::npos) break;
          chunks.push_back(pat.substr(i, found - i));
          i = found + 1;
          // Skips the range's upper end and the character after it, since a hyphen there cannot
          // start another range: "a-c-e" splits into "a" and "c-e", giving the range a to c plus
          // "-" and "e".
          k = found + 3;
        }
        const std::u32string chunk = pat.substr(i, j - i);
        if (!chunk.empty()) {
          chunks.push_back(chunk);
        } else if (!chunks.empty()) {
          // Nothing follows the last hyphen, so it is a member: "[a-]" matches "a" or "-".
          chunks.back().push_back(U'-');
        }
        // Ranges that run backwards are removed with their ends.
        for (std::size_t m = chunks.size(); m-- > 1;) {
          if (!chunks[m - 1].empty() && !chunks[m].empty() && chunks[m - 1].back() > chunks[m].front()) {
            // In "[a-cz-b]" the chunks are "a", "cz" and "b"; z is above b, so the last two merge
            // into "c" and a to c remains. Going from the back keeps the indexes still to be
            // visited valid after the erase.
            chunks[m - 1] = chunks[m - 1].substr(0, chunks[m - 1].size() - 1) + chunks[m].substr(1);
            chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(m));
          }
        }
        // Hyphens put between chunks stay bare and mean ranges; those inside a chunk are escaped
        // and mean themselves.
        for (std::size_t m = 0; m < chunks.size(); ++m) {
          if (m > 0) stuff.push_back(U'-');
          stuff += escaped(chunks[m], true);
        }
      }
      // The set operations of re ("&&", "~~", "||") are escaped.
      std::u32string safe;
      for (char32_t s : stuff) {
        if (s == U'&' || s == U'~' || s == U'|') safe.push_back(U'\\');
        safe.push_back(s);
      }
      // Splitting at hyphens moved `i`, so scanning resumes from `j`, past the closing bracket.
      i = j + 1;
      if (safe.empty()) {
        // "[b-a]" loses both ends and ends up here, matching nothing.
        out.emplace_back(Token::Kind::never);
      } else if (safe == U"!") {
        // "[!b-a]" shrinks to "!", which excludes nothing and so takes any one character.
        out.emplace_back(Token::Kind::any);
      } else {
        if (safe[0] == U'!') {
          safe[0] = U'^';
        } else if (safe[0] == U'^' || safe[0] == U'[') {
          // Without the backslash `parse_class` would take the "^" of "[^a]" for negation, though
          // here it is a member.
          safe.insert(safe.begin(), U'\\');
        }
        out.push_back(parse_class(safe));
      }
    } else {
      out.emplace_back(Token::Kind::literal, c);
    }
  }
  return out;
}

bool matches_one(const Token& t, char32_t c) {
  switch (t.kind) {
    case Token::Kind::any: return true;
    case Token::Kind::literal: return t.cp == c;
    case Token::Kind::set: {
      const bool in = std::any_of(t.ranges.begin(), t.ranges.end(),
                                  [c](const auto& r) { return c >= r.first && c <= r.second; });
      return in != t.negated;
    }
    // `star` also lands here, but `match_tokens` handles it before asking.
    default: return false;
  }
}

// Greedy matching without recursion, which returns only to the latest star. For "*ab" on "aab" the
// star first takes nothing, "b" fails on the second "a", the star then takes one character, and
// the rest fits. Earlier stars need no retry, because the tokens between them already matched as
// early as possible.
bool match_tokens(const std::vector<Token>& tokens, const std::u32string& name) {
  std::size_t t = 0, s = 0;
  std::size_t star_t = std::string::npos, star_s = 0;
  while (s < name.size()) {
    if (t < tokens.size() && tokens[t].kind == Token::Kind::star) {
      star_t = t++;
      star_s = s;
    } else if (t < tokens.size() && matches_one(tokens[t], name[s])) {
      ++t;
      ++s;
    } else if (star_t != std::string::npos) {
      // Lets the star take one more character and retries the tokens after it from there.
      t = star_t + 1;
      s = ++star_s;
    } else {
      return false;
    }
  }
  while (t < tokens.size() && tokens[t].kind == Token::Kind::star) ++t;
  // Leftover tokens other than stars mean the name was too short; an empty name matches an empty
  // pattern.
  return t == tokens.size();
}

}  // namespace

bool fnmatch_exact(std::string_view name, std::string_view pattern) {
  return match_tokens(translate(to_code_points(pattern)), to_code_points(name));
}

std::vector<std::string> list_files(const std::string& directory, const std::optional<std::string>& extension) {
  const std::string folder = platform::fs::normalize_text(directory);
  const auto meta = platform::fs::stat_if_exists(directory);
  if (!meta || !meta->is_directory()) throw ValueError(folder + " is not a valid directory.");
  std::string pattern = "*";
  // Wildcards in the extension stay active: ".tx?" also finds names ending in ".txt".
  if (extension) pattern += *extension;
#ifdef _WIN32
  constexpr bool kFoldCase = true;
#else
  constexpr bool kFoldCase = false;
#endif
  // Pattern and names must be folded alike, or an uppercase letter in the extension would match
  // nothing.
  const auto tokens = translate(to_code_points(kFoldCase ? platform::fold_path_case(pattern) : pattern));
  std::vector<std::string> out;
  for (const std::string& name : platform::fs::list_directory(directory)) {
    if (match_tokens(tokens, to_code_points(kFoldCase ? platform::fold_path_case(name) : name))) {
      // The name is joined as listed, since the folded form serves only for comparison.
      out.push_back(platform::fs::join(folder, name));
    }
  }
  return out;
}

}  // namespace core::utils::file_tools
