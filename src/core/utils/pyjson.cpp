/*
 * Turns JSON text into dynamic values and back, matching Python's json down to its error messages.
 * Reading hands a Loads object to the reader core as its policy: the core calls its events, which
 * build the value, and its fail, which turns a fault into a Python exception. Writing walks the
 * value recursively and passes each scalar, name and bracket to json_writer, which places the
 * punctuation. The options settle the layout, the key order and what happens to values that JSON
 * has no form for.
 */
#include "core/utils/pyjson.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/utils/json_reader.hpp"
#include "core/utils/json_value_events.hpp"
#include "core/utils/json_writer.hpp"
#include "core/utils/pynumber.hpp"
#include "core/utils/text.hpp"

namespace core::utils::pyjson {

using value::Dict;
using value::Kind;
using value::Value;

namespace {

constexpr std::size_t kIntDigitLimit = 4300;  // sys.get_int_max_str_digits()

namespace jr = json_reader;

// json.loads over the reader core: Python's scanner backs off a number's
// part that has no digits, keeps lone surrogates, reads NaN and the
// infinities, and counts its recursion by open containers.
class Loads : public json_reader::Options, public json_value_events::ValueEvents {
 public:
  static constexpr jr::Numbers numbers = jr::Numbers::python;
  static constexpr jr::Surrogates surrogates = jr::Surrogates::keep;
  static constexpr jr::Depth depth = jr::Depth::containers;
  static constexpr bool constants = true;
  const std::size_t max_depth;  // (Python's recursion limit)

  Loads(std::string_view text, const LoadOptions& options) : max_depth(options.max_depth), s_(text) {}

  // The byte order mark is refused before the reader sees the text. The finished root is moved out
  // at the end, so one object serves one run.
  Value run() {
    if (starts_with(s_, "\xEF\xBB\xBF")) fail("Unexpected UTF-8 BOM (decode using utf-8-sig)", 0);
    jr::read(s_, *this);
    return take();
  }

  // Picks the exception and the offset that Python would report: depending on the fault that is
  // the token's start, the opening quote, the escape or the current byte.
  [[noreturn]] void fail(jr::Fault fault, jr::Where where) const {
    using F = jr::Fault;
    switch (fault) {
      case F::too_deep:
        // The byte at this offset is the bracket that would open one container too many, so it
        // tells which kind to name.
        throw RecursionError(std::string("maximum recursion depth exceeded while decoding a JSON ") +
                             (s_[where.at] == '{' ? "object" : "array") + " from a unicode string");
      case F::expecting_value: fail(jr::message(fault), where.token);
      case F::unterminated_string:
        // The scanner wants a byte after a \uXXXX escape before it decodes one.
        if (where.escape != jr::npos && where.escape + 6 == s_.size()) fail("Invalid \\uXXXX escape", where.escape + 1);
        fail("Unterminated string starting at", where.quote);
      case F::control_character: fail("Invalid control character at", where.at);
      case F::invalid_escape: fail(jr::message(fault), where.at - 1);
      case F::invalid_unicode_escape: fail(jr::message(fault), where.escape + 1);
      default: fail(jr::message(fault), where.at);
    }
  }

  void number(std::string_view token, jr::Where) {
    // Checked before the conversion, so an overlong integer costs no big-number work. The size
    // test comes first to spare short tokens the scan; tokens with a fraction or an exponent have
    // no digit limit.
    if (token.size() > kIntDigitLimit && token.find_first_of(".eE") == std::string_view::npos) {
      // The sign is not a digit: a minus with 4300 digits still passes.
      const std::size_t digits = token.size() - (token[0] == '-' ? 1 : 0);
      if (digits > kIntDigitLimit) {
        throw ValueError("Exceeds the limit (4300 digits) for integer string conversion: value has " +
                         std::to_string(digits) + " digits; use sys.set_int_max_str_digits() to increase the limit");
      }
    }
    put(json_value_events::number_value(token));
  }

 private:
  [[noreturn]] void fail(const char* msg, std::size_t byte_pos) const {
    const std::string_view before = s_.substr(0, byte_pos);
    const std::size_t pos = code_point_length(before);
    const std::size_t lineno = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const std::size_t last = before.rfind('\n');
    const std::size_t colno =
        last == std::string_view::npos ? pos + 1 : code_point_length(before.substr(last + 1)) + 1;
    throw JSONDecodeError(std::string(msg) + ": line " + std::to_string(lineno) + " column " +
                              std::to_string(colno) + " (char " + std::to_string(pos) + ")",
                          msg, pos, lineno, colno);
  }

