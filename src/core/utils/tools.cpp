/*
 * Converts loosely typed values: it freezes containers, guesses the type of a text, tidies names,
 * reads times and walks nested dictionaries. Text is cleaned with the Python string rules before
 * it is compared or parsed, except for times, which are matched as given. Parsing tries the
 * narrowest reading first and falls back to wider ones, so the order of the attempts decides the
 * result. Failed lookups and bad times are reported as Python-style exceptions, while a failed
 * guess returns the input.
 */
#include "core/utils/tools.hpp"

#include <array>

#include "core/utils/errors.hpp"
#include "core/utils/pyjson.hpp"
#include "core/utils/pynumber.hpp"
#include "core/utils/pystr.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::utils::tools {

using value::Kind;
using value::Value;

namespace {

// Counts nested containers: deep_freeze starts at 1, so 1000 levels pass and the next one throws.
constexpr int kMaxDepth = 1000;

// Rebuilds the tree from the leaves up and leaves `obj` unchanged. Tuples are rebuilt as well,
// since they may hold lists or dictionaries. Dictionary keys are passed on as they are, and a
// value of any other kind is returned without a look inside.
Value freeze(const Value& obj, int depth) {
  const Kind kind = obj.kind();
  if (kind != Kind::dict && kind != Kind::list && kind != Kind::set && kind != Kind::tuple) return obj;
  // Checked after the scalar return, so a plain value inside the deepest allowed container is
  // still accepted.
  if (depth > kMaxDepth) throw RecursionError("maximum recursion depth exceeded");
  if (kind == Kind::dict) {
    value::Dict out;
    for (const auto& [k, v] : obj.as_dict()) out.set(k, freeze(v, depth + 1));
    return Value::mappingproxy(std::move(out));
  }
  if (kind == Kind::set) {
    value::Set out;
    for (const auto& item : obj.as_set()) out.add(freeze(item, depth + 1));
    return Value::frozenset(std::move(out));
  }
  std::vector<Value> items;
  items.reserve(obj.as_sequence().size());
  for (const auto& item : obj.as_sequence()) items.push_back(freeze(item, depth + 1));
  return Value::tuple(std::move(items));
}

// The words are in lower case, so the caller must lower-case its text before comparing. "1" and
// "0" are absent and become integers in auto_cast.
const std::array<std::string_view, 5>& TRUE_WORDS() {
  static const std::array<std::string_view, 5> words{"y", "yes", "t", "true", "on"};
  return words;
}

const std::array<std::string_view, 5>& FALSE_WORDS() {
  static const std::array<std::string_view, 5> words{"n", "no", "f", "false", "off"};
  return words;
}

bool contains(const std::array<std::string_view, 5>& words, std::string_view word) {
  for (const auto w : words) {
    if (w == word) return true;
  }
  return false;
}

// A sign character or none, then one or more ASCII digits.
bool ascii_integer(std::string_view s) {
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  // Catches both the empty text and a sign with nothing after it.
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// One element of a strptime field: a set of ASCII digits, or \d (any
// Unicode decimal digit).
struct DigitClass {
  char lo, hi;  // ASCII range; lo == 0 for \d
};

using Pattern = std::vector<DigitClass>;

constexpr DigitClass kAny{0, 0};

// The matches of a field's alternatives at `i`, in the order of the
// regular expression's alternation: (value, end).
std::vector<std::pair<int, std::size_t>> field_matches(const std::u32string& cps, std::size_t i,
                                                       const std::vector<Pattern>& alternatives) {
  std::vector<std::pair<int, std::size_t>> out;
  for (const Pattern& p : alternatives) {
    std::size_t k = i;
    int v = 0;
    bool ok = true;
    for (const DigitClass& c : p) {
      if (k >= cps.size()) {
        ok = false;
        break;
      }
      const char32_t cp = cps[k];
      if (c.lo == 0) {
        if (!pystr::isdecimal(cp)) {
          ok = false;
          break;
        }
        v = v * 10 + pystr::decimal_value(cp);
      } else {
        if (cp < static_cast<char32_t>(c.lo) || cp > static_cast<char32_t>(c.hi)) {
          ok = false;
          break;
        }
        v = v * 10 + static_cast<int>(cp - U'0');
      }
      ++k;
    }
    if (ok) out.emplace_back(v, k);
  }
  return out;
}

// The nested loops act as the backtracking of the pattern. For "24:00:00" the two-digit hours fail
// and the single digit 2 is followed by "4", not a colon, so no hour is left and the format error
// is thrown.
value::Time strptime_hms(const std::string& text) {
  static const std::vector<Pattern> kHour{{{'2', '2'}, {'0', '3'}}, {{'0', '1'}, kAny}, {kAny}};
  static const std::vector<Pattern> kMinute{{{'0', '5'}, kAny}, {kAny}};
  static const std::vector<Pattern> kSecond{{{'6', '6'}, {'0', '1'}}, {{'0', '5'}, kAny}, {kAny}};
  const std::u32string cps = to_code_points(text);
  for (const auto& [h, he] : field_matches(cps, 0, kHour)) {
    if (he >= cps.size() || cps[he] != U':') continue;
    for (const auto& [m, me] : field_matches(cps, he + 1, kMinute)) {
      if (me >= cps.size() || cps[me] != U':') continue;
      for (const auto& [s, se] : field_matches(cps, me + 1, kSecond)) {
        // The first match for the seconds is final, with no fallback to a shorter one. "12:30:62"
        // reads 6 as the seconds and reports "2" as unconverted.
        if (se != cps.size()) {
          throw ValueError("unconverted data remains: " + from_code_points(std::u32string_view(cps).substr(se)));
        }
        return datetime::make_time(h, m, s);
      }
    }
  }
  throw ValueError("time data " + py_repr(text) + " does not match format '%H:%M:%S'");
}

// Moves a pointer through the nested values, so nothing is copied before the result. An empty key
// list returns `d` itself.
Value lookup(const Value& d, const std::vector<Value>& keys) {
  const Value* current = &d;
  for (const Value& key : keys) {
    if (current->kind() != Kind::dict) {
      // The key named is the one about to be looked up, not the one that led here: with {"a": 1}
      // and the keys a, b the message names b.
      throw KeyError("Expected dict at " + value::str(key) + " but got " + current->type_name());
    }
    const Value* next = current->as_dict().find(key);
    if (next == nullptr) throw KeyError("Key '" + value::str(key) + "' not found in dictionary");
    current = next;
  }
  return *current;
}

}  // namespace

Value deep_freeze(const Value& obj) { return freeze(obj, 1); }

// Values that are not text pass through, and text of nothing but whitespace becomes the empty
// text.
Value auto_cast(const Value& v) {
  if (!v.is_text()) return v;
  const std::string s = pystr::strip(v.as_text());
  if (s.empty()) return Value("");
  const std::string low = pystr::lower(s);
  if (contains(TRUE_WORDS(), low)) return Value(true);
  if (contains(FALSE_WORDS(), low)) return Value(false);
  // Integers come before floats so that "42" stays an integer and long numbers keep all their
  // digits. A plus sign is dropped and a minus is passed on.
  if (ascii_integer(s)) return Value(bigint::BigInt::from_decimal_digits(s[0] == '+' ? s.substr(1) : s));
  try {
    return Value(pynumber::parse_float(s, pynumber::Digits::ascii));
  } catch (const ValueError&) {
  }
  try {
    return pyjson::loads(s);
  } catch (const ValueError&) {
  } catch (const RecursionError&) {
  }
  // The original value is returned, with its outer whitespace and case.
  return v;
}

std::string string_normalize(std::optional<std::string_view> s) {
  if (!s || s->empty()) return "";
  return pystr::lower(pystr::strip(*s));
}

std::string pretty_name(std::string_view name) {
  // Stripping comes before the underscores turn into spaces, so " USER_name " gives "User Name"
  // but "_id" keeps a leading space.
  return pystr::title(replace_all(pystr::lower(pystr::strip(name)), "_", " "));
}

value::Time to_time(const Value& value) {
  if (value.kind() == Kind::time) return value.as_time();
  // Text goes on unstripped, so a space before or after the time makes it fail.
  if (!value.is_text()) throw ValueError("Invalid time value: " + value::str(value));
  return strptime_hms(value.as_text());
}

Value get_nested_dict_value(const Value& d, std::string_view keys) {
  std::vector<Value> parts;
  // Every dot separates, so a key that contains one needs the overload with a list of keys. An
  // empty `keys` gives one empty key, not `d` itself.
  for (const std::string_view key : split(keys, '.')) parts.emplace_back(key);
  return lookup(d, parts);
}

Value get_nested_dict_value(const Value& d, const std::vector<Value>& keys) { return lookup(d, keys); }

}  // namespace core::utils::tools