  std::string_view s_;
};

// ---------------------------------------------------------------------------
// Writing.

constexpr int kMaxWriteDepth = 1000;

// Python's quoting, as the one writer core does it.
void append_string(std::string& out, std::string_view text, bool ensure_ascii) {
  json_writer::append_quoted(out, text, ensure_ascii ? json_writer::Escape::ascii : json_writer::Escape::controls);
}

// CPython's list.sort for the short lists it sorts by binary insertion (a
// leading run, then binary insertion), so that a key pair of no common order
// fails at the comparison Python makes first.
template <class Less>
void python_sort(std::vector<const std::pair<Value, Value>*>& items, Less less) {
  const std::size_t n = items.size();
  if (n < 2) return;
  std::size_t run = 2;
  // Only a strictly descending run is taken for reversal; with equal keys in it, reversing would
  // swap their order.
  if (less(*items[1], *items[0])) {
    while (run < n && less(*items[run], *items[run - 1])) ++run;
    std::reverse(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(run));
  } else {
    while (run < n && !less(*items[run], *items[run - 1])) ++run;
  }
  // Everything before start is already sorted. With 1, 3, 5 and a pivot of 3, the search narrows
  // to index 2, and 5 moves up to make room.
  for (std::size_t start = run; start < n; ++start) {
    const auto* pivot = items[start];
    std::size_t l = 0, r = start;
    while (l < r) {
      const std::size_t m = l + ((r - l) >> 1);
      // An equal pivot goes to the right of its equals, which keeps the sort stable.
      if (less(*pivot, *items[m])) {
        r = m;
      } else {
        l = m + 1;
      }
    }
    for (std::size_t k = start; k > l; --k) items[k] = items[k - 1];
    items[l] = pivot;
  }
}

// A type's name as CPython's C code prints it (tp_name): the C types of
// datetime and decimal carry their module ("datetime.date", "decimal.Decimal").
std::string c_type_name(const Value& v) {
  switch (v.kind()) {
    case Kind::date: return "datetime.date";
    case Kind::datetime: return "datetime.datetime";
    case Kind::time: return "datetime.time";
    case Kind::decimal: return "decimal.Decimal";
    default: return v.type_name();
  }
}

// json.dumps' layout of the options.
json_writer::Layout layout_of(const DumpOptions& o) {
  // Explicit separators win over the defaults that depend on indent. Without them, an indented
  // layout drops the space after the comma, since a line break follows.
  json_writer::Layout layout;
  if (o.separators) {
    layout.item = o.separators->first;
    layout.key = o.separators->second;
  } else {
    layout.item = o.indent ? "," : ", ";
    layout.key = ": ";
  }
  // An empty indent text still counts as indented: it gives line breaks with nothing before the
  // items.
  layout.indented = o.indent.has_value();
  layout.indent = o.indent.value_or("");
  layout.escape = o.ensure_ascii ? json_writer::Escape::ascii : json_writer::Escape::controls;
  return layout;
}

class Writer {
 public:
  explicit Writer(const DumpOptions& o) : o_(o), w_(layout_of(o)) {}

  void write(const Value& v, int depth) {
    // The root is at depth 0, so depth 1000 is still written and 1001 throws.
    if (depth > kMaxWriteDepth) {
      // The indented encoder is Python code, which words its limit so.
      throw RecursionError(o_.indent ? "maximum recursion depth exceeded while calling a Python object"
                                     : "maximum recursion depth exceeded while encoding a JSON object");
    }
    switch (v.kind()) {
      case Kind::text: w_.string(v.as_text()); return;
      case Kind::none: w_.raw("null"); return;
      case Kind::boolean: w_.raw(v.as_bool() ? "true" : "false"); return;
      case Kind::integer: w_.raw(int_text(v)); return;
      case Kind::floating: w_.raw(float_text(v.as_float())); return;
      case Kind::list:
      case Kind::tuple: write_list(v.as_sequence(), depth); return;
      case Kind::dict: write_dict(v.as_dict(), depth); return;
      case Kind::enum_member: {
        // A member is written as its underlying value only if its type has a matching base; any
        // other goes on to the default hook, like an unknown kind.
        const Value& member = v.as_enum().value();
        const auto base = v.as_enum().type->base();
        if (member.is_text() && base != value::EnumBase::plain) {
          w_.string(member.as_text());
          return;
        }
        if (member.is_int() && base == value::EnumBase::int_enum) {
          w_.raw(int_text(member));
          return;
        }
        break;
      }
      default: break;
    }
    if (!o_.default_hook) throw TypeError("Object of type " + v.type_name() + " is not JSON serializable");
    // The hook's result is written in place of the value and may itself need the hook. Counting a
    // level for it ends a hook that keeps returning such values with a RecursionError.
    write(o_.default_hook(v), depth + 1);
  }

  std::string take() { return w_.take(); }

 private:
  // Python's str(): more than 4300 digits raise its ValueError.
  static std::string int_text(const Value& v) { return value::str(v); }

  // Also used for dict keys, so allow_nan governs those too.
  std::string float_text(double f) const {
    if (std::isfinite(f)) return pynumber::float_repr(f);
    if (!o_.allow_nan) {
      // Python's one-line encoder (C) and its indented one word this differently.
      std::string message = "Out of range float values are not JSON compliant";
      if (o_.indent) message += ": " + pynumber::float_repr(f);
      throw ValueError(message);
    }
    if (std::isnan(f)) return "NaN";
    return f > 0 ? "Infinity" : "-Infinity";
  }

  // Gives the name before quoting. Nothing merges names that come out alike: the integer 1 and the
  // text "1" would give two members of the same name.
  std::string key_text(const Value& key) const {
    switch (key.kind()) {
      case Kind::text: return key.as_text();
      case Kind::floating: return float_text(key.as_float());
      case Kind::boolean: return key.as_bool() ? "true" : "false";
      case Kind::none: return "null";
      case Kind::integer: return int_text(key);
      case Kind::enum_member: {
        const Value& member = key.as_enum().value();
        const auto base = key.as_enum().type->base();
        if (member.is_text() && base != value::EnumBase::plain) return member.as_text();
        if (member.is_int() && base == value::EnumBase::int_enum) return int_text(member);
        break;
      }
      default: break;
    }
    // The C encoder names the C type, the indented (Python) one the class.
    throw TypeError("keys must be str, int, float, bool or None, not " + (o_.indent ? key.type_name() : c_type_name(key)));
  }

  void write_list(const std::vector<Value>& items, int depth) {
    w_.begin_array();
    for (const Value& item : items) write(item, depth + 1);
    w_.end_array();
  }

  void write_dict(const Dict& dict, int depth) {
    // Sorting moves pointers and not pairs; they point into the dict, which must stay unchanged
    // until the loop below ends.
    std::vector<const std::pair<Value, Value>*> items;
    items.reserve(dict.size());
    for (const auto& item : dict) items.push_back(&item);
    // Compares the keys themselves, before key_text turns them into names.
    if (o_.sort_keys) sort(items);
    w_.begin_object();
    for (const auto* item : items) {
      w_.name(key_text(item->first));
      write(item->second, depth + 1);
    }
    w_.end_object();
  }

  static void sort(std::vector<const std::pair<Value, Value>*>& items) {
    // Comparing two texts cannot fail, so the order of comparisons does not show and the library
    // sort will do. Byte order of UTF-8 is code point order, as Python compares str. Mixed keys
    // need python_sort, where the first failing pair decides the error.
    const bool all_text = std::all_of(items.begin(), items.end(), [](const auto* i) { return i->first.is_text(); });
    if (all_text) {
      std::stable_sort(items.begin(), items.end(),
                       [](const auto* a, const auto* b) { return a->first.as_text() < b->first.as_text(); });
      return;
    }
    python_sort(items, [](const auto& a, const auto& b) { return value::less(a.first, b.first); });
  }

  // Held by reference, so the options must outlive the writer.
  const DumpOptions& o_;
  json_writer::Writer w_;
};

}  // namespace

Value loads(std::string_view text, const LoadOptions& options) { return Loads(text, options).run(); }

// Zero or a negative count gives an empty text, which as an indent still means one item per line.
std::string indent_spaces(int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string(); }

std::string dumps(const Value& obj, const DumpOptions& options) {
  Writer w(options);
  // An exception on the way discards the partial text along with the writer.
  w.write(obj, 0);
  return w.take();
}

std::string encode_string(std::string_view text, bool ensure_ascii) {
  std::string out;
  append_string(out, text, ensure_ascii);
  return out;
}

}  // namespace core::utils::pyjson
